// The entry card: what it shows of an entry and what each of its actions
// changes, asks for or leaves alone.
#include "journal/storefixture.h"
#include "journal/uuidtext.h"
#include "testsupport/fakeurlopener.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "window/cards/entrycard.h"
#include "window/model/entryrules.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kesu;

namespace {

// Searches depth first in menu order and returns the first action whose text matches exactly, or
// null if none does. Names with an ampersand must therefore be given doubled, as in "R&&D".
QAction *findAction(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        // A submenu is searched right after its own item, before the items that follow it.
        if (action->menu()) {
            if (QAction *inner = findAction(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// The menu as text: items in order, a submenu as "Title: [a, b]", a disabled item in parentheses.
QStringList describe(QMenu *menu)
{
    QStringList items;
    for (QAction *action : menu->actions()) {
        QString text = action->isEnabled() ? action->text() : QLatin1Char('(') + action->text() + QLatin1Char(')');
        // Recursion nests a submenu's description inside its item's text, so nested menus compare
        // as one string list.
        if (action->menu())
            text += QStringLiteral(": [") + describe(action->menu()).join(QStringLiteral(", ")) + QLatin1Char(']');
        items << text;
    }
    return items;
}

// Owns a throwaway journal. dir is declared before store because store's initializer reads
// dir.path(), and members are built in declaration order.
struct Scratch
{
    QTemporaryDir dir;
    OpenStore store{dir.path()};

    // Adds an entry with the text, then sets its kind and any extra fields in one update. It
    // returns the stored copy, so the caller holds what the store kept, id included.
    Entry add(const QString &text, Kind kind, const std::function<void(Entry &)> &extra = {})
    {
        const QUuid id = store.addEntry(text);
        store.update(stored(id), [&](Entry &e) {
            e.kind = kind;
            if (extra)
                extra(e);
        });
        return stored(id);
    }
    // Searches the current entries one by one; an id that is not found gives a default-constructed
    // Entry.
    Entry stored(const QUuid &id) const
    {
        for (const Entry &e : store.entries()) {
            if (e.id == id)
                return e;
        }
        return {};
    }
};

} // namespace

class TestEntryCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A button as wide as it asks shows its whole label: the width it asks
    // for is never a fraction of a pixel short of the text.
    void buttonLabelFitsItsOwnSize()
    {
        const QFont caption = textFont(TextStyle::caption);
        for (const QString &label : {QStringLiteral("https://example.org/roses"), QStringLiteral("example.org"),
                                     QStringLiteral("Part of an idea’s journey"), QStringLiteral("file:///home/ann/b"),
                                     QStringLiteral("https://example.org/roses-and-fences"), QStringLiteral("iiiil")}) {
            CardButton button(QStringLiteral("link"), 13);
            button.setLabel(label, caption);
            // Takes the fixed amounts off the width the button asks for, one of them the 13 passed
            // to its constructor, which leaves the room for the label. elidedText returns the
            // label unchanged only when it fits that room.
            const int textRoom = button.sizeHint().width() - 2 - 13 - 5 - 2;
            QCOMPARE(QFontMetrics(caption).elidedText(label, Qt::ElideRight, textRoom), label);
        }
    }

    // The height a list reserves for a card not made yet is near the card's
    // own: exact for the fixed parts, close for wrapped text.
    void guessedHeightIsNearTheCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("journey");
        QTest::addColumn<QString>("link");
        QTest::addColumn<double>("slack");
        const QString prose = QStringLiteral("Plant the roses along the south fence where the morning sun reaches "
                                             "them first and the wind off the hill cannot, then water them at dusk "
                                             "so the leaves dry before the night comes down over the garden");
        const QString longName = QStringLiteral("A project with a name long enough to wrap on a narrow card");
        QTest::newRow("one word") << QStringLiteral("Roses") << QString() << false << false << QString() << 0.0;
        QTest::newRow("one word, dated, in a project")
            << QStringLiteral("Roses") << QStringLiteral("Garden") << true << false << QString() << 0.0;
        QTest::newRow("with journey and link") << QStringLiteral("Roses") << QString() << true << true
                                               << QStringLiteral("https://example.org/roses") << 0.0;
        QTest::newRow("prose") << prose << QString() << true << false << QString() << 0.2;
        QTest::newRow("paragraphs") << prose + QStringLiteral("\n\nThen rest.\n") + prose << QString() << true
                                    << false << QString() << 0.2;
        QTest::newRow("a word longer than a line")
            << QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherung roses")
            << QString() << false << false << QString() << 0.2;
        QTest::newRow("long project name") << QStringLiteral("Roses") << longName << true << false << QString() << 0.2;
    }

    void guessedHeightIsNearTheCard()
    {
        QFETCH(QString, text);
        QFETCH(QString, project);
        QFETCH(bool, date);
        QFETCH(bool, journey);
        QFETCH(QString, link);
        QFETCH(double, slack);
        Scratch j;
        // An empty name means the entry has no project; otherwise a project of that name is added
        // and the entry put in it.
        const std::optional<QUuid> projectID = project.isEmpty() ? std::nullopt : std::optional(j.store.addProject(project));
        const Entry entry = j.add(text, Kind::note, [&](Entry &e) {
            e.projectID = projectID;
            if (journey)
                e.parentID = QUuid::createUuid();
            if (!link.isEmpty())
                e.link = link;
        });
        EntryCard card(j.store, entry, date);
        // The shape is worked out from the entry alone, plus the project name's advance (0 for
        // none) and the date flag, with no card involved.
        const EntryCard::Shape shape =
            EntryCard::shapeOf(entry, project.isEmpty() ? 0 : EntryCard::projectAdvance(project), date);
        // Three widths check the guess at several line lengths, where wrapped text takes different
        // numbers of lines.
        for (const int width : {360, 640, 1000}) {
            const int real = card.heightForWidth(width);
            const int guessed = EntryCard::estimatedHeight(shape, width);
            // The allowed error is the larger of 2 pixels and slack times the real height. Rows
            // with slack 0 must land within 2 pixels; a 300-pixel card with slack 0.2 may be off
            // by up to 60.
            QVERIFY2(std::abs(guessed - real) <= std::max(2.0, slack * real),
                     qPrintable(QStringLiteral("%1 px guessed for %2 px at width %3").arg(guessed).arg(real).arg(width)));
        }
    }

    void iconTicksAnOpenTaskAndReopensIt()
    {
        Scratch j;
        const Entry task = j.add(QStringLiteral("Water the beds"), Kind::task);
        EntryCard card(j.store, task, false);
        QCOMPARE(card.iconButton()->symbolName(), QStringLiteral("circle"));
        QVERIFY(card.iconButton()->isEnabled());
        QVERIFY(!card.textLabel()->font().strikeOut());

        // The click writes completed to the store. The test then passes the stored entry to
        // setEntry before reading the icon, font and colour.
        QTest::mouseClick(card.iconButton(), Qt::LeftButton);
        QVERIFY(j.stored(task.id).completed);
        card.setEntry(j.stored(task.id));
        QCOMPARE(card.iconButton()->symbolName(), QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(card.iconButton()->accessibleName(), QStringLiteral("Mark “Water the beds” not done"));
        QVERIFY(card.textLabel()->font().strikeOut());
        // Done text is struck out and drawn at 0.55 alpha; reopening brings back full alpha and no
        // strike.
        QCOMPARE(card.textLabel()->palette().color(QPalette::WindowText).alphaF(), 0.55f);

        QTest::mouseClick(card.iconButton(), Qt::LeftButton);
        QVERIFY(!j.stored(task.id).completed);
        card.setEntry(j.stored(task.id));
        QCOMPARE(card.iconButton()->symbolName(), QStringLiteral("circle"));
        QVERIFY(!card.textLabel()->font().strikeOut());
        QCOMPARE(card.textLabel()->palette().color(QPalette::WindowText).alphaF(), 1.0f);
    }

    // None of these kinds is an open task, done or not; "completed done" checks that even a
    // finished done entry shows only its type icon.
    void otherKindsShowTheirIconInertly_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("completed");
        QTest::newRow("note") << Kind::note << false;
        QTest::newRow("idea") << Kind::idea << false;
        QTest::newRow("completed note") << Kind::note << true;
        QTest::newRow("completed done") << Kind::done << true;
        QTest::newRow("reflection") << Kind::reflection << false;
    }

    void otherKindsShowTheirIconInertly()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, completed);
        Scratch j;
        const Entry entry = j.add(QStringLiteral("A thought"), kind, [&](Entry &e) { e.completed = completed; });
        EntryCard card(j.store, entry, false);
        // A picture of the type, with no tick to press.
        QCOMPARE(card.typeIcon()->symbolName(), icon(kind));
        QVERIFY(!card.typeIcon()->isHidden());
        QVERIFY(card.iconButton()->isHidden());
        QCOMPARE(card.textLabel()->font().strikeOut(), completed);

        QSignalSpy changed(&j.store, &Store::entriesChanged);
        // Toggling such an entry writes nothing: there is no entriesChanged, and completed stays
        // as it was.
        card.toggleCompleted();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(j.stored(entry.id).completed, completed);
        // A menu made with no parent belongs to the test, so unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        // The move-date items exist only for tasks.
        QVERIFY(!findAction(menu.get(), QStringLiteral("Move to tomorrow")));
        QVERIFY(!findAction(menu.get(), QStringLiteral("Move to today")));
    }

