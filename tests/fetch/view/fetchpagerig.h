#pragma once

#include "fetch/view/fetchedreview.h"
#include "fetch/view/fetchview.h"
#include "fetchrig.h"
#include "testsupport/fakepasteboard.h"
#include "testsupport/fakeurlopener.h"

#include <QAbstractButton>
#include <QLabel>

#include <memory>

// The Fetch page on a real store and service in a scratch folder.
struct FetchPageRig : FetchRig
{
    testsupport::FakeUrlOpener opener;
    kesu::FakePasteboard pasteboard;
    std::unique_ptr<kesu::FetchView> page;

    static kesu::FetchedIdea idea(const QString &id, kesu::DateStamp capturedAt,
                                  const QString &state = QStringLiteral("pending"))
    {
        kesu::FetchedIdea i;
        i.id = id;
        i.source = QStringLiteral("chatgpt");
        i.sourceURL = QStringLiteral("https://chatgpt.com/c/") + id;
        i.title = QStringLiteral("Title of ") + id;
        i.text = QStringLiteral("Text of ") + id;
        i.capturedAt = capturedAt;
        i.state = state;
        return i;
    }

    // The inbox on disk before the service reads it.
    bool writeInbox(const QList<kesu::FetchedIdea> &ideas)
    {
        const auto json = kesu::encodeInbox(ideas);
        return json && testsupport::writeAll(inbox(), *json);
    }

    // Saving the inbox fails from now on: a folder takes the file's place.
    bool breakInbox()
    {
        QFile::remove(inbox());
        return QDir().mkpath(inbox());
    }

    kesu::FetchView &show(bool autostart = false)
    {
        if (!service)
            make(autostart);
        service->setPasteboard(&pasteboard);
        page = std::make_unique<kesu::FetchView>(*service, *store, opener);
        // Tall enough for every card at its full height, as in the window's scrolling column.
        page->resize(900, 1800);
        page->show();
        return *page;
    }

    template <typename T = QWidget> T *named(QWidget *root, const QString &name) const
    {
        return root->findChild<T *>(name);
    }

    // The control whose accessible name is the text.
    template <typename T = QAbstractButton> T *control(QWidget *root, const QString &name) const
    {
        for (T *w : root->findChildren<T *>())
            if (w->accessibleName() == name)
                return w;
        return nullptr;
    }
};
