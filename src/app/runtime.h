#pragma once

#include "platform/credentialstore.h"

#include <QObject>

#include <memory>

namespace kesu {

class ActiveWindowTracker;
class Alerts;
class CaptureCoordinator;
class FetchService;
class FilePicker;
class HotKeyBackend;
class ImageConverter;
class MotionPreference;
class Pasteboard;
class Settings;
class Store;
class VoiceCapture;

// Owns the shared services for the life of the process, built in this order:
// the store (which loads the journal), dictation, quick capture, fetch.
class Runtime : public QObject
{
    Q_OBJECT

public:
    // The desktop's Secret Service keeps the pairing token unless a test
    // hands in a credential store of its own.
    explicit Runtime(std::unique_ptr<CredentialStore> credentials = nullptr, QObject *parent = nullptr);
    ~Runtime() override;

    Settings &settings() const { return *m_settings; }
    Store &store() const { return *m_store; }
    // The open and save panels, for every view that asks for a file.
    FilePicker &filePicker() const { return *m_filePicker; }
    VoiceCapture &voice() const { return *m_voice; }
    CaptureCoordinator &capture() const { return *m_capture; }
    FetchService &fetch() const { return *m_fetch; }

private:
    std::unique_ptr<Settings> m_settings;
    // Lent to Fetch and to the window, so made before them and gone after them.
    std::unique_ptr<FilePicker> m_filePicker;
    std::unique_ptr<ImageConverter> m_imageConverter;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<VoiceCapture> m_voice;
    std::unique_ptr<HotKeyBackend> m_hotKeys;
    std::unique_ptr<ActiveWindowTracker> m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<FetchService> m_fetch;
    // The desktop's reduced-motion wish, which every animation follows.
    std::unique_ptr<MotionPreference> m_motion;
};

} // namespace kesu
