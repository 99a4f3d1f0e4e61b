// Prints how long the main window's entry filters take per keystroke, and
// how long a section switch and a refresh after a journal change take, on
// journals of 10,000 and 100,000 entries. Offscreen; run a Release build:
// ./build/bench/kesu_window_bench
#include "benchtiming.h"
#include "capture/capturecoordinator.h"
#include "capture/voicecapture.h"
#include "fetch/fetchservice.h"
#include "journal/journalcoding.h"
#include "journal/store.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "testsupport/fakecredentialstore.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/fakeplatform.h"
#include "window/model/entryfilters.h"
#include "window/shell/contentview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace kesu;

namespace {

// Entries a few hours apart over some years, a tenth archived, spread over
// twenty projects and the unsorted.
Journal journalOf(int count)
{
    // There are 20 projects. step spreads the entries over three years ending now: 10,000 entries
    // gives 9,460.8 seconds between entries, and 100,000 gives 946.08. Entry i is dated (count −
    // i) steps before now, so the last one falls a single step before now.
    Journal j;
    for (int p = 0; p < 20; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p);
        j.projects.append(project);
    }
    const DateStamp end = dateStampNow();
    const double step = 3 * 365 * 86400.0 / count;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text =
            QStringLiteral("Thought number %1 about the garden, the kitchen or the lab, with a few more words.").arg(i);
        // Every 50th entry gets accented words, so the "CAFÉ" search below has entries to find.
        if (i % 50 == 0)
            e.text += QStringLiteral(" Café notes, naïve plans, Straße.");
        e.kind = captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = end - (count - i) * step;
        // Entries 0, 10, 20, … are archived.
        e.archived = i % 10 == 0;
        // Entries whose index divides by 21 get no project and stay unsorted. The rest cycle over
        // the 20 projects.
        if (i % 21 != 0)
            e.projectID = j.projects.at(i % j.projects.size()).id;
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    return j;
}
// Wall-clock and this thread's processor time: on a busy machine the wall
// clock also counts the time the process waited for a processor.
struct Clock
{
    // The wall clock starts last in the constructor, after the processor time is read.
    QElapsedTimer wall;
    timespec cpu{};
    Clock()
    {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        wall.start();
    }
    double wallMs() const { return double(wall.nsecsElapsed()) / 1e6; }
    // The seconds and nanoseconds are subtracted separately. A negative nanosecond difference is
    // offset by the extra second, so the sum stays right.
    double cpuMs() const
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec - cpu.tv_sec) * 1e3 + double(now.tv_nsec - cpu.tv_nsec) / 1e6;
    }
};

// Keeps one wall and one processor sample per run and reports the median of each.
struct Samples
{
    std::vector<double> walls, cpus;
    void add(const Clock &clock)
    {
        walls.push_back(clock.wallMs());
        cpus.push_back(clock.cpuMs());
    }
    double wall() const { return bench::median(walls); }
    double cpu() const { return bench::median(cpus); }
};

// Runs what the event loop would: queued refreshes and card batches, and the
// deletion of replaced pages, which otherwise piles up outside a loop.
void settle()
{
    // sendPostedEvents with no type leaves DeferredDelete events queued, so the second call names
    // that type to run the deletions of replaced pages.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Forty folders of ideas: thirty-nine projects and the unsorted, an eighth
// of the entries ideas, so a project holds about 250 entries at 10,000.
Journal ideasJournalOf(int count)
{
    // Each project gets its index as its color.
    Journal j;
    for (int p = 0; p < 39; ++p) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(p);
        project.color = p;
        j.projects.append(project);
    }
    const DateStamp end = dateStampNow();
    const double step = 3 * 365 * 86400.0 / count;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Idea or step number %1 for the garden or the lab, with a few more words.").arg(i);
        static const Kind others[] = {Kind::note, Kind::task, Kind::experiment, Kind::done, Kind::resume};
        // Every eighth entry is an idea. The others cycle through five kinds, changing once per
        // block of eight: i = 8 is an idea, and i = 9 to 15 are tasks (others[1]).
        e.kind = i % 8 == 0 ? Kind::idea : others[std::size_t(i / 8) % std::size(others)];
        e.date = end - (count - i) * step;
        // Entries 3, 13, 23, … are archived.
        e.archived = i % 10 == 3;
        // An index that divides by 40 also divides by 8, so every fifth idea is unsorted. The
        // blocks of eight (i / 8) go round the 39 projects, so entries 8 to 15 all belong to
        // project 1.
        if (i % 40 != 0)
            e.projectID = j.projects.at((i / 8) % j.projects.size()).id;
        j.entries.append(e);
    }
    j.boards = QList<TaskBoard>();
    return j;
}

