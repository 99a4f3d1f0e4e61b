/*
 * Drives the floating capture card through a CaptureRig with fake dictation: it types keys, picks
 * menu items and presses Enter, Tab or Escape, then checks the journal store, the settings file
 * and the card's widgets. Before each test, init builds a fresh rig with one project, Garden with
 * alias gd, shows a second window that takes focus back when the panel closes, and opens the
 * panel. cleanup then drops the rig. The run helper turns short "verb:argument" strings into user
 * actions, so data rows can list whole sequences. The store's clock reads m_now, so the dates of
 * saved entries follow each row's chosen moment.
 */
#include "capture/capturecoordinator.h"
#include "capture/captureeditor.h"
#include "capture/capturepanel.h"
#include "capture/floatingcapture.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "journal/threadschedule.h"
#include "journal/uuidtext.h"
#include "platform/fileio.h"
#include "platform/settings.h"
#include "ui/plainlabel.h"
#include "ui/projectsuggestions.h"

#include "capturerig.h"
#include "journal/storefixture.h"
#include "testsupport/tempfolder.h"
#include "ui/symbolwidgets.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Lets Kind values sit in QTest data columns and be read back with QFETCH, which hold them as
// QVariant.
Q_DECLARE_METATYPE(kesu::Kind)

using namespace kesu;

