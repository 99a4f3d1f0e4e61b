#pragma once

#include "capture/capturecoordinator.h"
#include "capture/voicecapture.h"
#include "fetch/fetchrecords.h"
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

// A pending excerpt from ChatGPT, the n-th of an inbox.
inline kesu::FetchedIdea fetchedExcerpt(int n, kesu::DateStamp capturedAt)
{
    kesu::FetchedIdea idea;
    idea.id = QStringLiteral("%1").arg(n, 64, 10, QLatin1Char('0'));
    idea.source = QStringLiteral("chatgpt");
    idea.sourceURL = QStringLiteral("https://chatgpt.com/c/%1").arg(n);
    idea.title = QStringLiteral("Conversation %1").arg(n);
    idea.text = QStringLiteral("Excerpt %1: the seedlings took the afternoon heat better under the cloth").arg(n);
    idea.capturedAt = capturedAt;
    return idea;
}

// One message delivered from a ChatGPT conversation.
inline kesu::FetchPayload liveDelivery()
{
    kesu::FetchPayload p;
    p.source = QStringLiteral("chatgpt");
    p.url = QStringLiteral("https://chatgpt.com/c/live");
    p.title = QStringLiteral("A live chat");
    p.messages.append({QStringLiteral("user"), QStringLiteral("Arrived while the user was reading")});
    return p;
}

// The window with Fetch on for ChatGPT (never listening), over this inbox.
struct FetchWindowFixture
{
    explicit FetchWindowFixture(const QList<kesu::FetchedIdea> &inbox)
        : written(writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"), *kesu::encodeInbox(inbox)))
    {
    }

    kesu::ContentView &make()
    {
        window = std::make_unique<kesu::ContentView>(f.store, f.voice, f.capture, fetch, f.settings, f.files);
        return *window;
    }

    WindowFixture f;
    bool written;
    bool enabled = (f.settings.setFlag(QStringLiteral("fetchEnabled"), true),
                    f.settings.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("chatgpt")}), true);
    kesu::FakeCredentialStore credentials;
    kesu::FetchService fetch{f.store, f.settings, credentials, false};
    std::unique_ptr<kesu::ContentView> window;
};

} // namespace testsupport
