// The Ideas and Projects pages in the real window, offscreen: folders,
// collapsing, the add button, project cards and a project's story.
#include "journal/uuidtext.h"
#include "ui/segmentedpicker.h"
#include "ui/symbolwidgets.h"
#include "window/cards/entrycard.h"
#include "window/cards/lazycolumn.h"
#include "window/pages/ideasview.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;

namespace {

// Delivers only the queued meta-calls already posted, such as queued slot invocations, without
// running the whole event loop, so work a page put off to a queued call is done before the next
// check.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// A QVERIFY failure here returns from this helper only; the calling test goes on but is marked
// failed.
void showAt(ContentView &window, int width = 1150)
{
    window.resize(width, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Only folders visible relative to the page count, since pages hide what they no longer show; with
// no page the list is empty.
QList<QWidget *> folders(ContentView &window)
{
    QList<QWidget *> shown;
    if (window.page())
        for (auto *w : window.page()->findChildren<QWidget *>(QStringLiteral("ideaFolder")))
            if (w->isVisibleTo(window.page()))
                shown << w;
    return shown;
}

// Matches the folder's folderId property, which holds a project's uuid text or "unsorted". It
// returns null while the folder isn't shown, so callers inside QTRY macros keep waiting.
QWidget *folder(ContentView &window, const QString &id)
{
    for (QWidget *w : folders(window))
        if (w->property("folderId").toString() == id)
            return w;
    return nullptr;
}

// The shown label of that name; pages change in place and hide what they do not show.
QString child(QWidget *root, const QString &name)
{
    if (root)
        for (auto *label : root->findChildren<QLabel *>(name))
            if (label->isVisibleTo(root))
                return label->text();
    return QStringLiteral("<none>");
}

// The shown cards in their lists' order.
QStringList cardTexts(QWidget *root)
{
    // Reads only the cards each visible column has made so far, column by column in findChildren
    // order; a null root gives an empty list.
    QStringList texts;
    if (root)
        for (auto *column : root->findChildren<LazyColumn *>())
            if (column->isVisibleTo(root))
                for (EntryCard *card : column->cards())
                    texts << card->entry().text;
    return texts;
}

// Each shown folder as "title count [cards]".
QStringList describe(ContentView &window)
{
    // For example, the Garden folder gives "Garden 3 [water later,sow first,sow second]": its
    // title, its count label, then its card texts joined by commas.
    QStringList list;
    for (QWidget *w : folders(window))
        list << QStringLiteral("%1 %2 [%3]")
                    .arg(child(w, QStringLiteral("folderTitle")), child(w, QStringLiteral("folderCount")),
                         cardTexts(w).join(QLatin1Char(',')));
    return list;
}

// Gives the first visible button with exactly that accessible name, or null; the tests turn it
// into a bool to check that a button is present.
QAbstractButton *namedButton(QWidget *root, const QString &accessibleName)
{
    if (root)
        for (auto *b : root->findChildren<QAbstractButton *>())
            if (b->accessibleName() == accessibleName && b->isVisibleTo(root))
                return b;
    return nullptr;
}

// QObject::inherits takes the full class name with its namespace, as "kesu::EntryEditor"; only
// dialogs currently visible count.
QDialog *openSheet(ContentView &window, const QString &className)
{
    for (auto *d : window.findChildren<QDialog *>())
        if (d->isVisible() && d->inherits(className.toLatin1().constData()))
            return d;
    return nullptr;
}

// Holds the ids of the two projects fill() makes, so the tests can find folders and stories by
// them.
struct Sample
{
    QUuid garden;
    QUuid lab;
};

// Garden (two ideas with equal dates, an archived one, a note), the lab
// with a name that looks like markup, and ideas without a project.
Sample fill(WindowFixture &f)
{
    Sample j;
    j.garden = *f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    // The markup-like name checks that labels and accessible names carry the name as typed; the
    // tests compare against the literal "R&D <b>x</b>".
    j.lab = *f.store.addProject(QStringLiteral("R&D <b>x</b>"), 6, QStringLiteral("hammer"));
    // These two ideas share a date, so the Ideas page and the story must keep them in journal
    // order, first before second.
    f.store.add(QStringLiteral("sow first"), Kind::idea, 1000, j.garden);
    f.store.add(QStringLiteral("sow second"), Kind::idea, 1000, j.garden);
    f.store.add(QStringLiteral("water later"), Kind::idea, 2000, j.garden);
    // A note, not an idea: Ideas leaves it out, but the project's count and story include it.
    f.store.add(QStringLiteral("weed the rows"), Kind::note, 3000, j.garden);
    // Archived below through update(), which takes the stored entry and a function that edits it.
    f.store.add(QStringLiteral("stale idea"), Kind::idea, 4000, j.garden);
    // No project, so it lands in the Unsorted folder.
    f.store.add(QStringLiteral("loose idea"), Kind::idea, 500);
    for (const Entry &e : f.store.entries())
        if (e.text == QLatin1String("stale idea"))
            f.store.update(e, [](Entry &x) { x.archived = true; });
    return j;
}

} // namespace

class TestIdeasProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ideaFolders()
    {
        WindowFixture f;
        const Sample j = fill(f);
        ContentView &window = f.make();
        showAt(window);
        window.state().setSection(Section::ideas);
        // Newest first, equal dates in journal order; archived and other kinds left out.
        QTRY_COMPARE(describe(window), (QStringList{"Garden 3 [water later,sow first,sow second]", "R&D <b>x</b> 0 []",
                                                    "Unsorted 1 [loose idea]"}));
        // The lab has no ideas, so its folder shows this hint in place of cards and its count
        // reads 0.
        QCOMPARE(child(folder(window, uuidText(j.lab)), QStringLiteral("firstIdea")),
                 QStringLiteral("Catch your first idea here."));
        // While any folder is shown, the page-wide empty text is absent.
        QCOMPARE(child(window.page(), QStringLiteral("noIdeas")), QStringLiteral("<none>"));

        // A query that matches nothing hides every folder and shows the page's own empty text.
        window.state().setQuery(QStringLiteral("zzz"));
        QTRY_COMPARE(describe(window), QStringList{});
        QCOMPARE(child(window.page(), QStringLiteral("noIdeas")), QStringLiteral("No ideas match your search."));
        // The query hides every folder without a match, the empty lab folder among them.
        window.state().setQuery(QStringLiteral("loose"));
        QTRY_COMPARE(describe(window), QStringList{"Unsorted 1 [loose idea]"});
        window.state().setQuery(QString());
        // A project filter leaves only that project's folder, even when it holds no ideas.
        window.state().setProject(uuidText(j.lab));
        QTRY_COMPARE(describe(window), QStringList{"R&D <b>x</b> 0 []"});
        // An empty project filter means ideas with no project, so only Unsorted remains.
        window.state().setProject(QString());
        QTRY_COMPARE(describe(window), QStringList{"Unsorted 1 [loose idea]"});
    }

    void collapsing()
    {
        WindowFixture f;
        const Sample j = fill(f);
        ContentView &window = f.make();
        showAt(window);
        window.state().setSection(Section::ideas);
        const QString id = uuidText(j.garden);
        // Waits until Garden's three live ideas have cards before reading the toggle.
        QTRY_COMPARE(cardTexts(folder(window, id)).size(), 3);
        // The page is made anew after each change; wait for the new folder.
        const auto toggle = [&](const QString &folderId) -> QAbstractButton * {
            QWidget *box = folder(window, folderId);
            return box ? box->findChild<QAbstractButton *>(QStringLiteral("folderToggle")) : nullptr;
        };
        // What a screen reader says of the toggle: its name, then its state.
        const auto toggleName = [&](const QString &folderId) {
            // An empty string while the folder is being rebuilt lets the QTRY checks below poll
            // again.
            QAbstractButton *button = toggle(folderId);
            if (!button)
                return QString();
            QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(button);
            const QAccessible::State state = heard->state();
            return heard->text(QAccessible::Name) + (state.expanded    ? QStringLiteral(", expanded")
                                                     : state.collapsed ? QStringLiteral(", collapsed")
                                                                       : QString());
        };
        // The chevron's symbol name shows the state as drawn: "chevron.down" when open,
        // "chevron.right" when collapsed.
        const auto chevron = [&](const QString &folderId) {
            QWidget *box = folder(window, folderId);
            return box ? box->findChild<SymbolView *>(QStringLiteral("chevron"))->symbolName() : QString();
        };
        QCOMPARE(toggleName(id), QStringLiteral("Garden, expanded"));
        QCOMPARE(chevron(id), QStringLiteral("chevron.down"));

        // The click updates the window state at once, so a plain QCOMPARE follows; the page
        // catches up later, so QTRY is used for it.
        toggle(id)->click();
        QCOMPARE(window.state().collapsedIdeaFolders(), QSet<QString>{id});
        QTRY_COMPARE(toggleName(id), QStringLiteral("Garden, collapsed"));
        QCOMPARE(chevron(id), QStringLiteral("chevron.right"));
        // A collapsed folder still counts its ideas, three here, while showing no cards.
        QCOMPARE(child(folder(window, id), QStringLiteral("folderCount")), QStringLiteral("3"));
        QCOMPARE(cardTexts(folder(window, id)), QStringList{});
        // The others stay open; an empty folder hides its hint when collapsed.
        QTRY_COMPARE(cardTexts(folder(window, QStringLiteral("unsorted"))), QStringList{"loose idea"});
        toggle(uuidText(j.lab))->click();
        QTRY_COMPARE(toggleName(uuidText(j.lab)), QStringLiteral("R&D <b>x</b>, collapsed"));
        toggle(QStringLiteral("unsorted"))->click();
        // The set holds folder ids: the two projects' uuid texts and the literal "unsorted".
        QCOMPARE(window.state().collapsedIdeaFolders(), (QSet<QString>{id, uuidText(j.lab), QString("unsorted")}));
        QTRY_COMPARE(child(folder(window, uuidText(j.lab)), QStringLiteral("firstIdea")), QStringLiteral("<none>"));
        QTRY_COMPARE(toggleName(QStringLiteral("unsorted")), QStringLiteral("Unsorted, collapsed"));
        // A second click takes Unsorted out of the set and opens it again.
        toggle(QStringLiteral("unsorted"))->click();
        QTRY_COMPARE(toggleName(QStringLiteral("unsorted")), QStringLiteral("Unsorted, expanded"));

        // Kept across a section switch and a rename.
        window.state().setSection(Section::projects);
        // Lets the Projects page be built, so the rename below happens while Ideas is not shown.
        settle();
        // Renaming keeps the project's id, and the collapsed set is keyed by id, so the folder
        // comes back collapsed under its new name.
        QVERIFY(f.store.updateProject(*f.store.project(j.garden), QStringLiteral("Vegetable garden"), 0,
                                      QStringLiteral("leaf"), {}));
        window.state().setSection(Section::ideas);
        QTRY_VERIFY(folder(window, id));
        QTRY_COMPARE(toggleName(id), QStringLiteral("Vegetable garden, collapsed"));
        QCOMPARE(cardTexts(folder(window, id)), QStringList{});
        QTRY_COMPARE(cardTexts(folder(window, QStringLiteral("unsorted"))), QStringList{"loose idea"});

        // From the keyboard the focus stays on the folder's toggle.
        window.activateWindow();
        // Focus goes to the toggle so the Space key below reaches it.
        toggle(id)->setFocus();
        QTest::keyClick(toggle(id), Qt::Key_Space);
        // Space opens the folder in the state at once; the cards follow.
        QVERIFY(window.state().collapsedIdeaFolders().contains(id) == false);
        QTRY_COMPARE(cardTexts(folder(window, id)).size(), 3);
        // The focus must be on the toggle of the rebuilt folder, which toggle() looks up anew on
        // each call.
        QTRY_VERIFY(toggle(id) && toggle(id)->hasFocus());
    }

    // Covers each folder kind, the lab and Unsorted, open and collapsed; the add button must be
    // there and work in all four.
    void addButton_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("project") << "lab" << false;
        QTest::newRow("project, collapsed") << "lab" << true;
        QTest::newRow("unsorted") << "unsorted" << false;
        QTest::newRow("unsorted, collapsed") << "unsorted" << true;
    }

