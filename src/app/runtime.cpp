/*
 * Builds the process's shared services, wires the ones that lean on others, and takes them down so
 * that every holder of a reference goes before what it refers to.
 */
#include "app/runtime.h"

#include "capture/capturecoordinator.h"
#include "capture/voicecapture.h"
#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "platform/qt/dialogfilepicker.h"
#include "platform/qt/messageboxalerts.h"
#include "platform/qt/qtimageconverter.h"
#include "platform/qt/qtpasteboard.h"
#include "platform/secret/secretcredentialstore.h"
#include "platform/settings.h"
#include "platform/x11/x11activewindow.h"
#include "platform/x11/x11hotkeybackend.h"
#include "platform/x11/x11motionpreference.h"
#include "tasks/boardrules.h"

namespace kesu {

// Members are built in declaration order, so every reference handed to CaptureCoordinator and
// FetchService already points at a built service; a null credentials falls back to the Secret
// Service store.
Runtime::Runtime(std::unique_ptr<CredentialStore> credentials, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<Settings>(Settings::standardPath()))
    , m_filePicker(std::make_unique<DialogFilePicker>())
    , m_imageConverter(std::make_unique<QtImageConverter>())
    , m_store(std::make_unique<Store>())
    , m_voice(std::make_unique<VoiceCapture>())
    , m_hotKeys(std::make_unique<X11HotKeyBackend>())
    , m_windows(std::make_unique<X11ActiveWindowTracker>())
    , m_capture(std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, *m_hotKeys, *m_windows))
    , m_credentials(credentials ? std::move(credentials) : std::make_unique<SecretCredentialStore>())
    , m_pasteboard(std::make_unique<QtPasteboard>())
    , m_alerts(std::make_unique<MessageBoxAlerts>())
    , m_fetch(std::make_unique<FetchService>(*m_store, *m_settings, *m_credentials, true))
    , m_motion(std::make_unique<X11MotionPreference>())
{
    followReduceMotion(*m_motion);
    // Lent by pointer only; Runtime keeps ownership.
    m_fetch->setPasteboard(m_pasteboard.get());
    m_fetch->setCodeHookFacilities(m_filePicker.get(), m_alerts.get());
    m_store->setImageConverter(m_imageConverter.get());
}

// Services that refer to others go first.
Runtime::~Runtime()
{
    // Fetch goes before the pasteboard, alerts and credentials it was lent, capture before the
    // trackers, voice and store; settings, file picker, converter and motion are destroyed
    // afterwards, in reverse declaration order.
    m_fetch.reset();
    m_pasteboard.reset();
    m_alerts.reset();
    m_credentials.reset();
    m_capture.reset();
    m_windows.reset();
    m_hotKeys.reset();
    m_voice.reset();
    m_store.reset();
}

} // namespace kesu