// Time of a change to the window's state until the page is built, laid out
// and painted.
struct Timing
{
    // build runs from the change until the page is built and laid out. paint is the time grab()
    // took after that.
    double build;
    double paint;
};

// A journal written to a folder of its own and everything a window needs
// around its store, with the welcome already seen.
struct WindowRig
{
    // Members are built in declaration order: dir, then written, then store. So the journal is on
    // disk before the store opens the folder, and reordering those fields would open an empty
    // folder.
    explicit WindowRig(const Journal &journal)
        : written(write(dir, journal))
        , store(dir.path())
    {
        // Set in the body, after every member exists and before any window is made, so no window
        // shows the welcome.
        settings.setFlag(QStringLiteral("hasSeenWelcome"), true);
    }

    static bool write(const QTemporaryDir &dir, const Journal &journal)
    {
        QString error;
        QFile file(dir.filePath(QStringLiteral("entries.json")));
        return file.open(QIODevice::WriteOnly) && file.write(*encodeJournal(journal, &error)) >= 0;
    }

    // Each call makes a new ContentView over the rig's single store and services, so several
    // windows can be measured on the same journal.
    std::unique_ptr<ContentView> window()
    {
        return std::make_unique<ContentView>(store, voice, capture, fetch, settings, files);
    }

    QTemporaryDir dir;
    bool written;
    Store store;
    VoiceCapture voice;
    Settings settings;
    testsupport::FakeHotKeyBackend hotKeys;
    testsupport::FakeActiveWindowTracker windows;
    FakeFilePicker files;
    // capture and fetch are declared after everything they take, so those members are already
    // constructed when these two are.
    CaptureCoordinator capture{store, voice, settings, hotKeys, windows};
    FakeCredentialStore credentials;
    FetchService fetch{store, settings, credentials, false};
};

// This runs the change and the refresh. Eight turns then deliver queued events and activate the
// layout, which ends the build time. The grab that follows is charged to paint, as the difference
// between the two readings.
Timing timed(ContentView &window, const std::function<void()> &change)
{
    // Pages replaced earlier go first, as the event loop would have done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QElapsedTimer timer;
    timer.start();
    change();
    window.refreshNow();
    // Showing, laying out and making the cards near the view take a few turns.
    for (int turn = 0; turn < 8; ++turn) {
        settle();
        window.layout()->activate();
    }
    const double built = double(timer.nsecsElapsed()) / 1e6;
    window.grab();
    return {built, double(timer.nsecsElapsed()) / 1e6 - built};
}

// Runs are sorted by build plus paint and the middle one is returned whole (index 3 of 7, 2 of 5),
// so both figures come from the same run.
Timing medianTiming(int runs, const std::function<Timing()> &work)
{
    std::vector<Timing> times;
    for (int r = 0; r < runs; ++r)
        times.push_back(work());
    std::sort(times.begin(), times.end(),
              [](const Timing &a, const Timing &b) { return a.build + a.paint < b.build + b.paint; });
    return times[times.size() / 2];
}

