// How long reading a large file whole takes through readRegularFile (the
// reader of settings, pictures, the Fetch inbox and a read-only journal's
// export) beside QFile::readAll and a bare read(2) into a buffer of the
// file's size, on the same file, warm in the page cache, interleaved.
// Run a Release build: build-release/bench/kesu_readbench [megabytes] [folder]
#include "benchtiming.h"
#include "platform/fileio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace kesu;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 330;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/kesu-readbench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/kesu-readbench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("large.json"));
    {
        QByteArray block(1 << 20, 'x');
        for (qsizetype i = 0; i < block.size(); i += 64)
            block[i] = '\n';
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (qsizetype i = 0; i < megabytes; ++i)
            out.write(block);
    }
    const qsizetype expected = megabytes << 20;

    bool ok = true;
    const auto readRegular = [&] {
        QByteArray bytes;
        QString description;
        ok = readRegularFile(path, Links::refuse, &bytes, &description) && bytes.size() == expected && ok;
    };
    const auto readAll = [&] {
        QFile file(path);
        ok = file.open(QIODevice::ReadOnly) && file.readAll().size() == expected && ok;
    };
    const auto readBare = [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QByteArray bytes(expected, Qt::Uninitialized);
        qsizetype at = 0;
        while (at < expected) {
            const ssize_t n = ::read(fd, bytes.data() + at, size_t(expected - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::close(fd);
        ok = at == expected && ok;
    };

    readAll(); // into the page cache
    std::vector<double> regular, all, bare;
    for (int run = 0; run < 7; ++run) {
        regular.push_back(bench::millisecondsOf(readRegular));
        all.push_back(bench::millisecondsOf(readAll));
        bare.push_back(bench::millisecondsOf(readBare));
    }
    const double r = bench::median(regular), a = bench::median(all), b = bench::median(bare);
    std::printf("reading a file of %lld MB whole, median of 7 runs:\n", qlonglong(megabytes));
    std::printf("  readRegularFile   %9.1f ms\n", r);
    std::printf("  QFile::readAll    %9.1f ms  (readRegularFile takes %.2f times as long)\n", a, r / a);
    std::printf("  read(2), sized    %9.1f ms  (readRegularFile takes %.2f times as long)\n", b, r / b);
    if (!ok)
        std::puts("!! a read came back short or failed");
    return ok ? 0 : 1;
}