namespace {

// Monday 4 May 2026 … Sunday 10 May 2026, in UTC as the tests run.
QDateTime at(int day, int hour = 15)
{
    // Day 6 is therefore a Wednesday and day 8 a Friday. Rows pass hour 0 for the midnight stamp a
    // continuation gets, e.g. at(11, 0) for the Monday after Friday 8 May.
    return QDateTime(QDate(2026, 5, day), QTime(hour, 0), QTimeZone::utc());
}

// Returns the first action whose text equals title exactly, or nullptr when none does. Callers
// that chain ->trigger() without checking expect the item to exist.
QAction *menuItem(CaptureMenuButton *menu, const QString &title)
{
    // Menus list what is current as they open.
    Q_EMIT menu->menu()->aboutToShow();
    for (QAction *item : menu->menu()->actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

} // namespace

// QTest runs each private slot as a test case, with init before it and cleanup after it. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestFloatingCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void capturesAsTyped_data();
    void capturesAsTyped();
    void typeFollowsFlagsAndMenu_data();
    void typeFollowsFlagsAndMenu();
    void continuationIsDated_data();
    void continuationIsDated();
    void failedSaveKeepsEverything();
    void aCrashLeavesTheThoughtInOnePlace_data();
    void aCrashLeavesTheThoughtInOnePlace();
    void choicesSurviveClosingAndReopening();
    void draftAndLookSurviveARestart();
    void typingAndMovingReachTheFileOnHide();
    void dictationLocksEditingAndChoosing_data();
    void dictationLocksEditingAndChoosing();
    void dictatedTextJoinsTheDraftAndIsSaved();
    void controlsFollowTheSize_data();
    void controlsFollowTheSize();
    void glassLook_data();
    void glassLook();

private:
    void open();
    // Steps, each "verb:argument": type, enter, tab, backspace, kind (menu
    // item), project (menu item), close, open.
    void run(const QStringList &steps);
    // qobject_cast gives null if the panel's root view is not a FloatingCapture, so every check
    // through view() needs the rig already built.
    FloatingCapture *view() const
    {
        return qobject_cast<FloatingCapture *>(m_rig->capture->panel()->hostingView()->rootView());
    }
    // Key events from run() go to this widget, so typed text passes through the editor's own
    // handling, including flag parsing.
    QWidget *textView() const { return view()->editor()->textView(); }
    QString id(const QString &projectName) const;

    // Rebuilt in init for every test, so no store, settings or card state carries over from one
    // test to the next.
    std::unique_ptr<CaptureRig> m_rig;
    // Read at save time by the clock lambda installed in open(). Assigning it before Enter changes
    // the date a plain entry gets.
    QDateTime m_now = at(6); // a Wednesday
    // The window the focus goes back to when the panel closes, as another
    // application's would.
    QWidget m_elsewhere;
};

// The test object is built once for all tests, so m_now must be reset here after a row has moved
// it. Garden (order 0, symbol leaf, alias gd) is added before make() and the first open(), so the
// card starts with it known.
void TestFloatingCapture::init()
{
    // With the fake backend, tests grant authorization and deliver recognized text by hand.
    m_rig = std::make_unique<CaptureRig>(CaptureRig::Dictation::fake);
    m_rig->store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
    m_now = at(6);
    m_elsewhere.show();
    m_rig->make();
    open();
}

// Releases the rig after each test, and with it the store, settings and capture objects held in
// its unique_ptrs.
void TestFloatingCapture::cleanup()
{
    m_rig.reset();
}

// Shows the panel, then waits until it is the active window, opened has fired once and the text
// view has focus. Each open installs a clock that reads m_now through this on every call, so a
// later change to m_now still reaches the save.
void TestFloatingCapture::open()
{
    // The spy must exist before show(), or an emission made during show would be missed.
    QSignalSpy opened(m_rig->capture.get(), &CaptureCoordinator::opened);
    m_rig->capture->show();
    QVERIFY(QTest::qWaitForWindowActive(m_rig->capture->panel()));
    // QTRY allows opened to arrive after a few event-loop turns rather than during show().
    QTRY_COMPARE(opened.count(), 1);
    m_rig->store->setClock([this] { return dateStampFrom(m_now); });
    QTRY_VERIFY(textView()->hasFocus());
    QVERIFY(view()->focused());
}

// Looks a project up by exact name and returns its id as text, or an empty string if none matches.
// Rows use "" for Unsorted, so the checks expect an unsorted entry's project id text to be empty
// as well.
QString TestFloatingCapture::id(const QString &projectName) const
{
    for (const Project &p : m_rig->store->projects()) {
        if (p.name == projectName)
            return uuidText(p.id);
    }
    return {};
}

// Each step is split at its first colon: the verb is the part before it and the argument is
// everything after it, colons included. So "type:a:b" types "a:b". Every verb acts on the live
// card found through view().
void TestFloatingCapture::run(const QStringList &steps)
{
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (verb == QLatin1String("type")) {
            QTest::keyClicks(textView(), argument);
        } else if (verb == QLatin1String("enter")) {
            QTest::keyClick(textView(), Qt::Key_Return);
        } else if (verb == QLatin1String("tab")) {
            QTest::keyClick(textView(), Qt::Key_Tab);
        } else if (verb == QLatin1String("backspace")) {
            // The argument is a count of presses. toInt yields 0 for a missing or non-numeric
            // argument, so such a step presses nothing.
            for (int i = 0; i < argument.toInt(); ++i)
                QTest::keyClick(textView(), Qt::Key_Backspace);
        } else if (verb == QLatin1String("kind")) {
            // The argument is the menu item's exact text, such as "Plan" or "Continue from here".
            QAction *item = menuItem(view()->typeMenu(), argument);
            QVERIFY2(item, qPrintable(step));
            item->trigger();
        } else if (verb == QLatin1String("project")) {
            QAction *item = menuItem(view()->projectMenu(), argument);
            QVERIFY2(item, qPrintable(step));
            item->trigger();
        } else if (verb == QLatin1String("close")) {
            // Escape must hide the panel at once. Then m_elsewhere is made active, so the next
            // open starts from another window having focus, as a real reopening would.
            QTest::keyClick(textView(), Qt::Key_Escape);
            QVERIFY(!m_rig->capture->panel()->isVisible());
            m_elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&m_elsewhere));
        } else if (verb == QLatin1String("open")) {
            open();
        } else {
            // A misspelt verb fails the test instead of being silently ignored.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// Read from the rows: the shortcut gd picks Garden, and a flag sets the kind and is removed
// together with the shortcut, so "gd -i plant roses" saves "plant roses" as an idea. Without a
// flag the shortcut stays in the text. Two flags leave a note with the text unchanged. When a
// second project shares gd, Enter refuses with the ambiguity message until Tab picks a match, and
// a second Tab moves to the next one.
void TestFloatingCapture::capturesAsTyped_data()
{
    QTest::addColumn<QStringList>("more");  // projects besides Garden (shortcut gd), "Name:shortcut"
    QTest::addColumn<QStringList>("steps"); // up to the last Enter
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("message"); // the routing message left on screen

    // Shared by the row where Enter is refused and the row where Tab has chosen but nothing is
    // saved yet.
    const QString ambiguous = QStringLiteral("Several projects match. Press Tab to choose, then Enter.");
    const QStringList greenhouse{QStringLiteral("Greenhouse:gd")};
    QTest::newRow("shortcut and flag") << QStringList() << QStringList{"type:gd -i plant roses", "enter"} << true
                                       << "plant roses" << Kind::idea << "Garden"
                                       << "";
    QTest::newRow("shortcut without a flag keeps its words")
        << QStringList() << QStringList{"type:gd plant roses", "enter"} << true << "gd plant roses" << Kind::note
        << "Garden"
        << "";
    QTest::newRow("two flags count as none")
        << QStringList() << QStringList{"type:-i -e plan", "enter"} << true << "-i -e plan" << Kind::note << ""
        << "";
    QTest::newRow("shortcut and flag alone")
        << QStringList() << QStringList{"type:gd -i", "enter"} << true << "gd" << Kind::idea << "Garden"
        << "";
    QTest::newRow("a lone flag saves nothing")
        << QStringList() << QStringList{"type:-i", "enter"} << false << "" << Kind::note << ""
        << "";
    QTest::newRow("an empty draft saves nothing")
        << QStringList() << QStringList{"enter"} << false << "" << Kind::note << ""
        << "";
    QTest::newRow("two projects share the shortcut")
        << greenhouse << QStringList{"type:gd plant roses", "enter"} << false << "" << Kind::note << "" << ambiguous;
    QTest::newRow("Tab resolves it") << greenhouse << QStringList{"type:gd plant roses", "enter", "tab", "enter"}
                                     << true << "gd plant roses" << Kind::note << "Garden"
                                     << "";
    QTest::newRow("Tab again takes the next")
        << greenhouse << QStringList{"type:gd -p plant roses", "tab", "tab", "enter"} << true << "plant roses"
        << Kind::task << "Greenhouse"
        << "";
    QTest::newRow("Unsorted picked by hand")
        << greenhouse << QStringList{"type:gd plant roses", "enter", "project:Unsorted", "enter"} << true
        << "gd plant roses" << Kind::note << ""
        << "";
    QTest::newRow("a project picked in the menu")
        << greenhouse << QStringList{"project:Greenhouse", "type:gd -e compost", "enter"} << true << "compost"
        << Kind::experiment << "Greenhouse"
        << "";
    QTest::newRow("one name match among alias matches")
        << greenhouse << QStringList{"type:gd greenhouse roses", "enter"} << true << "gd greenhouse roses" << Kind::note
        << "Greenhouse"
        << "";
    QTest::newRow("the choice stays on screen until the save")
        << greenhouse << QStringList{"type:gd plant roses", "enter", "tab"} << false << "" << Kind::note << ""
        << ambiguous;
}

void TestFloatingCapture::capturesAsTyped()
{
    QFETCH(QStringList, more);
    QFETCH(QStringList, steps);
    QFETCH(bool, saved);
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, project);
    QFETCH(QString, message);

    // Each "Name:shortcut" entry is split at the colon into a project name and its one alias,
    // added with order 1 and symbol book after Garden's 0.
    for (const QString &p : more)
        m_rig->store->addProject(p.section(QLatin1Char(':'), 0, 0), 1, QStringLiteral("book"),
                            {p.section(QLatin1Char(':'), 1)});
    // Joins every typed argument in order, e.g. {"type:gd plant roses", "enter", "tab"} gives "gd
    // plant roses". Refused rows expect exactly this draft, since their Enter, Tab and menu steps
    // leave the text alone.
    const QString draftBefore = steps.filter(QStringLiteral("type:")).join(QString()).remove(QStringLiteral("type:"));
    run(steps);

    FloatingCapture *card = view();
    QCOMPARE(card->routingError().value_or(QString()), message);
    QCOMPARE(card->routingErrorLabel()->isVisible(), !message.isEmpty());
    // A refused save keeps the panel open and the draft as typed. Save stays enabled whenever the
    // draft has non-blank text, so it is enabled for "-i" and disabled for the empty row.
    if (!saved) {
        QVERIFY(m_rig->store->entries().isEmpty());
        QVERIFY(m_rig->capture->panel()->isVisible());
        QCOMPARE(card->draft(), draftBefore);
        QCOMPARE(card->saveButton()->isEnabled(), !draftBefore.trimmed().isEmpty());
        QVERIFY(card->storeErrorLabel()->isHidden()); // a refusal has no message
        return;
    }
    QCOMPARE(m_rig->store->entries().size(), 1);
    const Entry entry = m_rig->store->entries().first();
    QCOMPARE(entry.text, text);
    QCOMPARE(entry.kind, kind);
    // Compared as text so the Unsorted rows can expect the empty string that id("") returns.
    QCOMPARE(uuidText(entry.projectID), id(project));
    // Entries that are not continuations take the clock's stamp, here Wednesday 6 May at 15:00
    // UTC.
    QCOMPARE(entry.date, dateStampFrom(m_now));
    // Saved: the panel closes and starts afresh.
    QVERIFY(!m_rig->capture->panel()->isVisible());
    QVERIFY(card->draft().isEmpty());
    QCOMPARE(card->kind(), Kind::note);
    QVERIFY(!card->manuallySelectedProject());
    QVERIFY(card->project().isEmpty());
    QVERIFY(!card->routingError());
    // After a save the stored draft is present but empty, rather than missing.
    QCOMPARE(m_rig->settings->text(QStringLiteral("captureDraft")), std::optional<QString>(QString()));
}