    void addButton()
    {
        QFETCH(QString, which);
        QFETCH(bool, collapsed);
        WindowFixture f;
        const Sample j = fill(f);
        // Unsorted's folder id is the literal "unsorted"; a project's is its uuid text.
        const QString id = which == QLatin1String("lab") ? uuidText(j.lab) : QStringLiteral("unsorted");
        const QString title =
            which == QLatin1String("lab") ? QStringLiteral("R&D <b>x</b>") : QStringLiteral("Unsorted");
        // The idea is dated now by the store's clock, whatever day the window shows.
        const DateStamp now = dateStampFrom(QDateTime({2026, 6, 20}, {8, 0}));
        // With the store's clock fixed, the new idea's date is known exactly.
        f.store.setClock([now] { return now; });
        ContentView &window = f.make();
        showAt(window);
        // The window shows a day nine days (9 × 86400 seconds) before the clock, and the composer
        // must still take the clock's now.
        window.state().setDate(now - 9 * 86400);
        if (collapsed)
            window.state().setCollapsedIdeaFolders({id});
        window.state().setSection(Section::ideas);
        QTRY_VERIFY(folder(window, id));
        auto *add = folder(window, id)->findChild<QPushButton *>(QStringLiteral("addIdea"));
        // The accessible name and tooltip carry the folder's title, with the markup-like one as
        // typed.
        QCOMPARE(add->accessibleName(), QStringLiteral("Catch an idea in ") + title);
        QCOMPARE(add->toolTip(), QStringLiteral("Add an idea to ") + title);
        QCOMPARE(add->text(), QStringLiteral("Catch a thought"));
        add->click();
        // The click opens the composer at once.
        QVERIFY(window.sheets().composer());
        QCOMPARE(window.sheets().composer()->kind, Kind::idea);
        QVERIFY(window.sheets().composer()->projectIsPreset);
        // Unsorted presets no project; the lab presets its id.
        QCOMPARE(window.sheets().composer()->projectID,
                 which == QLatin1String("lab") ? std::optional(j.lab) : std::nullopt);
        QCOMPARE(window.sheets().composer()->date, now);
        // The editor sheet is visible; rejecting it closes it so the fixture ends without an open
        // dialog.
        QVERIFY(openSheet(window, QStringLiteral("kesu::EntryEditor")));
        openSheet(window, QStringLiteral("kesu::EntryEditor"))->reject();
    }

