#pragma once

#include "capture/capturecoordinator.h"
#include "capture/voicecapture.h"
#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakecredentialstore.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/fakeplatform.h"
#include "testsupport/sections.h"
#include "testsupport/tempfolder.h"
#include "window/shell/contentview.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// The sidebar's sections, top to bottom.
inline const QList<kesu::Section> sidebarSections = kesu::allSections();

// The window with its four services, fake outside facilities and a scratch
// journal. The guide counts as seen unless a test says otherwise.
struct WindowFixture
{
    // A journal text, when given, is what the store finds on disk; so is a
    // Fetch inbox for the service.
    explicit WindowFixture(bool seenWelcome = true, const QString &settingsPath = {}, const QByteArray &journal = {},
                           const QByteArray &inbox = {})
        : written((journal.isEmpty() || writeAll(dir.filePath(QStringLiteral("entries.json")), journal)) &&
                  (inbox.isEmpty() || writeAll(dir.filePath(QStringLiteral("fetched-ideas.json")), inbox)))
        , settings(settingsPath)
    {
        if (seenWelcome)
            settings.setFlag(QStringLiteral("hasSeenWelcome"), true);
    }

    kesu::ContentView &make()
    {
        window = std::make_unique<kesu::ContentView>(store, voice, capture, fetch, settings, files);
        return *window;
    }

    QTemporaryDir dir;
    bool written;
    kesu::Store store{dir.path()};
    kesu::VoiceCapture voice;
    kesu::Settings settings;
    FakeHotKeyBackend hotKeys;
    FakeActiveWindowTracker windows;
    kesu::FakeFilePicker files;
    kesu::CaptureCoordinator capture{store, voice, settings, hotKeys, windows};
    kesu::FakeCredentialStore credentials;
    kesu::FetchService fetch{store, settings, credentials, false};
    std::unique_ptr<kesu::ContentView> window;
};

} // namespace testsupport