// The type menu tracks the draft's flag as it is typed. Adding -i shows Idea, and deleting it
// falls back to Thought. A menu pick strips the flag from the text and holds until a new flag is
// typed, and that flag then takes over. Continue from here is shortened to Continue in the title
// but kept in full in the accessible name.
void TestFloatingCapture::typeFollowsFlagsAndMenu_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("typeLabel"); // what the type menu shows
    QTest::addColumn<QString>("typeName");  // its accessibility label
    QTest::addColumn<QString>("projectLabel");

    QTest::newRow("nothing typed") << QStringList() << ""
                                   << "Thought"
                                   << "Type: Thought"
                                   << "Unsorted";
    QTest::newRow("a flag sets the type") << QStringList{"type:plant roses -i"} << "plant roses -i"
                                          << "Idea"
                                          << "Type: Idea"
                                          << "Unsorted";
    QTest::newRow("deleting the flag sets it back")
        << QStringList{"type:plant roses -i", "backspace:3"} << "plant roses"
        << "Thought"
        << "Type: Thought"
        << "Unsorted";
    // The pick removes " -i" with its leading space, so typing " soon" afterwards gives "plant
    // roses soon".
    QTest::newRow("a menu pick removes the flag and stays")
        << QStringList{"type:plant roses -i", "kind:Plan", "type: soon"} << "plant roses soon"
        << "Plan"
        << "Type: Plan"
        << "Unsorted";
    QTest::newRow("a new flag wins over the pick") << QStringList{"kind:Experiment", "type:water -d"} << "water -d"
                                                   << "Done"
                                                   << "Type: Done"
                                                   << "Unsorted";
    QTest::newRow("a flag typed after a pick takes over, and deleted leaves Thought")
        << QStringList{"kind:Plan", "type:x -i", "backspace:3"} << "x"
        << "Thought"
        << "Type: Thought"
        << "Unsorted";
    QTest::newRow("continue is short") << QStringList{"kind:Continue from here"} << ""
                                       << "Continue"
                                       << "Type: Continue from here"
                                       << "Unsorted";
    QTest::newRow("the shortcut names the project") << QStringList{"type:gd roses"} << "gd roses"
                                                    << "Thought"
                                                    << "Type: Thought"
                                                    << "Garden";
}

