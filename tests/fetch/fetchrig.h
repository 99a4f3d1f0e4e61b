#pragma once

#include "fetch/fetchservice.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakecredentialstore.h"
#include "testsupport/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// A delivery from the chatgpt source, one message per text.
inline kesu::FetchPayload chatDelivery(const QStringList &texts, const QString &role = QStringLiteral("user"))
{
    kesu::FetchPayload p;
    p.source = QStringLiteral("chatgpt");
    p.url = QStringLiteral("https://chatgpt.com/c/abc");
    p.title = QStringLiteral("A chat");
    for (const QString &text : texts)
        p.messages.append({role, text});
    return p;
}

// A fetch service on a real store in a scratch folder, with settings in
// memory, a fake credential store and a receiver on any free port.
struct FetchRig
{
    QTemporaryDir dir;
    std::unique_ptr<kesu::Store> store;
    kesu::Settings settings;
    kesu::FakeCredentialStore credentials;
    std::unique_ptr<kesu::FetchService> service;
    kesu::FetchReceiverOptions options{0, std::chrono::milliseconds(10000)};

    FetchRig() { store = std::make_unique<kesu::Store>(dir.path()); }

    QString inbox() const { return dir.path() + QStringLiteral("/fetched-ideas.json"); }

    void enableAll(const QStringList &sources = {"chatgpt", "claude", "claude-code"})
    {
        settings.setFlag(QStringLiteral("fetchEnabled"), true);
        settings.setTexts(QStringLiteral("fetchSources"), sources);
    }

    // Makes the service and waits until it knows its pairing token and the
    // credential store has answered everything, as a service that has
    // been running a while would be. On its own it asks for the token only
    // when something needs it.
    kesu::FetchService &make(bool autostart = true)
    {
        makeUnpaired(autostart);
        service->preparePairing();
        settle();
        return *service;
    }

    // Waits until the credential store has answered everything asked of it.
    bool settle() const
    {
        return QTest::qWaitFor([&] { return service->pairingKnown() && !service->keyringBusy(); }, 10000);
    }

    kesu::FetchService &makeUnpaired(bool autostart = true)
    {
        service = std::make_unique<kesu::FetchService>(*store, settings, credentials, autostart, options);
        return *service;
    }

    // Makes the service and waits until it listens; its port.
    quint16 listening()
    {
        if (!service)
            make();
        if (!QTest::qWaitFor([&] { return service->running(); }, 10000))
            return 0;
        return service->port();
    }
};

// Listening TCP sockets this process holds (from /proc), to count listeners.
inline int listeningSockets()
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(name));
        if (target.contains(QStringLiteral("socket:[")))
            inodes.insert(target.section(u'[', 1).chopped(1));
    }
    QFile tcp(QStringLiteral("/proc/self/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    tcp.readLine();
    while (!tcp.atEnd()) {
        const QStringList fields = QString::fromLatin1(tcp.readLine()).simplified().split(u' ');
        if (fields.size() > 9 && fields.at(3) == u"0A" && inodes.contains(fields.at(9)))
            ++count;
    }
    return count;
}