    void manyFoldersMakeCardsAsTheyScroll()
    {
        WindowFixture f;
        // Makes 30 projects of 6 ideas each, 180 in all; the dates p*10+i give every idea its own
        // time.
        for (int p = 0; p < 30; ++p) {
            const auto id = f.store.addProject(QStringLiteral("Project %1").arg(p), p, QStringLiteral("leaf"));
            for (int i = 0; i < 6; ++i)
                f.store.add(QStringLiteral("idea %1.%2").arg(p).arg(i), Kind::idea, p * 10 + i, id);
        }
        ContentView &window = f.make();
        showAt(window);
        window.state().setSection(Section::ideas);
        // Waits until the page is an IdeasView, which exposes pendingFolders().
        QTRY_VERIFY(qobject_cast<IdeasView *>(window.page()));
        auto *page = qobject_cast<IdeasView *>(window.page());
        QTRY_VERIFY(!cardTexts(page).isEmpty());
        // Once the first cards are made, some folders still wait, so the page does not make all
        // 180 cards at once.
        QVERIFY(page->pendingFolders() > 0);
        // Every folder header and count is there from the start.
        QCOMPARE(folders(window).size(), 31);
        // Counts come without cards: this folder already reads 6 whether or not its cards exist
        // yet.
        QCOMPARE(child(folders(window).at(29), QStringLiteral("folderCount")), QStringLiteral("6"));
        QScrollArea *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        // Every folder in sight has its cards, wherever the view is.
        const auto inSightMade = [&] {
            // Each folder is mapped into viewport coordinates and tested against the viewport's
            // rectangle. Unsorted holds no ideas here, so it is not held to six cards.
            const QRect sight = scroll->viewport()->rect();
            for (QWidget *box : folders(window)) {
                const QRect at(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size());
                if (at.intersects(sight) && box->property("folderId") != QLatin1String("unsorted") &&
                    cardTexts(box).size() != 6)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(inSightMade());
        // Steps one page at a time to the bottom, waiting at each step until the folders in sight
        // have their cards.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QTRY_VERIFY(inSightMade());
        }
        // At the bottom every folder has been reached: none wait, and 30 × 6 = 180 cards exist.
        QTRY_COMPARE(page->pendingFolders(), 0);
        QCOMPARE(cardTexts(page).size(), 180);
    }

    void projectCards()
    {
        WindowFixture f;
        const Sample j = fill(f);
        ContentView &window = f.make();
        showAt(window);
        // The count ignores the search and leaves archived entries out.
        window.state().setQuery(QStringLiteral("nothing matches this"));
        window.state().setSection(Section::projects);
        // Lists each visible project card as "name · count".
        const auto cards = [&] {
            QStringList list;
            for (auto *card : window.page()->findChildren<QAbstractButton *>(QStringLiteral("projectCard")))
                if (card->isVisibleTo(window.page()))
                    list << child(card, QStringLiteral("projectName")) + " · " +
                                child(card, QStringLiteral("projectCount"));
            return list;
        };
        // Garden's count is four (sow first, sow second, water later and weed the rows); the note
        // is included and the archived idea left out. The search set above does not lower it.
        QTRY_COMPARE(cards(), (QStringList{"Garden · 4 thoughts and steps", "R&D <b>x</b> · 0 thoughts and steps"}));
        QVERIFY(namedButton(window.page(), QStringLiteral("Create a project")));
        // Adding to the lab updates its card while the page stays shown. value(1) gives an empty
        // string while the second card is missing, so QTRY waits.
        f.store.add(QStringLiteral("one"), Kind::note, 10, j.lab);
        QTRY_COMPARE(cards().value(1), QStringLiteral("R&D <b>x</b> · 1 thoughts and steps"));

        QTRY_VERIFY(namedButton(window.page(), QStringLiteral("R&D <b>x</b>")));
        // A project card is a button named after its project; clicking it sets the project filter
        // and stays on Projects.
        namedButton(window.page(), QStringLiteral("R&D <b>x</b>"))->click();
        QCOMPARE(window.state().project(), uuidText(j.lab));
        QCOMPARE(window.state().section(), Section::projects);

        // The filter "all" brings back the list of project cards with the create button.
        window.state().setProject(QStringLiteral("all"));
        QTRY_VERIFY(namedButton(window.page(), QStringLiteral("Create a project")));
        // The create button opens the new-project sheet; rejecting the sheet clears
        // sheets().newProject().
        namedButton(window.page(), QStringLiteral("Create a project"))->click();
        QVERIFY(window.sheets().newProject());
        QVERIFY(openSheet(window, QStringLiteral("kesu::ProjectEditor")));
        openSheet(window, QStringLiteral("kesu::ProjectEditor"))->reject();
        QVERIFY(!window.sheets().newProject());
    }

    void noProjectsOnlyCreate()
    {
        WindowFixture f;
        ContentView &window = f.make();
        showAt(window);
        window.state().setSection(Section::projects);
        QTRY_VERIFY(namedButton(window.page(), QStringLiteral("Create a project")));
        // With no projects, the page has only the create button.
        QCOMPARE(window.page()->findChildren<QAbstractButton *>(QStringLiteral("projectCard")).size(), 0);
    }

    // Each row is a filter with the story it must show and whether the header buttons appear.
    // Garden shows its four live entries newest first, the two equal dates in journal order, with
    // the header. The empty filter shows the entry without a project and no header. A uuid no
    // project has gives an empty story with its empty text.
    void projectStory_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("headerRow");
        QTest::addColumn<QStringList>("everything");
        QTest::newRow("a project") << "garden" << true
                                   << QStringList{"weed the rows", "water later", "sow first", "sow second"};
        QTest::newRow("no project") << "" << false << QStringList{"loose idea"};
        QTest::newRow("an unknown project") << "unknown" << false << QStringList{};
    }