// Also checks three display rules: the placeholder shows only while the draft is empty, the type
// menu is drawn active for every type other than Thought, and the project menu shows folder for
// Unsorted and leaf, Garden's symbol, otherwise.
void TestFloatingCapture::typeFollowsFlagsAndMenu()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, draft);
    QFETCH(QString, typeLabel);
    QFETCH(QString, typeName);
    QFETCH(QString, projectLabel);

    run(steps);
    FloatingCapture *card = view();
    QCOMPARE(card->draft(), draft);
    QCOMPARE(card->editor()->text(), draft);
    QCOMPARE(card->placeholder()->isVisible(), draft.isEmpty());
    QCOMPARE(card->typeMenu()->title(), typeLabel);
    QCOMPARE(card->typeMenu()->accessibleName(), typeName);
    QCOMPARE(card->typeMenu()->isActive(), typeLabel != QLatin1String("Thought"));
    QCOMPARE(card->projectMenu()->title(), projectLabel);
    QCOMPARE(card->projectMenu()->accessibleName(), QStringLiteral("Project: ") + projectLabel);
    QCOMPARE(card->projectMenu()->symbolName(),
             projectLabel == QLatin1String("Unsorted") ? QStringLiteral("folder") : QStringLiteral("leaf"));
}

// The -c and -n flags and the Continue from here item each make a resume entry dated at midnight
// UTC on ThreadSchedule's next day. Friday 8 May gives Monday 11 when weekends are skipped and
// Saturday 9 when they count. Sunday 10 gives Monday 11, and Wednesday 6 gives Thursday 7. A date
// picked in the picker, 20 May, replaces the computed one, but only while the entry is still a
// resume.
void TestFloatingCapture::continuationIsDated_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("includeWeekends");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QDate>("picked"); // invalid: none
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QDateTime>("date");

    const QDate none;
    QTest::newRow("Friday, next weekday")
        << at(8) << false << QStringList{"type:fix the fence -c"} << none << Kind::resume << at(11, 0);
    QTest::newRow("Friday, weekends count")
        << at(8) << true << QStringList{"type:fix the fence -n"} << none << Kind::resume << at(9, 0);
    QTest::newRow("Sunday") << at(10) << false << QStringList{"type:-c fix"} << none << Kind::resume << at(11, 0);
    QTest::newRow("from the menu") << at(6) << false << QStringList{"kind:Continue from here", "type:fix"} << none
                                   << Kind::resume << at(7, 0);
    QTest::newRow("picked day") << at(6) << false << QStringList{"type:fix -c"} << QDate(2026, 5, 20) << Kind::resume
                                << at(20, 0);
    QTest::newRow("picked day ignored by other types")
        << at(6) << false << QStringList{"type:fix -c", "backspace:2", "type:-i"} << QDate(2026, 5, 20) << Kind::idea
        << at(6);
}

// Steps run one at a time, so the picker can be checked against ThreadSchedule::nextDate the
// moment the kind first becomes resume, and the row's date picked there. The !continueDate() guard
// limits this to a single pick.
void TestFloatingCapture::continuationIsDated()
{
    QFETCH(QDateTime, now);
    QFETCH(bool, includeWeekends);
    QFETCH(QStringList, steps);
    QFETCH(QDate, picked);
    QFETCH(Kind, kind);
    QFETCH(QDateTime, date);

    // Both the clock and the weekend setting are set before any step, so the picker's first date
    // and the saved date use them.
    m_now = now;
    m_rig->settings->setFlag(QStringLiteral("threadIncludeWeekends"), includeWeekends);
    FloatingCapture *card = view();
    for (const QString &step : steps) {
        run({step});
        // The picker shows the day the entry would get, and a pick is made there.
        if (card->effectiveKind() == Kind::resume && picked.isValid() && !card->continueDate()) {
            QVERIFY(card->continueRow()->isVisible());
            QCOMPARE(card->continueOn()->date(), ThreadSchedule::nextDate(now, includeWeekends).date());
            card->continueOn()->setDate(picked);
            QCOMPARE(card->continueDate(), std::optional(picked));
        }
    }
    // The picker row is visible only while the kind is resume, so it is hidden in the last row,
    // where -i replaced -c.
    QCOMPARE(card->continueRow()->isVisible(), kind == Kind::resume);
    run({QStringLiteral("enter")});
    QCOMPARE(m_rig->store->entries().size(), 1);
    QCOMPARE(m_rig->store->entries().first().kind, kind);
    // The stored stamp is converted back to a UTC QDateTime to compare it with the row's expected
    // date.
    QCOMPARE(dateTimeFrom(m_rig->store->entries().first().date, QTimeZone::utc()), date);
    // A save clears the picked date along with the rest of the draft.
    QVERIFY(!card->continueDate());
}

