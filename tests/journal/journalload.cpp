// Opens a journal folder as the program's launch does, its read ahead and
// then the store, under a limit of the process, and prints what the store
// made of it: its state, how many entries it holds and its message.
// Usage: journalload FOLDER threads|memory [--no-read-ahead]
//   threads: no thread can start (an unprivileged user at its process limit)
//   memory:  a gigabyte of address space beyond what the program holds
#include "journal/journalprefetch.h"
#include "journal/store.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool noThreads()
{
    // The process limit binds no privileged user.
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            return false;
    }
    const rlimit one{1, 1};
    return ::setrlimit(RLIMIT_NPROC, &one) == 0;
}

bool littleMemory()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    const auto bytes = rlim_t(pages * ::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const rlimit space{bytes, bytes};
    return pages > 0 && ::setrlimit(RLIMIT_AS, &space) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: journalload FOLDER threads|memory [--no-read-ahead]\n");
        return 2;
    }
    const QString folder = args.at(1);
    if (!(args.at(2) == QLatin1String("threads") ? noThreads() : littleMemory())) {
        std::perror("cannot set the limit");
        return 2;
    }
    if (!args.contains(QLatin1String("--no-read-ahead")))
        kesu::prefetchJournal(kesu::Store::journalFile(folder));
    const kesu::Store store(folder);
    std::printf("%s\n%lld\n%s\n", store.readOnly() ? "read-only" : "writable", qlonglong(store.entries().size()),
                qPrintable(store.error().value_or(QString())));
    return 0;
}
