// Prints how long the store takes to load and to save journals of typical
// and very large size. Run a Release build: ./build/bench/kesu_bench
#include "journal/journalcoding.h"
#include "journal/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace kesu;

namespace {

// Opens the one change path so the save can be timed as the store does it.
class BenchStore : public Store
{
public:
    using Store::Store;
    bool touch()
    {
        return change([](Lists &lists) {
            lists.entries.first().completed = !lists.entries.first().completed;
            return true;
        });
    }
};

QByteArray journalOf(int count)
{
    Journal j;
    for (int p = 0; p < 20; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p);
        project.aliases = QStringList{QStringLiteral("p%1").arg(p)};
        j.projects.append(project);
    }
    j.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about something worth keeping for later, with a few more words.").arg(i);
        e.kind = captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = 700000000.0 + i * 37.25;
        e.projectID = j.projects.at(i % j.projects.size()).id;
        if (i % 5 == 0)
            e.link = QStringLiteral("https://example.org/notes/%1").arg(i);
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    QString error;
    return *encodeJournal(j, &error);
}

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%-10s %10s %12s %12s\n", "entries", "file (KB)", "load (ms)", "save (ms)");
    for (int count : {10000, 100000}) {
        QTemporaryDir tmp;
        QFile file(tmp.path() + QStringLiteral("/entries.json"));
        const QByteArray bytes = journalOf(count);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();

        const double load = bestOf(5, [&] { BenchStore store(tmp.path()); });
        BenchStore store(tmp.path());
        if (store.readOnly() || store.entries().size() != count)
            return 1;
        const double save = bestOf(5, [&] { store.touch(); });
        std::printf("%-10d %10lld %12.1f %12.1f\n", count, static_cast<long long>(bytes.size() / 1024), load, save);
    }
    return 0;
}