// The WriteBlocker lives only inside the braces and stops the journal file from being written.
// While it exists, Enter must save nothing and keep the panel open, with draft, kind and Garden
// unchanged and the store's error shown.
void TestFloatingCapture::failedSaveKeepsEverything()
{
    run({QStringLiteral("type:gd -i plant roses")});
    FloatingCapture *card = view();
    {
        WriteBlocker blocker(m_rig->store->url());
        run({QStringLiteral("enter")});
        QVERIFY(m_rig->store->entries().isEmpty());
        QVERIFY(m_rig->capture->panel()->isVisible());
        QCOMPARE(card->draft(), QStringLiteral("gd -i plant roses"));
        QCOMPARE(card->kind(), Kind::idea);
        QCOMPARE(card->projectMenu()->title(), QStringLiteral("Garden"));
        QVERIFY(card->storeErrorLabel()->isVisible());
        QVERIFY(card->storeErrorLabel()->text().startsWith(savePrefix));
        // The label shows the store's own error text word for word.
        QCOMPARE(card->storeErrorLabel()->text(), *m_rig->store->error());
    }
    // Once the journal can be written again, the same Enter saves and the error goes.
    run({QStringLiteral("enter")});
    QCOMPARE(m_rig->store->entries().size(), 1);
    QVERIFY(card->storeErrorLabel()->isHidden());
}

// The second row repeats the capture with the journal blocked, so every snapshot must still hold
// the draft.
void TestFloatingCapture::aCrashLeavesTheThoughtInOnePlace_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("saved") << true;
    QTest::newRow("journal cannot be written") << false;
}

// Whenever the program dies while a thought is saved (before any of the
// writes, before each file lands, between them, after them), the next start
// has the thought once: in the journal, or as the draft.
void TestFloatingCapture::aCrashLeavesTheThoughtInOnePlace()
{
    QFETCH(bool, writable);
    const QString typed = QStringLiteral("gd -i plant roses");
    run({QStringLiteral("type:") + typed});
    // On disk already, as after any pause in typing.
    m_rig->settings->flush();

    // What a crash at each moment would leave on disk.
    struct Moment
    {
        QString when;
        QByteArray settings;
        QByteArray journal;
    };
    // Each Moment keeps the bytes of both files at one point of the save. Replaying a Moment into
    // a new rig acts out a crash at that point.
    QList<Moment> moments;
    const auto keep = [&](const QString &when) {
        moments.append({when, testsupport::readAll(m_rig->settings->filePath()),
                        testsupport::readAll(m_rig->store->url())});
    };
    // The hooks take snapshots from inside the file-writing path, and entriesChanged adds one once
    // the store reports the new entry.
    setAtomicWriteHook([&] { keep(QStringLiteral("before a write")); });
    setLandingHook([&] { keep(QStringLiteral("before a file lands")); });
    // The hooks and lambdas capture local variables by reference, so the guard removes the hooks
    // even if a failed check returns early.
    const auto unhook = qScopeGuard([] {
        setAtomicWriteHook({});
        setLandingHook({});
    });
    // The connection is kept so it can be cut before the final snapshot, after which the lambda's
    // references would outlive their scope.
    const QMetaObject::Connection written =
        connect(m_rig->store.get(), &Store::entriesChanged, this, [&] { keep(QStringLiteral("journal written")); });
    {
        // The optional creates the blocker only for the unwritable row and destroys it at the
        // closing brace.
        std::optional<WriteBlocker> blocked;
        if (!writable)
            blocked.emplace(m_rig->store->url());
        run({QStringLiteral("enter")});
        // The panel stays open only when the save failed.
        QCOMPARE(m_rig->capture->panel()->isVisible(), !writable);
    }
    disconnect(written);
    setAtomicWriteHook({});
    setLandingHook({});
    keep(QStringLiteral("afterwards"));
    QCOMPARE(m_rig->store->entries().size(), writable ? 1 : 0);

    // For each snapshot, the fresh rig's own store and settings are dropped first, so the
    // snapshot's files are in place when a new Store and Settings open the folder before make().
    for (const Moment &moment : std::as_const(moments)) {
        CaptureRig next;
        next.settings.reset();
        next.store.reset();
        QVERIFY(testsupport::writeAll(next.dir.path() + QStringLiteral("/settings.json"), moment.settings));
        // An empty journal snapshot is not written, so that replay starts with no journal file.
        if (!moment.journal.isEmpty())
            QVERIFY(testsupport::writeAll(next.dir.path() + QStringLiteral("/entries.json"), moment.journal));
        next.store = std::make_unique<Store>(next.dir.path());
        next.settings = std::make_unique<Settings>(next.dir.path() + QStringLiteral("/settings.json"));
        next.make();
        const auto entries = next.store->entries();
        // The saved text is "plant roses", since the shortcut and flag are stripped from the
        // entry.
        const qsizetype inJournal = std::count_if(entries.begin(), entries.end(), [](const Entry &entry) {
            return entry.text == QStringLiteral("plant roses");
        });
        const QString draft = next.settings->text(SettingKeys::captureDraft);
        // The thought must be in exactly one place. An entry plus a leftover draft fails, and so
        // does having neither.
        QVERIFY2(inJournal + (draft.isEmpty() ? 0 : 1) == 1,
                 qPrintable(QStringLiteral("%1: %2 in the journal, draft “%3”").arg(moment.when).arg(inJournal).arg(draft)));
        // A leftover draft must be the full typed text, shortcut and flag included.
        QVERIFY(draft.isEmpty() || draft == typed);
    }
}

