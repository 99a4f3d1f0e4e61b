// The main window and its sheets as a screen reader meets them: every control
// it can reach has a name that says what it does, and every choice's
// accessible actions do what a click does.
#include "fetch/fetchrecords.h"
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "testsupport/accessibility.h"
#include "testsupport/accessibilityevents.h"
#include "ui/widgets.h"
#include "window/entrycard.h"
#include "window/projecteditor.h"
#include "window/segmentedpicker.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace kesu;
using namespace testsupport;

namespace {

// Text of the project's open task, used by the journal setup and by the tick and renaming tests.
const QString beds = QStringLiteral("Water the beds");

// A journal that shows each kind of card: tasks open and done, a next step
// with a link and a picture, an archived idea, a project with a board, and an
// excerpt waiting in the Fetch inbox.
struct WindowJournal
{
    // Everything is added through the store before any window exists, so the first page built
    // already has every kind of card to check.
    WindowJournal()
    {
        const DateStamp now = dateStampNow();
        project = *f.store.addProject(QStringLiteral("Quorvelle"), 2, QStringLiteral("book"), {QStringLiteral("qv")});
        f.store.add(beds, Kind::task, now, project);
        f.store.add(QStringLiteral("Sow the peas"), Kind::task, now);
        // The second task is completed afterwards through update, giving one open and one done
        // task.
        f.store.update(entryWith(QStringLiteral("Sow the peas")), [](Entry &e) { e.completed = true; });
        f.store.add(QStringLiteral("A greenhouse of glass"), Kind::idea, now, project);
        // The picture is named by an upper-case UUID plus .png and saved under the store folder's
        // Images directory before the entry that names it is added.
        const QString picture = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
        QDir(f.store.folder()).mkpath(QStringLiteral("Images"));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(f.store.folder() + QStringLiteral("/Images/") + picture);
        // Passing the idea's id adds the experiment as that idea's next step, together with a link
        // and the picture's file name.
        f.store.add(QStringLiteral("Measure the panes"), Kind::experiment, now, project,
                    entryWith(QStringLiteral("A greenhouse of glass")).id, QStringLiteral("https://example.com/panes"),
                    picture);
        f.store.add(QStringLiteral("An old plan"), Kind::idea, now);
        f.store.update(entryWith(QStringLiteral("An old plan")), [](Entry &e) { e.archived = true; });
        // The board is made first so that addTask has a board to put "Fix the gate" on.
        f.store.ensureTaskBoard(project);
        f.store.addTask(project, std::nullopt, QStringLiteral("Fix the gate"));

        // The Fetch inbox is seeded by writing its JSON file directly, with one excerpt in the
        // pending state so that it waits for review.
        FetchedIdea idea;
        idea.id = QString::fromLatin1(QCryptographicHash::hash("1", QCryptographicHash::Sha256).toHex());
        idea.source = QStringLiteral("claude");
        idea.sourceURL = QStringLiteral("https://claude.ai/chat/1");
        idea.title = QStringLiteral("Glasshouse talk");
        idea.text = QStringLiteral("Panes of old windows make a cheap greenhouse.");
        idea.capturedAt = now;
        idea.state = QStringLiteral("pending");
        // written records whether the file write succeeded; sections() checks it before relying on
        // the inbox.
        written = writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"), *encodeInbox({idea}));
        // Port 0: turning Fetch on in a test must not take the real port.
        fetch = std::make_unique<FetchService>(f.store, f.settings, credentials, false,
                                               FetchReceiverOptions{0, std::chrono::seconds(10)});
        // The inbox shows what allowed sources sent.
        fetch->setSource(QStringLiteral("claude"), true);
    }

    // A linear search on exact text. A text that was never added yields a default Entry, so
    // callers should only ask for texts added in the constructor.
    Entry entryWith(const QString &text) const
    {
        for (const Entry &e : f.store.entries())
            if (e.text == text)
                return e;
        return {};
    }

