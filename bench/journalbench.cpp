// Prints how long the store takes to load and to save journals of typical
// and very large size, how long project matching takes on a quick-capture
// keystroke, and how long a long thread takes to follow.
// Run a Release build: ./build/bench/kesu_bench
#include "benchtiming.h"
#include "journal/journalcoding.h"
#include "journal/projectmatcher.h"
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
    // This flips the first entry's completed flag through change. Returning true counts as an
    // edit, so each call goes through the store's save; flipping back and forth keeps every call a
    // real change.
    bool touch()
    {
        return change([](Lists &lists) {
            lists.entries.first().completed = !lists.entries.first().completed;
            return true;
        });
    }
};

// The journal holds 20 projects with one alias each and count entries. Entries cycle through the
// capture kinds and the projects, are 37.25 seconds apart, and every fifth one carries a link.
// Boards are set to an empty list.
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
        e.text =
            QStringLiteral("Thought number %1 about something worth keeping for later, with a few more words.").arg(i);
        // Indexing modulo the table size cycles the kinds, so each kind gets about count /
        // captureKinds.size() entries.
        e.kind = captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = 700000000.0 + i * 37.25;
        e.projectID = j.projects.at(i % j.projects.size()).id;
        if (i % 5 == 0)
            e.link = QStringLiteral("https://example.org/notes/%1").arg(i);
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    QString error;
    // The encoded journal is used as it stands, with no check of error.
    return *encodeJournal(j, &error);
}
// 500 projects with two shortcuts each; every tenth name has an accent (or,
// for a user writing Russian, every name is in Cyrillic), and every fifth
// project has a shortcut of two words holding its name.
QList<Project> manyProjects(bool cyrillic)
{
    // A project that matches the p % 10 and p % 5 tests (p = 0, 10, 20, …) gets both an accented
    // name and a third alias.
    QList<Project> projects;
    for (int p = 0; p < 500; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        if (cyrillic)
            project.name = QStringLiteral("Проект%1").arg(p);
        else
            project.name = p % 10 == 0 ? QStringLiteral("Café Number %1").arg(p) : QStringLiteral("Project%1").arg(p);
        // Every project gets two aliases, "p" with its number and "shortcut" with its number, e.g.
        // "p7" and "shortcut 7".
        QStringList aliases{QStringLiteral("p%1").arg(p), QStringLiteral("shortcut %1").arg(p)};
        // QString::arg fills both %1 markers, so p = 15 adds the alias "x15 project15".
        if (p % 5 == 0)
            aliases.append(QStringLiteral("x%1 project%1").arg(p));
        project.aliases = aliases;
        projects.append(project);
    }
    return projects;
}

// About 200 characters that name a few of the projects.
QString captureText(int variant)
{
    // The Cyrillic text mentions, up to letter case, the name "Проект17" and the aliases "shortcut
    // 250" and "p499". left(200) cuts it to the benchmark's 200 characters.
    if (variant == 2)
        return QStringLiteral("Не забыть полить растения, перезвонить по проект17 и shortcut 250, потом описать, что "
                              "нужно p499 до пятницы; ещё проверить заметки Ёлка 40 и бюджет на следующую неделю, "
                              "и ещё раз всё")
            .left(200);
    // This text holds, up to letter case, "Project17", the alias "shortcut 250", the alias "p499"
    // and "Café Number 40".
    QString text = QStringLiteral("Remember to water the plants, call back about project17 and the shortcut 250, "
                                  "then write up what p499 needs before Friday; also check the café number 40 "
                                  "notes and the budget for next week");
    // Only one word is changed, so this variant differs from variant 0 by a single accented
    // letter.
    if (variant == 1)
        text.replace(QStringLiteral("Friday"), QStringLiteral("Fríday"));
    return text.left(200);
}