// Greenhouse shares gd with Garden. The draft has no shortcut, so the project comes only from the
// menu pick, which must survive both ways of closing.
void TestFloatingCapture::choicesSurviveClosingAndReopening()
{
    m_rig->store->addProject(QStringLiteral("Greenhouse"), 1, QStringLiteral("book"), {QStringLiteral("gd")});
    FloatingCapture *card = view();
    run({QStringLiteral("type:fix the fence"), QStringLiteral("kind:Continue from here"),
         QStringLiteral("project:Greenhouse")});
    // Sets the picker directly to 22 May instead of the computed next day.
    card->continueOn()->setDate(QDate(2026, 5, 22));
    QTest::mouseClick(card->glassButton(), Qt::LeftButton);
    QVERIFY(card->glass());

    // Escape and the close button both close and keep everything.
    run({QStringLiteral("close"), QStringLiteral("open")});
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    QVERIFY(!m_rig->capture->panel()->isVisible());
    m_elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_elsewhere));
    run({QStringLiteral("open")});
    // The same card object comes back, so all this state lives in the widget and settings, not in
    // a rebuilt view.
    QCOMPARE(view(), card); // built once
    QCOMPARE(card->draft(), QStringLiteral("fix the fence"));
    QCOMPARE(card->editor()->text(), QStringLiteral("fix the fence"));
    QCOMPARE(card->kind(), Kind::resume);
    QCOMPARE(card->continueDate(), std::optional(QDate(2026, 5, 22)));
    QCOMPARE(card->project(), id(QStringLiteral("Greenhouse")));
    QVERIFY(card->manuallySelectedProject());
    QVERIFY(card->glass());

    // With an empty draft, the next opening forgets the project but not the type.
    run({QStringLiteral("backspace:13"), QStringLiteral("close"), QStringLiteral("open")});
    QVERIFY(!card->manuallySelectedProject());
    QCOMPARE(card->projectMenu()->title(), QStringLiteral("Unsorted"));
    QCOMPARE(card->kind(), Kind::resume);
    // The picked date survives along with the type.
    QVERIFY(card->continueDate());

    // A save resets all but the look.
    run({QStringLiteral("type:plane the door"), QStringLiteral("enter")});
    QCOMPARE(m_rig->store->entries().size(), 1);
    // The entry gets 22 May, the date picked before the draft was cleared and the panel reopened.
    QCOMPARE(dateTimeFrom(m_rig->store->entries().first().date, QTimeZone::utc()), at(22, 0));
    QCOMPARE(card->kind(), Kind::note);
    QVERIFY(!card->continueDate());
    QVERIFY(card->glass());
}

// Acts out a restart by destroying the coordinator and reopening Settings from the same file while
// the store stays. make() and open() then build a new card.
void TestFloatingCapture::draftAndLookSurviveARestart()
{
    run({QStringLiteral("type:gd plant"), QStringLiteral("kind:Idea"), QStringLiteral("project:Unsorted")});
    view()->setGlass(true);
    const QString path = m_rig->settings->filePath();

    m_rig->capture.reset();
    m_rig->settings = std::make_unique<Settings>(path);
    m_rig->make();
    open();
    FloatingCapture *card = view();
    QCOMPARE(card->draft(), QStringLiteral("gd plant"));
    QCOMPARE(card->editor()->text(), QStringLiteral("gd plant"));
    QVERIFY(card->manuallySelectedProject()); // Unsorted, by hand, whatever the draft says
    QCOMPARE(card->projectMenu()->title(), QStringLiteral("Unsorted"));
    QVERIFY(card->glass());
    QCOMPARE(card->kind(), Kind::note); // the type lives only as long as the view
}