// The Ideas page, a folder toggle, the project cards and one project's page.
int ideasAndProjects()
{
    std::printf("\n%-58s %10s %10s %10s\n", "ideas and projects (median of 7)", "entries", "ms", "paint ms");
    for (int count : {10000, 100000}) {
        WindowRig rig(ideasJournalOf(count));
        if (!rig.written)
            return 1;
        Store &store = rig.store;
        const std::unique_ptr<ContentView> made = rig.window();
        ContentView &window = *made;
        window.resize(1150, 800);
        window.show();
        settle();
        // The project at index 5 is the one whose folder is toggled and whose page is opened
        // below. stories and ideas count its non-archived entries and all non-archived ideas, for
        // the labels.
        const QString project = uuidText(store.projects().at(5).id);
        qsizetype stories = 0;
        for (const Entry &e : store.entries())
            stories += e.projectID == store.projects().at(5).id && !e.archived;
        qsizetype ideas = 0;
        for (const Entry &e : store.entries())
            ideas += e.kind == Kind::idea && !e.archived;

        const auto report = [count](const QString &label, const Timing &t) {
            std::printf("%-58s %10d %10.2f %10.2f\n", qPrintable(label), count, t.build, t.paint);
        };
        // Going to the guide first means the next switch has to build its page again, instead of
        // finding it already shown.
        const auto away = [&] {
            window.state().setSection(Section::guide);
            window.refreshNow();
            settle();
        };
        // A window of its own each time, so the page is made, not shown again.
        report(QStringLiteral("first visit of \"Ideas\" (the page made)"), medianTiming(5, [&] {
                   // The fresh window is shown and settled before timing, so only the first visit
                   // of "Ideas" is measured.
                   const std::unique_ptr<ContentView> fresh = rig.window();
                   fresh->resize(1150, 800);
                   fresh->show();
                   settle();
                   return timed(*fresh, [&] { fresh->state().setSection(Section::ideas); });
               }));
        report(QStringLiteral("switch to \"Ideas\" (%1 ideas, 40 folders)").arg(ideas), medianTiming(7, [&] {
                   away();
                   return timed(window, [&] { window.state().setSection(Section::ideas); });
               }));
        std::printf("  (cards made on \"Ideas\": %lld)\n",
                    static_cast<long long>(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size()));
        // remove returns false when the folder is not collapsed, and then it is inserted. So the
        // rounds alternate between collapsing and expanding.
        report(QStringLiteral("collapse or expand a folder"), medianTiming(7, [&] {
                   return timed(window, [&] {
                       QSet<QString> folders = window.state().collapsedIdeaFolders();
                       if (!folders.remove(project))
                           folders.insert(project);
                       window.state().setCollapsedIdeaFolders(folders);
                   });
               }));
        // The query alternates between "garden" and empty, starting from empty. After 7 rounds it
        // ends on "garden", hence the reset below.
        report(QStringLiteral("search \"garden\" on \"Ideas\""), medianTiming(7, [&] {
                   return timed(window, [&] {
                       window.state().setQuery(window.state().query().isEmpty() ? QStringLiteral("garden") : QString());
                   });
               }));
        window.state().setQuery(QString());
        report(QStringLiteral("switch to \"Projects\" (39 cards)"), medianTiming(7, [&] {
                   away();
                   return timed(window, [&] { window.state().setSection(Section::projects); });
               }));
        // The project choice is reset to "all" untimed before each round, so every timed run opens
        // the project's page from the listing.
        report(QStringLiteral("a card to its project (%1 entries)").arg(stories), medianTiming(7, [&] {
                   window.state().setProject(QStringLiteral("all"));
                   window.refreshNow();
                   settle();
                   return timed(window, [&] { window.state().setProject(project); });
               }));
        // The kind alternates between "all" and "Idea" on each round.
        report(QStringLiteral("\"Show\" a kind on the project's page"), medianTiming(7, [&] {
                   return timed(window, [&] {
                       window.state().setProjectKind(window.state().projectKind() == QLatin1String("all")
                                                         ? QStringLiteral("Idea")
                                                         : QStringLiteral("all"));
                   });
               }));
        std::printf("  (cards made on the project's page: %lld)\n",
                    static_cast<long long>(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size()));
    }
    return 0;
}

