#pragma once

#include "testsupport/x11tools.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// The gnome-keyring daemon of a private session bus (tests/run-with-keyring.sh,
// whose login keyring's password is keyringPassword), driven as a user's
// session would: restarted, stopped, and unlocked through its prompt.
namespace testsupport {

inline const QString keyringPassword = QStringLiteral("kesu-test");

inline QString busCall(const QString &method, const QString &name)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus." + method, name});
    if (!gdbus.waitForFinished(10000))
        return {};
    return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
}

// The process that serves the Secret Service; 0 when none does.
inline pid_t keyringDaemonPid()
{
    // "(uint32 1234,)"
    return pid_t(busCall(QStringLiteral("GetConnectionUnixProcessID"), QStringLiteral("org.freedesktop.secrets"))
                     .section(u' ', 1)
                     .section(u',', 0, 0)
                     .toLongLong());
}

// Ends the daemon; the next client starts it again through the bus, with
// the keyring as it was saved: locked.
inline bool restartKeyringLocked()
{
    const pid_t daemon = keyringDaemonPid();
    if (daemon <= 0 || ::kill(daemon, SIGTERM) != 0)
        return false;
    return QTest::qWaitFor(
        [] {
            return busCall(QStringLiteral("NameHasOwner"), QStringLiteral("org.freedesktop.secrets")) == u"(false,)";
        },
        10000);
}

// Starts a daemon with the keyring unlocked, as tests/run-with-keyring.sh does.
inline bool startKeyringUnlocked()
{
    QProcess daemon;
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(QProcess::nullDevice());
    daemon.start(QStringLiteral("gnome-keyring-daemon"), {"--unlock", "--components=secrets"});
    daemon.write(keyringPassword.toUtf8());
    daemon.closeWriteChannel();
    return daemon.waitForFinished(10000) && daemon.exitCode() == 0;
}

inline bool restartKeyringUnlocked()
{
    return restartKeyringLocked() && startKeyringUnlocked();
}

inline bool runs(const QStringList &xdotoolArgs)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), xdotoolArgs);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits for the unlock prompt, brings it to the front and answers it with
// text typed into it, then a key ("Return", "Escape").
inline bool answerUnlockPrompt(const QString &text, const QString &key)
{
    QString window;
    const bool shown = QTest::qWaitFor(
        [&] {
            window = runXdotool({"search", "--onlyvisible", "--class", "gcr-prompter"}).section(u'\n', 0, 0);
            return !window.isEmpty();
        },
        20000);
    return shown && runs({"windowactivate", "--sync", window}) && (text.isEmpty() || runs({"type", text})) &&
           runs({"key", key});
}

} // namespace testsupport