// Reads a key straight from the JSON file, or Undefined if the file cannot be opened. This
// bypasses whatever Settings holds in memory.
void TestFloatingCapture::typingAndMovingReachTheFileOnHide()
{
    const auto onDisk = [this](const QString &key) {
        QFile file(m_rig->settings->filePath());
        if (!file.open(QIODevice::ReadOnly))
            return QJsonValue(QJsonValue::Undefined);
        return QJsonDocument::fromJson(file.readAll()).object().value(key);
    };
    // Key by key and move by move, the file is not rewritten each time.
    run({QStringLiteral("type:gd plant")});
    CapturePanel *panel = m_rig->capture->panel();
    // Two moves of 15 by 10 pixels each. Neither should reach the file yet.
    panel->move(panel->pos() + QPoint(15, 10));
    panel->move(panel->pos() + QPoint(15, 10));
    // The typed draft and the new position are held in memory for a later write.
    QVERIFY(m_rig->settings->pending());
    QVERIFY(onDisk(QStringLiteral("captureDraft")) != QJsonValue(QStringLiteral("gd plant")));

    // Hiding writes at once what waited.
    m_rig->capture->dismiss();
    // Hiding leaves nothing waiting, and the file now holds the draft and the panel's frame
    // origin.
    QVERIFY(!m_rig->settings->pending());
    QCOMPARE(onDisk(QStringLiteral("captureDraft")), QJsonValue(QStringLiteral("gd plant")));
    QCOMPARE(onDisk(QStringLiteral("captureX")), QJsonValue(panel->frameOrigin().x()));
    QCOMPARE(onDisk(QStringLiteral("captureY")), QJsonValue(panel->frameOrigin().y()));
}

// Preparing means authorization was asked for but not answered yet, and recording means it was
// granted.
void TestFloatingCapture::dictationLocksEditingAndChoosing_data()
{
    QTest::addColumn<bool>("recording"); // else still preparing
    QTest::newRow("preparing") << false;
    QTest::newRow("recording") << true;
}

void TestFloatingCapture::dictationLocksEditingAndChoosing()
{
    QFETCH(bool, recording);
    m_rig->store->addProject(QStringLiteral("Greenhouse"), 1, QStringLiteral("book"), {QStringLiteral("gd")});
    run({QStringLiteral("type:gd roses -i")});
    FloatingCapture *card = view();
    // gd matches both Garden and Greenhouse here, so Tab has a choice to offer before dictation
    // starts.
    QVERIFY(card->suggestions()->acceptsTab());

    // Held answers keep start() in preparing until answer() is called. The recording row grants
    // authorization at that point.
    m_rig->dictation->speech->holdAnswers = true;
    m_rig->voice->start(QStringLiteral("en-US"), QUuid::createUuid());
    if (recording)
        m_rig->dictation->speech->answer(SpeechAuthorization::grant());
    QTRY_COMPARE(m_rig->voice->isRecording(), recording);
    QCOMPARE(m_rig->voice->isPreparing(), !recording);

    QVERIFY(!card->editor()->isEditingEnabled());
    QVERIFY(!card->saveButton()->isEnabled());
    QVERIFY(!card->projectMenu()->isEnabled());
    QVERIFY(!card->typeMenu()->isEnabled());
    QVERIFY(!card->suggestions()->acceptsTab());
    // A menu left open, Tab, Enter and typing: nothing changes or saves.
    menuItem(card->typeMenu(), QStringLiteral("Plan"))->trigger();
    menuItem(card->projectMenu(), QStringLiteral("Greenhouse"))->trigger();
    run({QStringLiteral("tab"), QStringLiteral("enter"), QStringLiteral("type:x")});
    QCOMPARE(card->draft(), QStringLiteral("gd roses -i"));
    QCOMPARE(card->effectiveKind(), Kind::idea);
    QVERIFY(!card->manuallySelectedProject());
    QVERIFY(m_rig->store->entries().isEmpty());
    QVERIFY(!card->routingError());

    // Dictation writes the draft meanwhile; the type follows it.
    card->setDraft(QStringLiteral("gd roses -e"));
    QCOMPARE(card->typeMenu()->title(), QStringLiteral("Experiment"));

    m_rig->voice->stop();
    QVERIFY(card->editor()->isEditingEnabled());
    QVERIFY(card->saveButton()->isEnabled());
    QVERIFY(card->projectMenu()->isEnabled());
    QVERIFY(card->typeMenu()->isEnabled());
    QVERIFY(card->suggestions()->acceptsTab());
    // Once stopped, Tab picks a match and Enter saves the experiment that the changed flag named.
    run({QStringLiteral("tab"), QStringLiteral("enter")});
    QCOMPARE(m_rig->store->entries().size(), 1);
    QCOMPARE(m_rig->store->entries().first().kind, Kind::experiment);
}

// Width 520 is the switch. At 519 the type menu sits below the project menu and Save below both.
// At 520 they share a row with Save to the right. Each size also fixes the editor's height, e.g.
// 76 at the smallest size and 100 at the default.
void TestFloatingCapture::controlsFollowTheSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<int>("editorHeight");
    QTest::newRow("smallest") << QSize(460, 400) << true << 76;
    QTest::newRow("519 wide") << QSize(519, 520) << true << 120;
    QTest::newRow("520 wide") << QSize(520, 520) << false << 220;
    QTest::newRow("default") << QSize(570, 400) << false << 100;
    QTest::newRow("large") << QSize(1100, 1000) << false << 700;
}