// Builds a single chain: each entry's parentID is the id of the entry before it, and the first has
// none. Dates are a minute apart.
QByteArray threadJournalOf(int steps)
{
    Journal j;
    QUuid previous;
    for (int i = 0; i < steps; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Step %1").arg(i);
        e.kind = Kind::resume;
        e.date = 700000000.0 + i * 60.0;
        if (i > 0)
            e.parentID = previous;
        previous = e.id;
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    QString error;
    return *encodeJournal(j, &error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%-10s %10s %12s %12s\n", "entries", "file (KB)", "load (ms)", "save (ms)");
    // Each size gets its own temporary folder and file, removed when the loop body ends.
    for (int count : {10000, 100000}) {
        QTemporaryDir tmp;
        QFile file(tmp.path() + QStringLiteral("/entries.json"));
        const QByteArray bytes = journalOf(count);
        // A short write exits with 1 rather than timing a truncated journal.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();

        // Each round constructs a store on the folder, which includes reading the file, and
        // destroys it at the end of the lambda. The best of 5 rounds is reported.
        const double load = bench::bestOf(5, [&] { BenchStore store(tmp.path()); });
        BenchStore store(tmp.path());
        // If the store opened read-only or has a different entry count, the journal did not load
        // as written, and the program stops before printing timings for it.
        if (store.readOnly() || store.entries().size() != count)
            return 1;
        const double save = bench::bestOf(5, [&] { store.touch(); });
        // bytes.size() / 1024 is integer division, so the file size is shown in whole kilobytes
        // rounded down.
        std::printf("%-10d %10lld %12.1f %12.1f\n", count, static_cast<long long>(bytes.size() / 1024), load, save);
    }

    // Quick capture matches the draft against every project on each keystroke.
    std::printf("\n%-52s %12s %8s\n", "project matching, 500 projects with aliases", "per match", "found");
    const char *labels[] = {"200-character plain text", "200-character text, one accented word",
                            "200-character Cyrillic text, Cyrillic names"};
    for (int variant : {0, 1, 2}) {
        const QList<Project> projects = manyProjects(variant == 2);
        const QString text = captureText(variant);
        // Each timing covers 200 calls. Dividing by rounds and multiplying by 1000 turns total
        // milliseconds into microseconds per call: 4 ms over 200 rounds prints 20.0 us.
        constexpr int rounds = 200;
        // This keeps the match count of the last call, which is printed beside the timing.
        qsizetype found = 0;
        const double total = bench::bestOf(5, [&] {
            for (int i = 0; i < rounds; ++i)
                found = ProjectMatcher::matches(text, projects).size();
        });
        std::printf("%-52s %9.1f us %8lld\n", labels[variant], total * 1000.0 / rounds, static_cast<long long>(found));
        const double capture = bench::bestOf(5, [&] {
            for (int i = 0; i < rounds; ++i)
                ProjectMatcher::captureProject(text, projects, QString(), false);
        });
        std::printf("%-52s %9.1f us\n", "  automatic choice (captureProject)", capture * 1000.0 / rounds);
    }

    // The journey sheet follows a thread both ways at each drawing.
    {
        constexpr int steps = 1000;
        QTemporaryDir tmp;
        QFile file(tmp.path() + QStringLiteral("/entries.json"));
        const QByteArray bytes = threadJournalOf(steps);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        // The store is const here, since lineage and descendants only read it.
        const Store store(tmp.path());
        if (store.readOnly() || store.entries().size() != steps)
            return 1;
        qsizetype length = 0;
        // The last entry is the chain's final step, so its lineage walks back through all 1,000
        // steps. The length is printed to show how many were found.
        const double lineage = bench::bestOf(5, [&] { length = store.lineage(store.entries().last()).size(); });
        qsizetype after = 0;
        // The first entry is the chain's root, so its descendants cover the rest of the thread.
        const double descendants = bench::bestOf(5, [&] { after = store.descendants(store.entries().first()).size(); });
        std::printf("\n%-52s %9.3f ms %8lld\n", "lineage of the last step of a 1,000-step thread", lineage,
                    static_cast<long long>(length));
        std::printf("%-52s %9.3f ms %8lld\n", "descendants of its first step", descendants,
                    static_cast<long long>(after));
    }
    return 0;
}
