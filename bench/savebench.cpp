// Prints what one capture costs through the store (Store::add: the edit, its
// undo bookkeeping, encoding, write, sync, rename), and one task ticked
// (Store::update, as a card's tick does), beside the machine's raw atomic
// write of the same bytes, measured in the same run, interleaved.
// Run a Release build: ./build/bench/kesu_savebench [folder]
// The folder (default: a temporary one) decides the file system measured.
#include "benchtiming.h"
#include "journal/journalcoding.h"
#include "journal/store.h"
#include "platform/fileio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kesu;

namespace {

// About 330 bytes an entry, as a real journal of long use holds.
QByteArray journalOf(int count)
{
    Journal j;
    for (int p = 0; p < 20; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p);
        project.symbol = QStringLiteral("folder");
        j.projects.append(project);
    }
    j.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about something worth keeping for later, with a few more words "
                                "so that it reads like a sentence or two of a real note — ünïcödé too.")
                     .arg(i);
        e.kind = captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = 700000000.0 + i * 37.25;
        e.projectID = j.projects.at(i % j.projects.size()).id;
        if (i % 5 == 0)
            e.link = QStringLiteral("https://example.org/notes/%1").arg(i);
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    return *encodeJournal(j, nullptr);
}
double millisecondsOf(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = work() && *ok;
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    std::printf("%-9s %9s %6s %14s %14s %14s %9s %9s %14s\n", "entries", "file (KB)", "runs", "add median",
                "tick median", "raw median", "add/raw", "tick/raw", "encode median");
    for (const int count : {10000, 100000}) {
        QTemporaryDir tmp(args.size() > 1 ? args.at(1) + QStringLiteral("/kesu-bench-XXXXXX") : QString());
        if (!tmp.isValid())
            return 1;
        const QByteArray bytes = journalOf(count);
        QString description;
        if (!writeFileAtomically(tmp.path() + QStringLiteral("/entries.json"), bytes, &description))
            return 1;
        Store store(tmp.path());
        if (store.readOnly() || store.entries().size() != count)
            return 1;

        const int runs = count >= 100000 ? 15 : 31;
        std::vector<double> adds, ticks, raws, encodes;
        const Entry ticked = store.entries().at(count / 2);
        QByteArray buffer; // reused, as the store reuses its own
        bool ok = true;
        for (int i = 0; i < runs; ++i) {
            adds.push_back(millisecondsOf(
                [&] { return store.add(QStringLiteral("One more thought, number %1").arg(i), Kind::note); }, &ok));
            ticks.push_back(millisecondsOf(
                [&] { return store.update(ticked, [](Entry &e) { e.completed = !e.completed; }); }, &ok));
            // The same bytes the tick just wrote, through the same writer.
            const QByteArray written = [&] {
                QFile f(store.url());
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            raws.push_back(millisecondsOf(
                [&] { return writeFileAtomically(tmp.path() + QStringLiteral("/raw.json"), written, &description); },
                &ok));
            Journal j;
            j.entries = store.entries();
            j.projects = store.projects();
            j.boards = store.boards();
            encodes.push_back(millisecondsOf([&] { return encodeJournal(j, buffer, &description); }, &ok));
        }
        if (!ok)
            return 1;
        const double raw = bench::median(raws);
        std::printf("%-9d %9lld %6d %11.1f ms %11.1f ms %11.1f ms %8.2fx %8.2fx %11.1f ms\n", count,
                    static_cast<long long>(bytes.size() / 1024), runs, bench::median(adds), bench::median(ticks), raw,
                    bench::median(adds) / raw, bench::median(ticks) / raw, bench::median(encodes));
    }
    return 0;
}
