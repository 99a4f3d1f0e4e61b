// Prints how long the journey sheet takes to open on a 1,000-step thread in
// journals of 10,000 and 100,000 entries, and to redraw after a store change.
// Run a Release build: ./build/bench/kesu_sheet_bench
#include "benchtiming.h"
#include "journal/journalcoding.h"
#include "journal/store.h"
#include "ui/look.h"
#include "window/sheets/journeysheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kesu;

namespace {

// Unrelated entries, then a thread of 1,000 steps, each continuing the
// one before.
QByteArray journalOf(int unrelated, int steps)
{
    // The unrelated entries are dated 37.25 seconds apart from 700,000,000. Even at 99,000 of
    // them, the last is near 703,690,000, before the thread's first step at 710,000,000.
    Journal j;
    for (int i = 0; i < unrelated; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about something worth keeping for later.").arg(i);
        e.kind = captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = 700000000.0 + i * 37.25;
        j.entries.append(e);
    }
    QUuid previous;
    for (int i = 0; i < steps; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Step %1 of the idea: what was tried, what came of it and what to try next.").arg(i);
        // Only the root is an idea; every later step is an experiment.
        e.kind = i == 0 ? Kind::idea : Kind::experiment;
        e.date = 710000000.0 + i * 60.0;
        // Steps 9, 19, …, 999 are archived, 100 of the 1,000, so the sheet also meets archived
        // steps.
        e.archived = i % 10 == 9;
        if (i > 0)
            e.parentID = previous;
        previous = e.id;
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    QString error;
    return *encodeJournal(j, &error);
}
// Prints one result line, with the label padded to 62 columns and the time in milliseconds.
void row(const char *what, double ms)
{
    std::printf("%-62s %9.2f ms\n", what, ms);
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform is set only when none is given, so a run can still choose a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The look is installed before any sheet is made, so every sheet measured is built with it.
    installLook(app);

    for (const int total : {10000, 100000}) {
        QTemporaryDir tmp;
        QFile file(tmp.path() + QStringLiteral("/entries.json"));
        // total − 1000 unrelated entries plus the 1,000 steps make exactly total entries.
        if (!file.open(QIODevice::WriteOnly) || file.write(journalOf(total - 1000, 1000)) < 0)
            return 1;
        file.close();
        Store store(tmp.path());
        // In the file's order, these indexes pick the thread's root, its 500th step and its last
        // step.
        const Entry root = store.entries().at(total - 1000);
        const Entry middle = store.entries().at(total - 500);
        const Entry last = store.entries().last();
        std::printf("\n%d entries, a thread of %d steps\n", int(store.entries().size()), 1000);

        // Each round constructs a sheet on the given step, shows it and lets pending events run.
        // The sheet is destroyed when the lambda ends.
        const auto open = [&](const Entry &entry) {
            return bench::bestOf(3, [&] {
                JourneySheet view(store, entry);
                view.show();
                QApplication::processEvents();
            });
        };
        row("open and lay out, viewed from the root", open(root));
        row("open and lay out, viewed from the middle step", open(middle));
        row("open and lay out, viewed from the last step", open(last));

        // This one sheet, viewed from the root, stays open for all the redraw measurements that
        // follow.
        JourneySheet view(store, root);
        view.show();
        QApplication::processEvents();
        const auto redraw = [&] {
            view.refresh();
            QApplication::processEvents();
        };
        row("redraw with nothing changed", bench::bestOf(5, redraw));

        int round = 0;
        // The edit targets step 700 (index total − 300). The counter makes each text differ, so
        // every update is a real change that is saved.
        const double save = bench::bestOf(5, [&] {
            store.update(store.entries().at(total - 300),
                         [&](Entry &e) { e.text = QStringLiteral("Edited %1").arg(++round); });
        });
        row("store change alone (edit one step and save the journal)", save);
        // This is a hand-made best of 5. The store update runs outside the timer, so only the
        // sheet's redraw is measured.
        double alone = 1e9;
        for (int i = 0; i < 5; ++i) {
            store.update(store.entries().at(total - 300),
                         [&](Entry &e) { e.text = QStringLiteral("Edited %1").arg(++round); });
            QElapsedTimer t;
            t.start();
            redraw();
            alone = std::min(alone, t.nsecsElapsed() / 1e6);
        }
        row("redraw alone after one step's text changed", alone);
        double grown = 1e9;
        for (int i = 0; i < 5; ++i) {
            // Each new entry names the journal's current last entry as its parent, so the thread
            // grows by one step per round, dated after all the others.
            store.add(QStringLiteral("A new step"), Kind::note, 720000000.0 + i, std::nullopt,
                      store.entries().last().id);
            QElapsedTimer t;
            t.start();
            redraw();
            grown = std::min(grown, t.nsecsElapsed() / 1e6);
        }
        row("redraw alone after a step was added", grown);
    }
    return 0;
}