    void menuHoldsTheEntrysActions_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("project"); // -1 none, 0 Garden, 1 an id that names no project
        QTest::addColumn<bool>("projects");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QStringList>("items");

        // With no projects, "Create task in project" leads only to a disabled placeholder, and
        // "Move to project" offers only "Unsorted".
        QTest::newRow("no project at all") << Kind::note << -1 << false << false
                                           << QStringList{"Edit…",
                                                          "Create task in project: [(Create a project first)]",
                                                          "Add next step…",
                                                          "View idea's journey…",
                                                          "Move to project: [Unsorted]",
                                                          "Archive"};
        // An unsorted entry chooses the new task's project from a submenu. Names appear in the
        // order they were added, with the ampersand doubled.
        QTest::newRow("unsorted, with projects") << Kind::idea << -1 << true << false
                                                 << QStringList{"Edit…",
                                                                "Create task in project: [Garden, R&&D]",
                                                                "Add next step…",
                                                                "View idea's journey…",
                                                                "Move to project: [Unsorted, Garden, R&&D]",
                                                                "Archive"};
        // An entry in a known project gets a direct "Create task"; a task also gets the two
        // move-date items.
        QTest::newRow("task in a project") << Kind::task << 0 << true << false
                                           << QStringList{"Edit…",
                                                          "Create task",
                                                          "Add next step…",
                                                          "View idea's journey…",
                                                          "Move to tomorrow",
                                                          "Move to today",
                                                          "Move to project: [Unsorted, Garden, R&&D]",
                                                          "Archive"};
        // An archived entry offers Restore in place of Archive. An id that names no project still
        // gets the direct "Create task".
        QTest::newRow("archived, project gone")
            << Kind::note << 1 << true << true << QStringList{"Edit…",
                                                              "Create task",
                                                              "Add next step…",
                                                              "View idea's journey…",
                                                              "Move to project: [Unsorted, Garden, R&&D]",
                                                              "Restore"};
    }

    void menuHoldsTheEntrysActions()
    {
        QFETCH(Kind, kind);
        QFETCH(int, project);
        QFETCH(bool, projects);
        QFETCH(bool, archived);
        QFETCH(QStringList, items);

        Scratch j;
        QUuid garden;
        if (projects) {
            garden = j.store.addProject(QStringLiteral("Garden"));
            j.store.addProject(QStringLiteral("R&D"));
        }
        // Maps the project column to an optional id: none, Garden's id, or a fresh id that no
        // project has.
        const std::optional<QUuid> projectID =
            project < 0 ? std::nullopt : std::optional(project == 0 ? garden : QUuid::createUuid());
        const Entry entry = j.add(QStringLiteral("Text"), kind, [&](Entry &e) {
            e.projectID = projectID;
            e.archived = archived;
        });
        EntryCard card(j.store, entry, false);
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        QCOMPARE(describe(menu.get()), items);
    }

    void projectNamesReadLiterally()
    {
        Scratch j;
        // The name holds markup and an ampersand, to show that neither is interpreted on the card.
        const QUuid rd = j.store.addProject(QStringLiteral("R&D <b>lab</b>"));
        const Entry entry =
            j.add(QStringLiteral("<i>not italic</i> & more"), Kind::idea, [&](Entry &e) { e.projectID = rd; });
        EntryCard card(j.store, entry, false);
        QCOMPARE(card.typeLabel()->text(), QStringLiteral("Idea"));
        // The project follows a "· " separator and is shown as plain text, like the entry's own
        // text.
        QCOMPARE(card.projectLabel()->text(), QStringLiteral("· R&D <b>lab</b>"));
        QCOMPARE(card.projectLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(card.textLabel()->textFormat(), Qt::PlainText);
        QVERIFY(card.projectLabel()->isVisibleTo(&card));

        // A rename shows without a new card; a project that is gone leaves the type alone.
        j.store.updateProject(*j.store.project(rd), QStringLiteral("Lab"), 2, QStringLiteral("leaf"), {});
        // The new name reaches the label while the card stays the same object, so the card follows
        // project changes in the store by itself.
        QCOMPARE(card.projectLabel()->text(), QStringLiteral("· Lab"));
        // The label's colour is the palette colour for the project's new index, 2.
        QCOMPARE(card.projectLabel()->palette().color(QPalette::WindowText), Palette::project(2));
        Entry orphan = entry;
        // A fresh id stands for an entry whose project is gone, which hides the project label.
        orphan.projectID = QUuid::createUuid();
        card.setEntry(orphan);
        QVERIFY(!card.projectLabel()->isVisibleTo(&card));
    }

    void createTaskAsksOnceAndChangesNothing_data()
    {
        QTest::addColumn<int>("project"); // -1 none (choose R&D in the submenu), 0 Garden, 1 unknown id
        QTest::addColumn<QString>("item");
        // For an unsorted entry, the action is R&D's item in the submenu, named with its ampersand
        // doubled.
        QTest::newRow("entry's project") << 0 << "Create task";
        QTest::newRow("chosen project") << -1 << "R&&D";
        QTest::newRow("id of no project") << 1 << "Create task";
    }

    void createTaskAsksOnceAndChangesNothing()
    {
        QFETCH(int, project);
        QFETCH(QString, item);
        Scratch j;
        const QUuid garden = j.store.addProject(QStringLiteral("Garden"));
        const QUuid rd = j.store.addProject(QStringLiteral("R&D"));
        const QUuid unknown = QUuid::createUuid();
        const std::optional<QUuid> projectID =
            project < 0 ? std::nullopt : std::optional(project == 0 ? garden : unknown);
        const Entry entry =
            j.add(QStringLiteral("Plant roses"), Kind::note, [&](Entry &e) { e.projectID = projectID; });
        // The journal file's bytes are read first, so the last check shows that asking for a task
        // wrote nothing.
        const QByteArray before = testsupport::readAll(j.store.url());

        EntryCard card(j.store, entry, false);
        QSignalSpy asked(&card, &EntryCard::makeTask);
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        QAction *action = findAction(menu.get(), item);
        QVERIFY(action);
        action->trigger();

        QCOMPARE(asked.count(), 1);
        // The request carries the entry's own project id, even one that names no project. An entry
        // with none carries the submenu's choice, which is why value_or(rd) gives the expected id
        // for every row.
        QCOMPARE(asked.at(0).at(0).value<QUuid>(), projectID.value_or(rd));
        QCOMPARE(testsupport::readAll(j.store.url()), before);
    }

    void movingATaskDatesItFromNow()
    {
        // The user's zone, as the journal's clock is read in it.
        const QByteArray zone = qgetenv("TZ");
        // TZ is set before the store exists. The scope guard puts the earlier value back when the
        // function returns, including after a failed QCOMPARE, which returns early.
        qputenv("TZ", "Europe/Helsinki");
        const auto restore = qScopeGuard([zone] { qputenv("TZ", zone); });
        Scratch j;
        const QTimeZone helsinki("Europe/Helsinki");
        // The task starts a week before the fixed clock, so a move that kept the old date would
        // show.
        const QDateTime lastWeek({2026, 3, 21}, {9, 15}, helsinki);
        const Entry task =
            j.add(QStringLiteral("Prune"), Kind::task, [&](Entry &e) { e.date = dateStampFrom(lastWeek); });
        EntryCard card(j.store, task, true);
        const QDateTime now({2026, 3, 28}, {23, 30}, helsinki);
        // The clock set here fixes "now", and both moves read it instead of the real time.
        j.store.setClock([&] { return dateStampFrom(now); });

        // One menu is built and used for both moves.
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        findAction(menu.get(), QStringLiteral("Move to tomorrow"))->trigger();
        // Daylight saving starts that night: a calendar day, not 24 hours.
        const QDateTime moved = dateTimeFrom(j.stored(task.id).date, helsinki);
        QCOMPARE(moved.date(), QDate(2026, 3, 29));
        // Moving to tomorrow keeps now's time of day, 23:30, on the next calendar date.
        QCOMPARE(moved.time(), QTime(23, 30));

        findAction(menu.get(), QStringLiteral("Move to today"))->trigger();
        // "Move to today" sets the date to exactly the clock's now.
        QCOMPARE(dateTimeFrom(j.stored(task.id).date, helsinki), now);
    }

    void moveArchiveAndRestoreSave()
    {
        Scratch j;
        const QUuid garden = j.store.addProject(QStringLiteral("Garden"));
        const Entry entry = j.add(QStringLiteral("Seeds"), Kind::note);
        EntryCard card(j.store, entry, false);

        // "Unsorted" on an entry without a project still writes the journal.
        QVERIFY(QFile::remove(j.store.url()));
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        // The move submenu is kept and triggered twice; both times it acts on the entry the card
        // was built with.
        QMenu *moveTo = findAction(menu.get(), QStringLiteral("Move to project"))->menu();
        findAction(moveTo, QStringLiteral("Unsorted"))->trigger();
        // The file was removed first, so its return shows a write happened even though the entry's
        // project did not change.
        QVERIFY(QFile::exists(j.store.url()));
        QVERIFY(!j.stored(entry.id).projectID);

        findAction(moveTo, QStringLiteral("Garden"))->trigger();
        QCOMPARE(j.stored(entry.id).projectID, garden);
        // Archive, triggered from the same menu, writes archived without a new card.
        findAction(menu.get(), QStringLiteral("Archive"))->trigger();
        QVERIFY(j.stored(entry.id).archived);
        card.setEntry(j.stored(entry.id));
        // Restore is offered only once the card holds the archived entry, so the menu is rebuilt
        // after setEntry.
        menu.reset(card.makeMenu(nullptr));
        findAction(menu.get(), QStringLiteral("Restore"))->trigger();
        QVERIFY(!j.stored(entry.id).archived);
    }

    void aReadOnlyJournalLeavesEverythingAsItWas()
    {
        QTemporaryDir dir;
        // A file that is not valid JSON opens the store read-only with an error set. That error is
        // kept to show nothing replaces it.
        QVERIFY(testsupport::writeAll(dir.filePath(QStringLiteral("entries.json")), "{ not a journal"));
        Store store(dir.path());
        QVERIFY(store.readOnly());
        const std::optional<QString> error = store.error();
        // The task is built by hand and never added, because the store cannot take it.
        Entry task;
        task.id = QUuid::createUuid();
        task.text = QStringLiteral("Prune");
        task.kind = Kind::task;
        EntryCard card(store, task, false);
        QSignalSpy changed(&store, &Store::entriesChanged);
        QSignalSpy errors(&store, &Store::errorChanged);

        QTest::mouseClick(card.iconButton(), Qt::LeftButton);
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        // Each action is triggered. None may emit a change or an error, alter the file's bytes, or
        // tick the icon.
        for (const QString &item : {QStringLiteral("Move to tomorrow"), QStringLiteral("Move to today"),
                                    QStringLiteral("Unsorted"), QStringLiteral("Archive")})
            findAction(menu.get(), item)->trigger();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(store.error(), error);
        QCOMPARE(testsupport::readAll(dir.filePath(QStringLiteral("entries.json"))), QByteArray("{ not a journal"));
        QCOMPARE(card.iconButton()->symbolName(), QStringLiteral("circle"));
    }

    void linkRowShowsAndOpensOnlyAcceptedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        // The title is the link button's accessible name, and an empty title means no link row.
        // Web links show in full and a file link shows its file name; other schemes, an upper-case
        // scheme, no scheme and surrounding blanks all get no row.
        QTest::newRow("web") << "https://example.org/a/very/long/path?with=query"
                             << "https://example.org/a/very/long/path?with=query";
        QTest::newRow("file") << "file:///d/plan.pdf"
                              << "plan.pdf";
        QTest::newRow("ftp") << "ftp://x"
                             << "";
        QTest::newRow("capitals") << "HTTPS://x.org"
                                  << "";
        QTest::newRow("no URL") << "example.com"
                                << "";
        QTest::newRow("blanks") << " https://x.org "
                                << "";
    }

    void linkRowShowsAndOpensOnlyAcceptedLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        Scratch j;
        const Entry entry = j.add(QStringLiteral("Read"), Kind::note, [&](Entry &e) { e.link = link; });
        testsupport::FakeUrlOpener opener;
        EntryCard card(j.store, entry, false);
        card.setUrlOpener(opener);
        card.resize(500, 200);
        // linkButton may be null when there is no link row, so both are checked.
        const bool shown = card.linkButton() && card.linkButton()->isVisibleTo(&card);
        QCOMPARE(shown, !title.isEmpty());
        if (!shown)
            return;
        QCOMPARE(card.linkButton()->accessibleName(), title);
        QCOMPARE(card.linkButton()->symbolName(), QStringLiteral("link"));
        QTest::mouseClick(card.linkButton(), Qt::LeftButton);
        // The click goes through the fake opener, which records one URL parsed from the link text
        // as stored.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(link)});

        Entry without = entry;
        without.link.reset();
        // Clearing the link hides the row on the same card.
        card.setEntry(without);
        QVERIFY(!card.linkButton()->isVisibleTo(&card));
    }

    void imageRowOnlyForAReadablePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: no file
        QTest::addColumn<bool>("shown");
        QTest::newRow("missing") << "gone.png" << QByteArray() << false;
        // A name that climbs out of the images folder gets no row, even though a file is written
        // there.
        QTest::newRow("steps out") << "../x.png" << QByteArray("PNG") << false;
        QTest::newRow("no picture") << "text.png" << QByteArray("just text") << false;
        QTest::newRow("picture") << "tall.png" << QByteArray("make") << true;
    }

    void imageRowOnlyForAReadablePicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        Scratch j;
        const QString path = j.store.images() + QLatin1Char('/') + name;
        // "make" writes a real 600 by 1200 picture, other bytes are written as they are, and empty
        // bytes write no file.
        if (bytes == "make")
            QVERIFY(QImage(600, 1200, QImage::Format_RGB32).save(path));
        else if (!bytes.isEmpty())
            QVERIFY(testsupport::writeAll(path, bytes));
        const Entry entry = j.add(QStringLiteral("Look"), Kind::note, [&](Entry &e) { e.imageName = name; });
        testsupport::FakeUrlOpener opener;
        EntryCard card(j.store, entry, false);
        card.setUrlOpener(opener);
        card.resize(560, 400);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const bool visible = card.imageButton() && card.imageButton()->isVisible();
        QCOMPARE(visible, shown);
        if (!shown)
            return;
        // Read no larger than shown: at most 180 high, never the whole picture.
        QTRY_VERIFY(!card.imageButton()->decoded().isNull());
        // The decode is capped by what is shown: at a device pixel ratio of 2, at most twice
        // maxHeight rows.
        QVERIFY(card.imageButton()->decoded().height() <= CardImage::maxHeight * card.devicePixelRatioF());
        QCOMPARE(card.imageButton()->height(), CardImage::maxHeight);
        // The 600 by 1200 picture keeps its 1:2 shape, so at maxHeight its width is half of that.
        QCOMPARE(card.imageButton()->width(), CardImage::maxHeight / 2);
        QTest::mouseClick(card.imageButton(), Qt::LeftButton);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(path)});

        // A replaced file shows as such at the next look; a removed one goes.
        QVERIFY(QFile::remove(path));
        QVERIFY(QImage(900, 300, QImage::Format_RGB32).save(path));
        // setEntry with the same entry reads the file again, so the replaced picture shows on this
        // card.
        card.setEntry(entry);
        // A wide picture takes the card's inner width (560 less two insets of 16).
        QTRY_COMPARE(card.imageButton()->width(), 528);
        // A 528-pixel width at the 3:1 shape of 900 by 300 gives 528 × 300 / 900 = 176 pixels of
        // height.
        QTRY_COMPARE(card.imageButton()->height(), 176);
        QVERIFY(QFile::remove(path));
        card.setEntry(entry);
        // Once the file is gone, the row hides as soon as setEntry runs, with no wait.
        QVERIFY(!card.imageButton()->isVisible());
    }

    void aPictureThatWillNotDecodeLeavesQuietly()
    {
        Scratch j;
        const QString path = j.store.images() + QStringLiteral("/cut.png");
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // The full PNG goes to memory; only its first 60 bytes are written to the file.
            QVERIFY(QImage(400, 400, QImage::Format_RGB32).save(&buffer, "PNG"));
        }
        // The header promises a picture; the data is gone.
        QVERIFY(testsupport::writeAll(path, png.left(60)));
        const Entry entry =
            j.add(QStringLiteral("Look"), Kind::note, [&](Entry &e) { e.imageName = QStringLiteral("cut.png"); });
        EntryCard card(j.store, entry, false);
        card.resize(560, 400);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Decoding ends after the card is shown, so the test waits for the row to hide.
        QTRY_VERIFY(!card.imageButton()->isVisible());
    }

    void dateLineJourneyRowAndSheetRequests()
    {
        Scratch j;
        const Entry parent = j.add(QStringLiteral("Seed"), Kind::idea);
        const Entry entry =
            j.add(QStringLiteral("Sprout"), Kind::experiment, [&](Entry &e) { e.parentID = parent.id; });

        // A card without the date flag, for an entry without a parent, has no date label or
        // journey button at all; both getters return null.
        EntryCard plain(j.store, parent, false);
        QVERIFY(!plain.dateLabel());
        QVERIFY(!plain.journeyButton());

        EntryCard card(j.store, entry, true);
        // The date line is cardDateText of the entry's stored date.
        QCOMPARE(card.dateLabel()->text(), cardDateText(dateTimeFrom(entry.date)));
        QVERIFY(card.journeyButton()->isVisibleTo(&card));
        QCOMPARE(card.journeyButton()->accessibleName(), QStringLiteral("Part of an idea’s journey"));

        QSignalSpy edit(&card, &EntryCard::edit);
        QSignalSpy follow(&card, &EntryCard::follow);
        QSignalSpy thread(&card, &EntryCard::thread);
        QTest::mouseClick(card.journeyButton(), Qt::LeftButton);
        std::unique_ptr<QMenu> menu(card.makeMenu(nullptr));
        findAction(menu.get(), QStringLiteral("Edit…"))->trigger();
        findAction(menu.get(), QStringLiteral("Add next step…"))->trigger();
        findAction(menu.get(), QStringLiteral("View idea's journey…"))->trigger();
        QCOMPARE(edit.count(), 1);
        QCOMPARE(follow.count(), 1);
        // The journey button and the menu item both ask for the thread, which makes two requests;
        // edit and follow ask once each.
        QCOMPARE(thread.count(), 2);
    }

    void textTurnsSelectableUnderThePointerWithoutMoving()
    {
        Scratch j;
        const Entry entry = j.add(QStringLiteral("A thought long enough to wrap onto a second and maybe a third line "
                                                 "when the card is narrow, with words of every length in it"),
                                  Kind::note);
        EntryCard card(j.store, entry, true);
        // The height is measured before the pointer enters, so the last check shows that turning
        // on selection changes no layout.
        const int before = card.heightForWidth(320);
        QVERIFY(!(card.textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse));
        // An Enter event sent straight to the label stands in for the pointer arriving.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(card.textLabel(), &enter);
        QVERIFY(card.textLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(card.heightForWidth(320), before);
    }

    void everyButtonIsNamedAndReachable()
    {
        Scratch j;
        // The link and parent give the card its link and journey buttons, so they are checked too.
        const Entry entry = j.add(QStringLiteral("Plan"), Kind::task, [&](Entry &e) {
            e.link = QStringLiteral("https://x.org");
            e.parentID = QUuid::createUuid();
        });
        EntryCard card(j.store, entry, false);
        QCOMPARE(card.iconButton()->accessibleName(), QStringLiteral("Mark “Plan” done"));
        QCOMPARE(card.menuButton()->accessibleName(), QStringLiteral("More actions for “Plan”"));
        // Every button the card owns, found recursively, must have an accessible name and take Tab
        // focus; a failing button is reported by its object name.
        for (QAbstractButton *button : card.findChildren<QAbstractButton *>()) {
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }
    }
};

QTEST_MAIN(TestEntryCard)
#include "test_entrycard.moc"