    void projectStory()
    {
        QFETCH(QString, filter);
        QFETCH(bool, headerRow);
        QFETCH(QStringList, everything);
        WindowFixture f;
        const Sample j = fill(f);
        // The rows cannot know the ids made at run time, so their placeholders are swapped for
        // real uuid texts here.
        if (filter == QLatin1String("garden"))
            filter = uuidText(j.garden);
        else if (filter == QLatin1String("unknown"))
            filter = uuidText(QUuid::createUuid());
        ContentView &window = f.make();
        showAt(window);
        window.state().setProject(filter);
        window.state().setSection(Section::projects);
        // The kind picker appears in all three rows, so its presence marks the page as built.
        QTRY_VERIFY(window.page() && window.page()->findChild<SegmentedPicker *>(QStringLiteral("showKind")));
        QTRY_COMPARE(cardTexts(window.page()), everything);
        QCOMPARE(bool(namedButton(window.page(), QStringLiteral("Edit project & shortcuts…"))), headerRow);
        QCOMPARE(bool(namedButton(window.page(), QStringLiteral("Open Tasks"))), headerRow);
        // The empty text shows only when the story has nothing.
        QCOMPARE(child(window.page(), QStringLiteral("emptyText")),
                 everything.isEmpty() ? QStringLiteral("Your project's story starts with one thought.")
                                      : QStringLiteral("<none>"));

        auto *picker = window.page()->findChild<SegmentedPicker *>(QStringLiteral("showKind"));
        QCOMPARE(picker->accessibleName(), QStringLiteral("Show"));
        QStringList labels;
        for (QAbstractButton *segment : picker->segments())
            labels << segment->accessibleName();
        QCOMPARE(labels, (QStringList{"Everything", "Ideas", "Experiments", "Done", "Continue"}));
        QCOMPARE(picker->value(), QStringLiteral("all"));
        // The Ideas segment stores "Idea" as the kind, a value different from its label.
        picker->segments().at(1)->click();
        QCOMPARE(window.state().projectKind(), QStringLiteral("Idea"));
        QStringList ideas = everything;
        // Only the note drops out, since the story rows hold ideas and that one note.
        ideas.removeAll(QStringLiteral("weed the rows"));
        QTRY_COMPARE(cardTexts(window.page()), ideas);
        // The kind filter outlives a section switch.
        window.state().setSection(Section::ideas);
        // Lets the Ideas page be built before switching back.
        settle();
        window.state().setSection(Section::projects);
        QTRY_VERIFY(window.page()->findChild<SegmentedPicker *>(QStringLiteral("showKind")));
        // The new page's picker shows the kept kind.
        QCOMPARE(window.page()->findChild<SegmentedPicker *>(QStringLiteral("showKind"))->value(),
                 QStringLiteral("Idea"));
        QTRY_COMPARE(cardTexts(window.page()), ideas);
    }