    // Each call builds a new ContentView over the same store, settings and Fetch service,
    // replacing any earlier window, and shows it before returning.
    ContentView &make()
    {
        window = std::make_unique<ContentView>(f.store, f.voice, f.capture, *fetch, f.settings, f.files);
        pages::showAt(*window, 1150);
        return *window;
    }

    // What the window's choices are bound to.
    QString bound() const
    {
        // Sorted so that the same set of collapsed folders always yields the same text.
        QStringList folders(window->collapsedIdeaFolders().begin(), window->collapsedIdeaFolders().end());
        folders.sort();
        // Everything is joined with '|' into one string, so a change to any of these bindings
        // changes the result.
        return QStringList{window->section(),
                           window->project(),
                           window->projectKind(),
                           folders.join(QLatin1Char(',')),
                           f.settings.text(QStringLiteral("guideLanguage"), QString()),
                           fetch->enabled() ? QStringLiteral("on") : QStringLiteral("off"),
                           fetch->sources().join(QLatin1Char(','))}
            .join(QLatin1Char('|'));
    }

    // Members are destroyed in reverse order, so the window goes first, then the Fetch service,
    // then the credentials, and only then the fixture whose store and settings they were built on.
    WindowFixture f;
    QUuid project;
    bool written = false;
    FakeCredentialStore credentials;
    std::unique_ptr<FetchService> fetch;
    std::unique_ptr<ContentView> window;
};

// A card is either an EntryCard or any widget named projectCard; this is passed to
// verifyNamesAndChoices as its card test.
bool isCard(QWidget *w)
{
    return qobject_cast<EntryCard *>(w) || w->objectName() == QLatin1String("projectCard");
}

// Returns the first visible dialog under the window, so dialogs that are kept but hidden are
// skipped; nullptr means no sheet is showing.
QDialog *shownSheet(QWidget *window)
{
    for (auto *d : window->findChildren<QDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Matches on the accessible name rather than the button text, as a screen reader finds controls,
// and skips hidden buttons with the same name.
QAbstractButton *control(QWidget *root, const QString &name)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && accessibleOf(b)->text(QAccessible::Name) == name)
            return b;
    return nullptr;
}

// Fails the test if no visible button has the name or if it does not list the action; otherwise it
// runs the action through the accessibility interface.
void act(QWidget *root, const QString &name, const QString &action)
{
    QPointer<QAbstractButton> b = control(root, name);
    QVERIFY2(b, qPrintable(name));
    QAccessibleActionInterface *actions = accessibleOf(b)->actionInterface();
    // The action must be listed first, so a missing action fails here instead of silently doing
    // nothing.
    QVERIFY(actions->actionNames().contains(action));
    actions->doAction(action);
    // A press is a click animated on a timer; the click may close the sheet.
    QTRY_VERIFY(!b || !b->isDown());
    settleEvents();
}

} // namespace