// One case over and over, for a profiler:
//   kesu_window_bench --profile day-search|ideas|switch [entries] [runs]
// "day-search": the search "5" erased on "Your day" (a week ago); "ideas":
// the first visit of "Ideas" in a new window; "switch": "Your day" ⇄ "Your
// week". Each turn is timed with its paint. Under callgrind,
// --toggle-collect='*profiledTurn*' counts the turns alone.
Q_NEVER_INLINE void profiledTurn(const std::function<void()> &work)
{
    // Q_NEVER_INLINE keeps this as a real function, so a profiler sees every timed turn under its
    // name.
    work();
}

int profile(const QString &which, int count, int runs)
{
    // An unknown case, or a count or run number of zero or less (toInt gives 0 for text that is
    // not a number), prints the usage and returns 2.
    if (!QStringList{QStringLiteral("day-search"), QStringLiteral("ideas"), QStringLiteral("switch")}.contains(which) ||
        count <= 0 || runs <= 0) {
        std::fputs("usage: kesu_window_bench --profile day-search|ideas|switch [entries] [runs]\n", stderr);
        return 2;
    }
    WindowRig rig(which == QLatin1String("ideas") ? ideasJournalOf(count) : journalOf(count));
    if (!rig.written)
        return 1;
    std::vector<double> times;
    const auto made = [&] {
        auto window = rig.window();
        // Every window made here shows the date a week ago, as the main measurements do.
        window->state().setDate(dateStampNow() - 7 * 86400);
        window->resize(1150, 800);
        window->show();
        settle();
        return window;
    };
    std::unique_ptr<ContentView> window = made();
    for (int r = 0; r < runs; ++r) {
        if (which == QLatin1String("ideas")) {
            // A new window each turn, so the page is made, not shown again.
            window = made();
            // The fresh window is painted once before the timer starts, so the timed turn holds
            // the visit of "Ideas" and its paint only.
            window->grab();
            QElapsedTimer timer;
            timer.start();
            profiledTurn([&] {
                timed(*window, [&] { window->state().setSection(Section::ideas); });
            });
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        } else if (which == QLatin1String("switch")) {
            QElapsedTimer timer;
            timer.start();
            profiledTurn([&] {
                timed(*window, [&] {
                    window->state().setSection(window->state().section() == Section::day ? Section::week
                                                                                          : Section::day);
                });
            });
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        } else {
            // The untimed narrowing comes first, so the timed turn is always the search being
            // erased.
            timed(*window, [&] { window->state().setQuery(QStringLiteral("5")); });
            QElapsedTimer timer;
            timer.start();
            profiledTurn([&] { timed(*window, [&] { window->state().setQuery(QString()); }); });
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("%s at %d entries: median %.2f ms of %d\n", qPrintable(which), count, bench::median(times), runs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --ideas runs only the ideas and projects measurements. Without it, they still run at the
    // end, after everything else.
    if (app.arguments().contains(QStringLiteral("--ideas")))
        return ideasAndProjects();
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--profile")); at >= 0) {
        const QStringList args = app.arguments().mid(at + 1);
        // Defaults are 100,000 entries and 20 runs when the arguments after --profile are absent.
        return profile(args.value(0), args.value(1, QStringLiteral("100000")).toInt(),
                       args.value(2, QStringLiteral("20")).toInt());
    }

    std::printf("%-58s %10s %10s\n", "filters per keystroke (median of 15)", "entries", "ms");
    for (int count : {10000, 100000}) {
        // The filters are timed on the journal in memory, with no store or window involved.
        const Journal journal = journalOf(count);
        const QString project = uuidText(journal.projects.at(3).id);
        const struct
        {
            const char *label;
            QString project;
            QString query;
        } cases[] = {
            {"filtered: all projects, search \"garden\"", QStringLiteral("all"), QStringLiteral("garden")},
            {"filtered: all projects, search \"CAFÉ\"", QStringLiteral("all"), QStringLiteral("CAFÉ")},
            {"filtered: one project, search \"kitchen\"", project, QStringLiteral("kitchen")},
            {"filtered: all projects, no search", QStringLiteral("all"), QString()},
        };
        for (const auto &c : cases) {
            qsizetype kept = 0;
            const double ms = bench::medianOf(15, [&] {
                kept = EntryFilters::filtered(journal.entries, ProjectFilter::fromText(c.project), c.query).size();
            });
            std::printf("%-58s %10d %10.2f  (%lld kept)\n", c.label, count, ms, static_cast<long long>(kept));
        }
        // The week and day steps, and the archived sort, are timed on the list that the "garden"
        // search kept.
        const QList<Entry> all = EntryFilters::filtered(journal.entries, ProjectFilter(), QStringLiteral("garden"));
        std::printf("%-58s %10d %10.2f\n", "  then daily + week of today", count, bench::medianOf(15, [&] {
                        EntryFilters::daily(all, dateStampNow());
                        EntryFilters::week(all, dateStampNow());
                    }));
        std::printf("%-58s %10d %10.2f\n", "  the listing's sort of the archived", count,
                    bench::medianOf(15, [&] { EntryFilters::latestFirst(EntryFilters::archived(all)); }));
    }

    std::printf("\n%-46s %8s %10s %10s %10s\n", "window (median of 7)", "entries", "wall ms", "cpu ms", "paint ms");
    for (int count : {10000, 100000}) {
        WindowRig rig(journalOf(count));
        if (!rig.written)
            return 1;
        Store &store = rig.store;
        const std::unique_ptr<ContentView> made = rig.window();
        ContentView &window = *made;
        // Last week: a whole week and a whole day lived, not the part of today's.
        window.state().setDate(dateStampNow() - 7 * 86400);
        window.resize(1150, 800);
        window.show();
        settle();

        for (const Section section :
             {Section::week, Section::archive, Section::ideas, Section::projects, Section::history, Section::day}) {
            Samples switched, painted;
            for (int r = 0; r < 7; ++r) {
                // From another page each time, so every run builds the page anew.
                window.state().setSection(section == Section::day ? Section::week : Section::day);
                window.refreshNow();
                settle();
                // The clock starts after the untimed switch away has settled. It covers the
                // switch, its refresh, the queued events and the layout, and the paint is measured
                // on its own.
                Clock clock;
                window.state().setSection(section);
                window.refreshNow();
                settle();
                window.layout()->activate();
                switched.add(clock);
                Clock paint;
                window.grab();
                painted.add(paint);
            }
            std::printf("%-46s %8d %10.2f %10.2f %10.2f\n",
                        qPrintable(QStringLiteral("switch to \"%1\"").arg(sectionTitle(section))), count,
                        switched.wall(), switched.cpu(), painted.wall());
        }

        // Later visits of the sections that are not the journal's: Fetch over an
        // empty inbox, a project's board of four lists and 40 cards, the guide.
        const QUuid boardProject = store.projects().at(3).id;
        // The board gets 40 cards spread round-robin over its columns, so with four columns each
        // holds 10.
        TaskBoards boards(store);
        boards.ensureTaskBoard(boardProject);
        const QList<TaskColumn> lists = boards.taskBoard(boardProject)->columns;
        for (int i = 0; i < 40; ++i)
            boards.addTask(boardProject, lists.at(i % lists.size()).id, QStringLiteral("Card %1 of the board").arg(i));
        // The board's project is chosen before the visits and reset to "all" once they are done.
        window.state().setProject(uuidText(boardProject));
        for (const Section section : {Section::fetch, Section::tasks, Section::guide}) {
            // One untimed visit comes first, so the timed runs measure later visits of a section
            // already seen.
            window.state().setSection(section);
            window.refreshNow();
            settle();
            Samples switched, painted;
            for (int r = 0; r < 7; ++r) {
                window.state().setSection(Section::day);
                window.refreshNow();
                settle();
                Clock clock;
                window.state().setSection(section);
                window.refreshNow();
                settle();
                window.layout()->activate();
                switched.add(clock);
                Clock paint;
                window.grab();
                painted.add(paint);
            }
            std::printf("%-46s %8d %10.2f %10.2f %10.2f\n",
                        qPrintable(QStringLiteral("later visit of \"%1\"").arg(sectionTitle(section))), count,
                        switched.wall(), switched.cpu(), painted.wall());
        }
        window.state().setProject(QStringLiteral("all"));

        // The store's own save is timed apart: the window's share is the refresh.
        for (const Section section : {Section::archive, Section::day, Section::week}) {
            window.state().setSection(section);
            window.refreshNow();
            settle();
            Samples saves, refreshes;
            for (int r = 0; r < 7; ++r) {
                Clock save;
                // The entry third from the end has its completed flag flipped each round, so every
                // update is a real change. The save is timed apart from the refresh that follows.
                const Entry &late = store.entries().at(store.entries().size() - 3);
                store.update(late, [](Entry &e) { e.completed = !e.completed; });
                saves.add(save);
                Clock refresh;
                window.refreshNow();
                settle();
                window.layout()->activate();
                refreshes.add(refresh);
            }
            std::printf("%-46s %8d %10.2f %10.2f  (the store's save: %.1f ms)\n",
                        qPrintable(QStringLiteral("re-render of \"%1\" after a change").arg(sectionTitle(section))),
                        count, refreshes.wall(), refreshes.cpu(), saves.wall());
        }

        // A search keystroke that hides most of a page's cards ("5"), then
        // erased, the cards back: the page's refresh with its filter, and the paint.
        for (const Section section : {Section::week, Section::day}) {
            window.state().setSection(section);
            window.refreshNow();
            settle();
            Samples narrowed, widened;
            std::vector<double> narrowPaints, widePaints;
            for (int r = 0; r < 7; ++r) {
                // Each round narrows with "5" and then erases it, giving 7 samples of each kind;
                // the paint medians are kept alongside.
                for (const QString &query : {QStringLiteral("5"), QString()}) {
                    Clock clock;
                    window.state().setQuery(query);
                    window.refreshNow();
                    settle();
                    window.layout()->activate();
                    (query.isEmpty() ? widened : narrowed).add(clock);
                    Clock paint;
                    window.grab();
                    (query.isEmpty() ? widePaints : narrowPaints).push_back(paint.wallMs());
                }
            }
            std::printf("%-46s %8d %10.2f %10.2f %10.2f\n",
                        qPrintable(QStringLiteral("search \"5\" on \"%1\"").arg(sectionTitle(section))), count,
                        narrowed.wall(), narrowed.cpu(), bench::median(narrowPaints));
            std::printf("%-46s %8d %10.2f %10.2f %10.2f\n", "  … erased, the cards back", count, widened.wall(),
                        widened.cpu(), bench::median(widePaints));
        }

        // What "Copy as Markdown" builds from this week.
        QString markdown;
        // The Markdown is built from the week the window's state holds, the week of the date set a
        // week ago.
        const double copy = bench::medianOf(7, [&] { markdown = store.markdown(window.state().week()); });
        std::printf("%-58s %10d %10.2f  (%lld entries in the week, %lld characters)\n", "Markdown of the week", count,
                    copy, static_cast<long long>(window.state().week().size()),
                    static_cast<long long>(markdown.size()));
    }
    // Finishes with the ideas and projects measurements, whose result becomes the exit status.
    return ideasAndProjects();
}