void TestFloatingCapture::controlsFollowTheSize()
{
    QFETCH(QSize, size);
    QFETCH(bool, stacked);
    QFETCH(int, editorHeight);
    FloatingCapture *card = view();
    // The card is expected to take exactly the panel's size.
    m_rig->capture->panel()->resize(size);
    QCOMPARE(card->size(), size);
    // QTRY because the layout may settle only after pending resize events are handled.
    QTRY_COMPARE(card->editor()->height(), editorHeight);
    QTRY_COMPARE(card->typeMenu()->y() > card->projectMenu()->y(), stacked);
    QCOMPARE(card->saveButton()->geometry().top() > card->typeMenu()->geometry().bottom(), stacked);
    QCOMPARE(card->saveButton()->x() > card->typeMenu()->x(), !stacked);
    // Stacked, the menus take the whole width and Save keeps its own.
    QCOMPARE(card->projectMenu()->width() == card->controls()->width(), stacked);
    // This holds in both layouts: Save never takes half the controls' width.
    QVERIFY(card->saveButton()->width() < card->controls()->width() / 2);
}

// cardLook combines glass with the reduce-transparency preference. Glass alone gives a frosted
// gradient card with fill alpha 0.45 and a white stroke at 0.65. With reduce set, the 0.65 stroke
// stays but frosting goes and the fill returns to the default 0.97.
void TestFloatingCapture::glassLook_data()
{
    QTest::addColumn<bool>("glass");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<bool>("frosted");
    QTest::addColumn<double>("fillOpacity");
    QTest::addColumn<double>("strokeOpacity");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("accessible");
    QTest::newRow("default") << false << false << false << 0.97 << 0.1 << "circle"
                             << "Switch to translucent glass"
                             << "Use glass appearance";
    QTest::newRow("glass") << true << false << true << 0.45 << 0.65 << "circle.lefthalf.filled"
                           << "Glass on · click for default"
                           << "Use default appearance";
    QTest::newRow("glass, less transparency") << true << true << false << 0.97 << 0.65 << "circle.lefthalf.filled"
                                              << "Glass on · click for default"
                                              << "Use default appearance";
}

void TestFloatingCapture::glassLook()
{
    QFETCH(bool, glass);
    QFETCH(bool, reduce);
    QFETCH(bool, frosted);
    QFETCH(double, fillOpacity);
    QFETCH(double, strokeOpacity);
    QFETCH(QString, symbol);
    QFETCH(QString, tooltip);
    QFETCH(QString, accessible);

    // Computed statically from the two flags, without needing a card.
    const FloatingCapture::CardLook look = FloatingCapture::cardLook(glass, reduce);
    QCOMPARE(look.frosted, frosted);
    QCOMPARE(look.gradient, frosted);
    // Compared within 0.01 because alphaF is read back from the color's stored integer alpha.
    QVERIFY(qAbs(look.fill.alphaF() - fillOpacity) < 0.01);
    QCOMPARE(look.stroke.rgb(), QColor(Qt::white).rgb());
    QVERIFY(qAbs(look.stroke.alphaF() - strokeOpacity) < 0.01);

    FloatingCapture *card = view();
    // A fresh rig starts with glass off, so one click turns it on and stores captureGlass. The
    // default row clicks nothing.
    if (glass)
        QTest::mouseClick(card->glassButton(), Qt::LeftButton);
    QCOMPARE(m_rig->settings->flag(QStringLiteral("captureGlass"), false), glass);
    QCOMPARE(card->glassButton()->symbolName(), symbol);
    QCOMPARE(card->glassButton()->toolTip(), tooltip);
    QCOMPARE(card->glassButton()->accessibleName(), accessible);
}

void TestFloatingCapture::dictatedTextJoinsTheDraftAndIsSaved()
{
    m_rig->dictation->recognizers->locales.insert(QStringLiteral("fi-FI"), {});
    run({QStringLiteral("type:gd -i")});
    // Found by object name, since the card offers no accessor for it.
    auto *button = view()->findChild<QAbstractButton *>(QStringLiteral("dictationButton"));
    QVERIFY(button);
    button->click();
    QTRY_VERIFY(m_rig->voice->isRecording());
    // A partial result is joined to the typed "gd -i" with a space. The final result then replaces
    // that partial and ends recording.
    m_rig->dictation->lastTask().deliver(QStringLiteral("plant"), false);
    QTRY_COMPARE(view()->draft(), QStringLiteral("gd -i plant"));
    m_rig->dictation->lastTask().deliver(QStringLiteral("plant roses"), true);
    QTRY_COMPARE(view()->draft(), QStringLiteral("gd -i plant roses"));
    QTRY_VERIFY(!m_rig->voice->isRecording());

    QTest::keyClick(textView(), Qt::Key_Return);
    QTRY_VERIFY(!m_rig->capture->panel()->isVisible());
    const Entry &saved = m_rig->store->entries().constLast();
    QCOMPARE(saved.text, QStringLiteral("plant roses"));
    // The flag and shortcut typed before dictation still decide the kind and project, and the
    // dictated words become the text.
    QCOMPARE(saved.kind, Kind::idea);
    QCOMPARE(uuidText(saved.projectID), id(QStringLiteral("Garden")));
}

QTEST_MAIN(TestFloatingCapture)
#include "test_floatingcapture.moc"