// Every slot builds its own WindowJournal, so no store, Fetch service or window is shared between
// slots or rows.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row for each section with no project chosen, plus the projects section with the
    // journal's project selected, to reach that project's story.
    void sections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("oneProject");
        for (const QString &section : {Section::day, Section::week, Section::fetch, Section::tasks, Section::ideas,
                                       Section::projects, Section::history, Section::archive, Section::guide})
            QTest::newRow(qPrintable(section)) << section << false;
        QTest::newRow("one project's story") << Section::projects << true;
    }

    // Opens a section and logs each shown control's role, name, value and description so a failure
    // can be read. It then checks names, choices and roles across the whole window.
    void sections()
    {
        QFETCH(QString, section);
        QFETCH(bool, oneProject);
        WindowJournal j;
        // Without the inbox file the fetch section would have no excerpt to check.
        QVERIFY(j.written);
        ContentView &window = j.make();
        window.setSection(section);
        if (oneProject)
            window.setProject(uuidText(j.project));
        pages::settle();
        // The section must have taken before its controls are inspected.
        QCOMPARE(window.section(), section);

        for (auto *i : shownControls(&window))
            qWarning() << i->role() << i->text(QAccessible::Name) << i->text(QAccessible::Value)
                       << i->text(QAccessible::Description);
        // bound() is wrapped in a lambda so it is read anew at each call rather than once.
        verifyNamesAndChoices(
            &window, [&j] { return j.bound(); }, isCard);
        verifyRoles(&window);
    }

    // A task's tick is a check box, checked when the task is done, whichever
    // way it is used; every other card shows its type as a named picture.
    void tickIsACheckBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        // The toggle row drives the tick through act, the path a screen reader takes; the click
        // row uses a plain click.
        QTest::newRow("toggle action") << QAccessibleActionInterface::toggleAction();
    }

    void tickIsACheckBox()
    {
        QFETCH(QString, how);
        WindowJournal j;
        ContentView &window = j.make();
        pages::settle();
        // The names quote the entry's text and change from "done" to "not done" once the task is
        // checked.
        const QString open = QStringLiteral("Mark “Water the beds” done");
        const QString done = QStringLiteral("Mark “Water the beds” not done");
        QAbstractButton *tick = control(window.page(), open);
        QVERIFY(tick);
        QCOMPARE(accessibleOf(tick)->role(), QAccessible::CheckBox);
        QVERIFY(accessibleOf(tick)->state().checkable);
        QVERIFY(!accessibleOf(tick)->state().checked);

        AccessibleEventSpy spy;
        if (how == QLatin1String("click"))
            tick->click();
        else
            act(window.page(), open, how);
        pages::settle();
        // The store itself, not only the widget, must record the task as completed.
        QVERIFY(j.entryWith(beds).completed);
        // The tick is looked up again by its new name, since the card may have been rebuilt.
        QAbstractButton *ticked = control(window.page(), done);
        QVERIFY(ticked);
        QVERIFY(accessibleOf(ticked)->state().checked);
        // The spy was created before the action, and at least one StateChanged event must report
        // the new tick's checked state changing.
        const auto changes = spy.of(QAccessible::StateChanged);
        QVERIFY(std::any_of(changes.begin(), changes.end(),
                            [&](const auto &e) { return e.object == ticked && e.changed.checked; }));

        // The idea beside it shows its type as a picture, not as a button.
        for (auto *card : window.page()->findChildren<EntryCard *>()) {
            if (card->entry().text != QLatin1String("A greenhouse of glass"))
                continue;
            // The idea card's icon button stays hidden; its type icon is heard as a Graphic named
            // "Idea".
            QVERIFY(card->iconButton()->isHidden());
            QAccessibleInterface *picture = accessibleOf(card->typeIcon());
            QCOMPARE(picture->role(), QAccessible::Graphic);
            QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Idea"));
        }
    }

    // Each disclosure is heard as expanded or collapsed and says when that
    // changes, as a screen reader presses it.
    void disclosures_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("guide section") << Section::guide << "sectionToggle";
        QTest::newRow("earlier fetches") << Section::fetch << "earlierFetches";
        QTest::newRow("idea folder") << Section::ideas << "folderToggle";
    }

    // Presses a section's toggle through accessibility and finds it again afterwards. Its name
    // must stay the same while expanded and collapsed swap, and a StateChanged event must report
    // both flags changing.
    void disclosures()
    {
        QFETCH(QString, section);
        QFETCH(QString, toggle);
        WindowJournal j;
        ContentView &window = j.make();
        window.setSection(section);
        pages::settle();
        // Looked up by object name among visible buttons, each time, because pressing may rebuild
        // the page and replace the widget.
        const auto find = [&]() -> QAbstractButton * {
            for (auto *b : window.page()->findChildren<QAbstractButton *>(toggle))
                if (b->isVisible())
                    return b;
            return nullptr;
        };
        QAbstractButton *button = find();
        QVERIFY(button);
        QAccessibleInterface *iface = accessibleOf(button);
        const QString name = iface->text(QAccessible::Name);
        QVERIFY(iface->state().expandable);
        const bool expanded = iface->state().expanded;
        // Before pressing, collapsed must already be the opposite of expanded.
        QCOMPARE(iface->state().collapsed, !expanded);

        AccessibleEventSpy spy;
        act(window.page(), name, QAccessibleActionInterface::pressAction());
        pages::settle();
        button = find();
        QVERIFY(button);
        iface = accessibleOf(button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->state().expanded, !expanded);
        QCOMPARE(iface->state().collapsed, expanded);
        const auto changes = spy.of(QAccessible::StateChanged);
        QVERIFY(std::any_of(changes.begin(), changes.end(), [&](const auto &e) {
            return e.name == name && e.changed.expanded && e.changed.collapsed;
        }));
        verifyRoles(&window);
    }

    // Names follow the entry: a card given its edited entry names its controls anew.
    void cardNamesFollowTheEntry()
    {
        WindowJournal j;
        ContentView &window = j.make();
        pages::settle();
        QVERIFY(control(window.page(), QStringLiteral("Mark “Water the beds” done")));
        QVERIFY(control(window.page(), QStringLiteral("More actions for “Water the beds”")));
        // The text is changed in the store only; after settling, both controls must carry the new
        // text and none may keep the old name.
        QVERIFY(j.f.store.update(j.entryWith(beds), [](Entry &e) { e.text = QStringLiteral("Water the roses"); }));
        pages::settle();
        QVERIFY(control(window.page(), QStringLiteral("Mark “Water the roses” done")));
        QVERIFY(control(window.page(), QStringLiteral("More actions for “Water the roses”")));
        QVERIFY(!control(window.page(), QStringLiteral("More actions for “Water the beds”")));
    }

    void scrollAreasTakeNoFocus()
    {
        WindowJournal j;
        ContentView &window = j.make();
        // Each scroll area must either take no focus or have an accessible name; a failing area is
        // reported by its object name.
        for (QScrollArea *area : window.findChildren<QScrollArea *>())
            QVERIFY2(area->focusPolicy() == Qt::NoFocus || !area->accessibleName().isEmpty(),
                     qPrintable(area->objectName()));
    }

    // A project row reached by Tab below the list's visible part scrolls into view.
    void projectRowScrollsIntoView()
    {
        WindowJournal j;
        // Thirty extra projects push the newProject button below the visible part of the project
        // list.
        for (int i = 0; i < 30; ++i)
            j.f.store.addProject(QStringLiteral("Project %1").arg(i), 0, QStringLiteral("leaf"));
        ContentView &window = j.make();
        auto *list = window.findChild<QScrollArea *>(QStringLiteral("projectList"));
        QVERIFY(list);
        QPushButton *create = window.findChild<QPushButton *>(QStringLiteral("newProject"));
        QVERIFY(create);
        // The button's centre, mapped into the list's viewport, must start outside it.
        QVERIFY(!list->viewport()->rect().contains(create->mapTo(list->viewport(), create->rect().center())));
        // Focus arrives with Tab's reason, as keyboard travel gives; QTRY allows the scroll to
        // happen on a later turn.
        create->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->viewport()->rect().contains(create->mapTo(list->viewport(), create->rect().center())));
    }

    void sheets_data()
    {
        // Each row pairs how the sheet is opened with the accessible name its dialog must have.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        QTest::newRow("new thought") << "compose"
                                     << "Catch a thought.";
        QTest::newRow("edit entry") << "edit"
                                    << "Refine your thought.";
        QTest::newRow("next step") << "follow"
                                   << "Where did this idea lead?";
        QTest::newRow("journey") << "thread"
                                 << "An idea, taking shape.";
        QTest::newRow("new project") << "newProject"
                                     << "Make space for a project.";
        QTest::newRow("edit project") << "editProject"
                                      << "Your project, your words.";
        QTest::newRow("fetched excerpt") << "review"
                                         << "What should Kesu keep?";
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        WindowJournal j;
        ContentView &window = j.make();
        // The experiment serves as the entry for the edit, next-step and journey sheets.
        const Entry step = j.entryWith(QStringLiteral("Measure the panes"));
        if (sheet == QLatin1String("compose"))
            window.compose(Kind::note);
        else if (sheet == QLatin1String("edit"))
            window.editEntry(step);
        else if (sheet == QLatin1String("follow"))
            window.followEntry(step);
        else if (sheet == QLatin1String("thread"))
            window.showThread(step);
        else if (sheet == QLatin1String("newProject"))
            window.createProject();
        else if (sheet == QLatin1String("editProject"))
            window.editProject(*j.f.store.project(j.project));
        else {
            // The excerpt sheet is reached from the Fetch page's review button rather than from a
            // window method.
            window.setSection(Section::fetch);
            pages::settle();
            auto *review = window.page()->findChild<QPushButton *>(QStringLiteral("reviewButton"));
            QVERIFY(review);
            review->click();
        }
        pages::settle();
        QDialog *dialog = shownSheet(&window);
        QVERIFY(dialog);
        QCOMPARE(accessibleOf(dialog)->text(QAccessible::Name), title);

        // For the project sheet the bound state is its colour number and symbol; every other sheet
        // uses the window's bound().
        auto *projectSheet = qobject_cast<ProjectEditor *>(dialog);
        verifyNamesAndChoices(
            dialog,
            [&] { return projectSheet ? QString::number(projectSheet->color()) + projectSheet->symbol() : j.bound(); },
            isCard);
        verifyRoles(dialog);
    }

    // The project sheet saves the colour and symbol chosen through the
    // accessibility tree, as a screen reader chooses them.
    void projectSheetSavesAccessibleChoices()
    {
        // Creates a project whose name is typed but whose colour and symbol are chosen only
        // through accessibility toggles, then presses Create the same way and reads back what the
        // store saved.
        WindowJournal j;
        ContentView &window = j.make();
        window.createProject();
        pages::settle();
        QPointer<QDialog> dialog = shownSheet(&window);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QWidget *>(QStringLiteral("name")), "Orchard");
        act(dialog, QStringLiteral("Plum colour"), QAccessibleActionInterface::toggleAction());
        act(dialog, QStringLiteral("Camera"), QAccessibleActionInterface::toggleAction());
        // After Plum and Camera are toggled, the Green colour and the Leaf symbol must be
        // unchecked, and symbols must be heard as radio buttons.
        QCOMPARE(accessibleOf(control(dialog, QStringLiteral("Green colour")))->state().checked, false);
        QCOMPARE(accessibleOf(control(dialog, QStringLiteral("Leaf")))->state().checked, false);
        QCOMPARE(accessibleOf(control(dialog, QStringLiteral("Camera")))->role(), QAccessible::RadioButton);
        act(dialog, QStringLiteral("Create"), QAccessibleActionInterface::pressAction());
        // After Create the dialog may be deleted or only hidden; the QPointer covers both cases.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // The new project is expected to be the store's last one.
        const Project saved = j.f.store.projects().constLast();
        QCOMPARE(saved.name, QStringLiteral("Orchard"));
        QCOMPARE(saved.color, 3);
        QCOMPARE(saved.symbol, QStringLiteral("camera"));
    }

    // Toggling Suomi through accessibility must store "fi", check it and uncheck English; toggling
    // English back must store "en".
    void guideLanguageFromTheAccessibilityTree()
    {
        WindowJournal j;
        ContentView &window = j.make();
        window.setSection(Section::guide);
        pages::settle();
        QAbstractButton *suomi = control(&window, QStringLiteral("Suomi"));
        QVERIFY(suomi);
        QCOMPARE(accessibleOf(suomi)->role(), QAccessible::RadioButton);
        act(&window, QStringLiteral("Suomi"), QAccessibleActionInterface::toggleAction());
        QCOMPARE(j.f.settings.text(QStringLiteral("guideLanguage"), QString()), QStringLiteral("fi"));
        QVERIFY(accessibleOf(control(&window, QStringLiteral("Suomi")))->state().checked);
        QVERIFY(!accessibleOf(control(&window, QStringLiteral("English")))->state().checked);
        act(&window, QStringLiteral("English"), QAccessibleActionInterface::toggleAction());
        QCOMPARE(j.f.settings.text(QStringLiteral("guideLanguage"), QString()), QStringLiteral("en"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
