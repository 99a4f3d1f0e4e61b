#pragma once

#include <QObject>

#include <memory>

namespace kesu {

class ActiveWindowTracker;
class CaptureCoordinator;
class FetchService;
class HotKeyBackend;
class Settings;
class Store;
class VoiceCapture;

// Owns the shared services for the life of the process, built in this order:
// the store (which loads the journal), dictation, quick capture, fetch.
class Runtime : public QObject
{
    Q_OBJECT

public:
    explicit Runtime(QObject *parent = nullptr);
    ~Runtime() override;

    Settings &settings() const { return *m_settings; }
    Store &store() const { return *m_store; }
    VoiceCapture &voice() const { return *m_voice; }
    CaptureCoordinator &capture() const { return *m_capture; }
    FetchService &fetch() const { return *m_fetch; }

private:
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<VoiceCapture> m_voice;
    std::unique_ptr<HotKeyBackend> m_hotKeys;
    std::unique_ptr<ActiveWindowTracker> m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
    std::unique_ptr<FetchService> m_fetch;
};

} // namespace kesu