    void projectButtons()
    {
        WindowFixture f;
        const Sample j = fill(f);
        // A done entry in Garden for the Done segment to find.
        f.store.add(QStringLiteral("tried it"), Kind::done, 5000, j.garden);
        ContentView &window = f.make();
        showAt(window);
        window.state().setProject(uuidText(j.garden));
        window.state().setSection(Section::projects);
        QTRY_VERIFY(namedButton(window.page(), QStringLiteral("Edit project & shortcuts…")));
        auto *edit = namedButton(window.page(), QStringLiteral("Edit project & shortcuts…"));
        // In button text a single & marks a keyboard mnemonic, so the text doubles it while the
        // accessible name keeps one.
        QCOMPARE(edit->text(), QStringLiteral("Edit project && shortcuts…"));
        edit->click();
        // The edit sheet is bound to Garden; rejecting it clears editingProject().
        QCOMPARE(window.sheets().editingProject()->id, j.garden);
        QVERIFY(openSheet(window, QStringLiteral("kesu::ProjectEditor")));
        openSheet(window, QStringLiteral("kesu::ProjectEditor"))->reject();
        QVERIFY(!window.sheets().editingProject());

        // Segment 3 is "Done", and it stores "Created" as the kind.
        window.page()->findChild<SegmentedPicker *>(QStringLiteral("showKind"))->segments().at(3)->click();
        QCOMPARE(window.state().projectKind(), QStringLiteral("Created"));
        QTRY_COMPARE(cardTexts(window.page()), QStringList{"tried it"});
        // The kind filter stays when another project is chosen.
        window.state().setProject(uuidText(j.lab));
        // The lab has no done entries, so its story is empty while the kind stays.
        QTRY_COMPARE(child(window.page(), QStringLiteral("emptyText")),
                     QStringLiteral("Your project's story starts with one thought."));
        QCOMPARE(window.state().projectKind(), QStringLiteral("Created"));

        QTRY_VERIFY(namedButton(window.page(), QStringLiteral("Open Tasks")));
        // Open Tasks moves to the Tasks section and keeps the lab as the project filter.
        namedButton(window.page(), QStringLiteral("Open Tasks"))->click();
        QCOMPARE(window.state().section(), Section::tasks);
        QCOMPARE(window.state().project(), uuidText(j.lab));
    }
};

QTEST_MAIN(TestIdeasProjects)
#include "test_ideasprojects.moc"
