#pragma once

// A small journal that shows each kind of control the window has, for the
// tests that walk all of them.
#include "fetch/fetchrecords.h"
#include "journal/taskboards.h"
#include "pagetesthelpers.h"
#include "windowfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QPushButton>

#include <memory>

namespace testsupport {

inline const QString beds = QStringLiteral("Water the beds");

// A journal that shows each kind of card: tasks open and done, a next step
// with a link and a picture, an archived idea, a project with a board, and an
// excerpt waiting in the Fetch inbox.
struct WindowJournal
{
    WindowJournal()
    {
        const kesu::DateStamp now = kesu::dateStampNow();
        project = *f.store.addProject(QStringLiteral("Quorvelle"), 2, QStringLiteral("book"), {QStringLiteral("qv")});
        f.store.add(beds, kesu::Kind::task, now, project);
        f.store.add(QStringLiteral("Sow the peas"), kesu::Kind::task, now);
        f.store.update(entryWith(QStringLiteral("Sow the peas")), [](kesu::Entry &e) { e.completed = true; });
        f.store.add(QStringLiteral("A greenhouse of glass"), kesu::Kind::idea, now, project);
        const QString picture = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
        QDir(f.store.folder()).mkpath(QStringLiteral("Images"));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(f.store.folder() + QStringLiteral("/Images/") + picture);
        f.store.add(QStringLiteral("Measure the panes"), kesu::Kind::experiment, now, project,
                    entryWith(QStringLiteral("A greenhouse of glass")).id, QStringLiteral("https://example.com/panes"),
                    picture);
        f.store.add(QStringLiteral("An old plan"), kesu::Kind::idea, now);
        f.store.update(entryWith(QStringLiteral("An old plan")), [](kesu::Entry &e) { e.archived = true; });
        kesu::TaskBoards tasks(f.store);
        tasks.ensureTaskBoard(project);
        tasks.addTask(project, std::nullopt, QStringLiteral("Fix the gate"));

        kesu::FetchedIdea idea;
        idea.id = QString::fromLatin1(QCryptographicHash::hash("1", QCryptographicHash::Sha256).toHex());
        idea.source = QStringLiteral("claude");
        idea.sourceURL = QStringLiteral("https://claude.ai/chat/1");
        idea.title = QStringLiteral("Glasshouse talk");
        idea.text = QStringLiteral("Panes of old windows make a cheap greenhouse.");
        idea.capturedAt = now;
        idea.state = QStringLiteral("pending");
        written = writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"), *kesu::encodeInbox({idea}));
        // Port 0: turning Fetch on in a test must not take the real port.
        fetch = std::make_unique<kesu::FetchService>(f.store, f.settings, credentials, false,
                                               kesu::FetchReceiverOptions{0, std::chrono::seconds(10)});
        // The inbox shows what allowed sources sent.
        fetch->setSource(QStringLiteral("claude"), true);
    }

    kesu::Entry entryWith(const QString &text) const
    {
        for (const kesu::Entry &e : f.store.entries())
            if (e.text == text)
                return e;
        return {};
    }

    kesu::ContentView &make()
    {
        window = std::make_unique<kesu::ContentView>(f.store, f.voice, f.capture, *fetch, f.settings, f.files);
        pages::showAt(*window, 1150);
        return *window;
    }

    // Shown at this size, on this section, and active: the keyboard's window.
    kesu::ContentView &makeActive(QSize size, kesu::Section section = kesu::Section::day)
    {
        window = std::make_unique<kesu::ContentView>(f.store, f.voice, f.capture, *fetch, f.settings, f.files);
        window->state().setSection(section);
        pages::showActive(*window, size);
        return *window;
    }

    // Opens the sheet the tests call by this name on the shown window.
    void openSheet(const QString &sheet)
    {
        const kesu::Entry step = entryWith(QStringLiteral("Measure the panes"));
        if (sheet == QLatin1String("compose"))
            window->sheets().compose(kesu::Kind::note);
        else if (sheet == QLatin1String("edit"))
            window->sheets().editEntry(step);
        else if (sheet == QLatin1String("follow"))
            window->sheets().followEntry(step);
        else if (sheet == QLatin1String("thread"))
            window->sheets().showJourney(step);
        else if (sheet == QLatin1String("newProject"))
            window->sheets().createProject();
        else if (sheet == QLatin1String("editProject"))
            window->sheets().editProject(*f.store.project(project));
        else {
            window->state().setSection(kesu::Section::fetch);
            pages::settle();
            auto *review = window->page()->findChild<QPushButton *>(QStringLiteral("reviewButton"));
            QVERIFY(review);
            review->click();
        }
        pages::settle();
    }

    // What the window's choices are bound to.
    QString bound() const
    {
        QStringList folders(window->state().collapsedIdeaFolders().begin(),
                            window->state().collapsedIdeaFolders().end());
        folders.sort();
        return QStringList{kesu::sectionTitle(window->state().section()),
                           window->state().project(),
                           window->state().projectKind(),
                           folders.join(QLatin1Char(',')),
                           f.settings.text(QStringLiteral("guideLanguage"), QString()),
                           fetch->enabled() ? QStringLiteral("on") : QStringLiteral("off"),
                           fetch->sources().join(QLatin1Char(','))}
            .join(QLatin1Char('|'));
    }

    WindowFixture f;
    QUuid project;
    bool written = false;
    kesu::FakeCredentialStore credentials;
    std::unique_ptr<kesu::FetchService> fetch;
    std::unique_ptr<kesu::ContentView> window;
};

} // namespace testsupport
