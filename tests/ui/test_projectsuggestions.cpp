/*
 * Tests the row of project chips that ProjectSuggestions shows under a text field, against a Store
 * in a temporary directory. init builds a fresh store with four projects before each test. Host
 * lays out a field and a holder containing the row, and feeds every selectionChanged back through
 * setSelection, the way a host adopts the user's choice. The tests cover which chips and caption a
 * text and selection produce, when Tab cycles the selection, that Tab is ignored in other or
 * hidden windows, chip clicks, chip heights while the matches change, and automatic selection,
 * including the earlier selection returning when an automatic pick is withdrawn.
 */
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/projectsuggestions.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace kesu;

namespace {

// A text field with the row under it, as a host lays them out; the host
// takes every choice of the row as its selection.
struct Host
{
    // The row is created without a parent; adding it to the holder's layout below reparents it
    // into the window's tree.
    explicit Host(Store &store)
        : row(new ProjectSuggestions(store))
    {
        auto *stack = new QVBoxLayout(&window);
        stack->addWidget(field);
        stack->addWidget(holder);
        auto *inner = new QVBoxLayout(holder);
        inner->addWidget(row);
        // Echoing each choice back makes the row's selection follow the user's picks, such as chip
        // clicks and Tab. With the row as the connection's context, the connection goes away
        // together with the row.
        QObject::connect(row, &ProjectSuggestions::selectionChanged, row,
                         [this](const QString &id) { row->setSelection(id); });
        // Gives the row room beside the field, so the chips have space to lay out and keep their
        // height.
        window.resize(400, 200);
    }

    void show()
    {
        window.show();
        // Waits until the window is exposed before focusing, so the field can take focus and the
        // key events that follow.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
    }

    // Declared first, so it exists before field and holder take it as their parent. Destroying it
    // deletes them and the row it now owns.
    QWidget window;
    QPlainTextEdit *field = new QPlainTextEdit(&window);
    QWidget *holder = new QWidget(&window);
    ProjectSuggestions *row;
};

QStringList chipTexts(const ProjectSuggestions &row)
{
    QStringList texts;
    // Lists the chips' texts in the row's order, which the tests compare as a whole list.
    for (const QPushButton *chip : row.chips())
        texts.append(chip->text());
    return texts;
}

QStringList chipSymbols(const ProjectSuggestions &row)
{
    QStringList symbols;
    // Reads the symbol name each chip exposes; the selected project's chip shows
    // "checkmark.circle.fill" instead of its own symbol.
    for (const QPushButton *chip : row.chips())
        symbols.append(chip->property("symbolName").toString());
    return symbols;
}

} // namespace

class TestProjectSuggestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheMatches_data();
    void showsTheMatches();
    void tabCyclesOnlyWhenAccepted_data();
    void tabCyclesOnlyWhenAccepted();
    void tabInAnotherOrAHiddenWindowIsNeverTaken_data();
    void tabInAnotherOrAHiddenWindowIsNeverTaken();
    void chipSelectsItsProject();
    void chipsKeepTheirHeightWhenTheMatchesChange_data();
    void chipsKeepTheirHeightWhenTheMatchesChange();
    void automaticSelection_data();
    void automaticSelection();

private:
    QString id(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
};

void TestProjectSuggestions::init()
{
    // Runs before every test, so each test starts from an empty directory with these four projects
    // only.
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<Store>(m_dir->path());
    // Three projects share the shortcut "gd"; "Roses" has none.
    m_store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
    // Colours 0 to 3 and distinct symbols let the chip texts and symbols tell the projects apart.
    m_store->addProject(QStringLiteral("Greenhouse"), 1, QStringLiteral("book"), {QStringLiteral("gd")});
    m_store->addProject(QStringLiteral("Grove"), 2, QStringLiteral("camera"), {QStringLiteral("gd")});
    m_store->addProject(QStringLiteral("Roses"), 3, QStringLiteral("leaf"));
}

void TestProjectSuggestions::cleanup()
{
    // Destroying the store here ends each test with no store open.
    m_store.reset();
}

// Maps a project name to the UUID text the row uses for selections, taken from the store's current
// projects.
QString TestProjectSuggestions::id(const QString &name) const
{
    for (const Project &p : m_store->projects()) {
        if (p.name == name)
            return uuidText(p.id);
    }
    // So a row's "" means no selection, and a name that matches no project becomes a selection
    // that none of the chips carries.
    return name; // an unknown name stands for itself ("" is no selection)
}

void TestProjectSuggestions::showsTheMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("autoSelect");
    QTest::addColumn<QString>("caption"); // "": the row is collapsed
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QStringList>("symbols");

    QTest::newRow("no match") << "buy milk"
                              << "" << false << "" << QStringList() << QStringList();
    // A single match that is not selected invites Tab. The chip text is "name · what matched",
    // here the name itself.
    QTest::newRow("one match, not selected")
        << "roses by the fence"
        << "" << false << "Suggested project · Tab to select" << QStringList{"Roses · Roses"} << QStringList{"leaf"};
    // With auto-select on, the match appears as picked automatically, even though another project
    // was selected by hand.
    QTest::newRow("one match, another project selected")
        << "roses by the fence"
        << "Garden" << true << "Project detected automatically" << QStringList{"Roses · Roses"} << QStringList{"leaf"};
    // Once the only match is already selected, the caption is empty and the row collapses, but its
    // one chip still carries the checkmark.
    QTest::newRow("one match, already selected")
        << "roses"
        << "Roses" << false << "" << QStringList{"Roses · Roses"} << QStringList{"checkmark.circle.fill"};
    // Three projects match through the shared alias, and the selected one's chip shows the
    // checkmark in place of its book symbol.
    QTest::newRow("several, one selected") << "gd beans"
                                           << "Greenhouse" << false << "Several matches · Tab cycles projects"
                                           << QStringList{"Garden · gd", "Greenhouse · gd", "Grove · gd"}
                                           << QStringList{"leaf", "checkmark.circle.fill", "camera"};
    // Grove matches by its name as well as by "gd", and is listed before the alias-only matches.
    QTest::newRow("name before alias") << "gd grove"
                                       << "" << true << "Several matches · Tab cycles projects"
                                       << QStringList{"Grove · Grove", "Garden · gd", "Greenhouse · gd"}
                                       << QStringList{"camera", "leaf", "book"};
}

void TestProjectSuggestions::showsTheMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, selection);
    QFETCH(bool, autoSelect);
    QFETCH(QString, caption);
    QFETCH(QStringList, chips);
    QFETCH(QStringList, symbols);

    Host host(*m_store);
    // Shown by hand here, so the automatic choice does not get in the way.
    host.row->setText(text);
    host.row->setSelection(id(selection));
    host.row->setAutoSelect(autoSelect);
    host.show();

    QCOMPARE(host.row->caption(), caption);
    // Visibility follows the caption: the row shows exactly when it has something to say.
    QCOMPARE(host.row->isVisible(), !caption.isEmpty());
    QCOMPARE(chipTexts(*host.row), chips);
    QCOMPARE(chipSymbols(*host.row), symbols);
}

void TestProjectSuggestions::tabCyclesOnlyWhenAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("acceptsTab");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("chosen"); // "-": the key went on to the field

    const int tab = Qt::Key_Tab;
    const int none = Qt::NoModifier;
    // A "-" in the chosen column means the row let the key through, so a plain Tab lands in the
    // field as a tab character.
    QTest::newRow("no match") << "buy milk"
                              << "" << true << tab << none << "-";
    // Tab still chooses Roses even though the row is collapsed, because that match is already
    // selected.
    QTest::newRow("one match, selected, row hidden") << "roses"
                                                     << "Roses" << true << tab << none << "Roses";
    QTest::newRow("one match, not selected") << "roses"
                                             << "" << true << tab << none << "Roses";
    // Tab moves to the match after the current selection: Greenhouse goes to Grove, and Grove
    // wraps around to Garden.
    QTest::newRow("second of three") << "gd"
                                     << "Greenhouse" << true << tab << none << "Grove";
    QTest::newRow("last wraps to the first") << "gd"
                                             << "Grove" << true << tab << none << "Garden";
    // A selection that is not among the matches starts the cycle from the first match, Garden.
    QTest::newRow("selection not among them") << "gd"
                                              << "Roses" << true << tab << none << "Garden";
    // The keypad flag is ignored, so a keypad Tab cycles like a plain one.
    QTest::newRow("keypad flag does not count") << "gd"
                                                << "" << true << tab << int(Qt::KeypadModifier) << "Garden";
    // When Tab is not accepted, or comes with any modifier or as Backtab, or another key is
    // pressed, the row passes it on.
    QTest::newRow("not accepted") << "gd"
                                  << "Garden" << false << tab << none << "-";
    QTest::newRow("Shift") << "gd"
                           << "Garden" << true << tab << int(Qt::ShiftModifier) << "-";
    QTest::newRow("Backtab") << "gd"
                             << "Garden" << true << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "-";
    QTest::newRow("Control") << "gd"
                             << "Garden" << true << tab << int(Qt::ControlModifier) << "-";
    QTest::newRow("Alt") << "gd"
                         << "Garden" << true << tab << int(Qt::AltModifier) << "-";
    QTest::newRow("Super") << "gd"
                           << "Garden" << true << tab << int(Qt::MetaModifier) << "-";
    QTest::newRow("another key") << "gd"
                                 << "Garden" << true << int(Qt::Key_Space) << none << "-";
}

void TestProjectSuggestions::tabCyclesOnlyWhenAccepted()
{
    QFETCH(QString, text);
    QFETCH(QString, selection);
    QFETCH(bool, acceptsTab);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, chosen);

    Host host(*m_store);
    host.row->setText(text);
    host.row->setSelection(id(selection));
    host.row->setAcceptsTab(acceptsTab);
    host.show();
    QSignalSpy choices(host.row, &ProjectSuggestions::selectionChanged);

    QTest::keyClick(host.field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (chosen == QLatin1String("-")) {
        QCOMPARE(choices.count(), 0);
        QCOMPARE(host.row->selection(), id(selection));
        // Only a plain Tab is checked against the field, since it is the one key here that
        // QPlainTextEdit inserts as text.
        if (key == Qt::Key_Tab && modifiers == Qt::NoModifier)
            QCOMPARE(host.field->toPlainText(), QStringLiteral("\t")); // the field had it
    } else {
        QCOMPARE(choices.count(), 1); // a repeated choice is still a choice
        QCOMPARE(choices.at(0).at(0).toString(), id(chosen));
        // The field stayed empty, which shows the row consumed the Tab instead of forwarding it.
        QVERIFY(host.field->toPlainText().isEmpty());
    }
}

void TestProjectSuggestions::tabInAnotherOrAHiddenWindowIsNeverTaken_data()
{
    QTest::addColumn<bool>("hostShown");
    QTest::addColumn<bool>("holderShown");
    QTest::addColumn<bool>("intoOtherWindow");
    QTest::addColumn<bool>("taken");
    // Tab is taken only when it is sent to the row's own field while both the window and the
    // holder are shown.
    QTest::newRow("own window, shown") << true << true << false << true;
    QTest::newRow("another window, host shown") << true << true << true << false;
    QTest::newRow("another window, host hidden") << false << true << true << false;
    QTest::newRow("own window, hidden") << false << true << false << false;
    QTest::newRow("own window, row's place hidden") << true << false << false << false;
}

void TestProjectSuggestions::tabInAnotherOrAHiddenWindowIsNeverTaken()
{
    QFETCH(bool, hostShown);
    QFETCH(bool, holderShown);
    QFETCH(bool, intoOtherWindow);
    QFETCH(bool, taken);

    Host host(*m_store);
    host.row->setText(QStringLiteral("gd"));
    host.row->setAcceptsTab(true); // as a hidden panel may still say
    host.show();
    // Hides only the holder, so the row's window stays shown while the row itself can no longer be
    // seen.
    host.holder->setVisible(holderShown);
    if (!hostShown)
        host.window.hide();

    QPlainTextEdit other; // the entry editor, the main window …
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The second window takes focus, as another editor of the application would while the host
    // stays open.
    other.setFocus();

    QSignalSpy choices(host.row, &ProjectSuggestions::selectionChanged);
    QPlainTextEdit *target = intoOtherWindow ? &other : host.field;
    QTest::keyClick(target, Qt::Key_Tab);
    QCOMPARE(choices.count(), taken ? 1 : 0);
    // A Tab that is not taken goes to whichever field it was sent to, and is inserted there as a
    // tab character.
    QCOMPARE(target->toPlainText(), taken ? QString() : QStringLiteral("\t"));
}

void TestProjectSuggestions::chipSelectsItsProject()
{
    Host host(*m_store);
    host.row->setText(QStringLiteral("gd"));
    host.show();
    QSignalSpy choices(host.row, &ProjectSuggestions::selectionChanged);

    // Chip 1 is Greenhouse, because the "gd" matches list Garden, Greenhouse and Grove in that
    // order.
    QTest::mouseClick(host.row->chips().at(1), Qt::LeftButton);
    QCOMPARE(choices.count(), 1);
    QCOMPARE(choices.at(0).at(0).toString(), id(QStringLiteral("Greenhouse")));
    // Through Host's echo, the chosen project's chip now shows the checkmark symbol.
    QCOMPARE(chipSymbols(*host.row), (QStringList{"leaf", "checkmark.circle.fill", "camera"}));

    // Clicking the selected chip again changes nothing.
    QTest::mouseClick(host.row->chips().at(1), Qt::LeftButton);
    // A second click on the already selected chip emits nothing, unlike a repeated Tab choice.
    QCOMPARE(choices.count(), 1);
}

void TestProjectSuggestions::chipsKeepTheirHeightWhenTheMatchesChange_data()
{
    QTest::addColumn<QStringList>("typed");
    // The last key of a word brings a new match, or one goes.
    QTest::newRow("a name joins") << QStringList{"gd plant", "gd plant rose", "gd plant roses"};
    QTest::newRow("a name leaves") << QStringList{"gd plant roses", "gd plant rose"};
    QTest::newRow("from none") << QStringList{"plant", "plant roses"};
}

void TestProjectSuggestions::chipsKeepTheirHeightWhenTheMatchesChange()
{
    QFETCH(QStringList, typed);
    Host host(*m_store);
    host.show();
    for (const QString &text : typed) {
        host.row->setText(text);
        // Steps whose text matches nothing leave no chips to measure, so they are skipped.
        if (host.row->chips().isEmpty())
            continue;
        // At once, and still once the event loop has run.
        for (int turn = 0; turn < 2; ++turn) {
            QVERIFY(host.row->isVisible());
            for (const QPushButton *chip : host.row->chips()) {
                QVERIFY2(!chip->isHidden(), qPrintable(text));
                // Each chip's container must be at least as tall as the chip wants to be.
                QVERIFY2(chip->parentWidget()->height() >= chip->sizeHint().height(), qPrintable(text));
            }
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(host.row->chips().first()->isVisible());
        const QWidget *chip = host.row->chips().first();
        // Clips the first chip's rectangle to the window, so a chip pushed partly below its edge
        // shows up as a shorter height.
        const QRect shown = QRect(chip->mapTo(&host.window, QPoint(0, 0)), chip->size()) & host.window.rect();
        QCOMPARE(shown.height(), chip->sizeHint().height());
    }
}

void TestProjectSuggestions::automaticSelection_data()
{
    // Steps: "text=…" the host's text changes, "chip=Name" the user clicks a
    // chip, "host=Name" the host's own picker sets the selection, "add=Name"
    // a project is added, "expect=Name" (empty for none).
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("selected at once, withdrawn when the text stops naming it")
        << QStringList{"text=roses here", "expect=Roses", "text=tulips here", "expect="};
    QTest::newRow("first text already names it") << QStringList{"text=gd grove", "expect=Grove"};
    QTest::newRow("a pick from the host's picker stays")
        << QStringList{"text=roses here", "expect=Roses", "host=Garden", "text=tulips here", "expect=Garden"};
    // "gd" matches three projects through the alias alone, so nothing is picked automatically.
    // Adding "grove" brings in a match by name, which replaces the user's chip.
    QTest::newRow("new matches with one automatic replace the user's chip")
        << QStringList{"text=gd", "expect=", "chip=Greenhouse", "expect=Greenhouse", "text=gd grove", "expect=Grove"};
    QTest::newRow("same matches keep the user's chip")
        << QStringList{"text=gd", "chip=Greenhouse", "text=gd beans", "expect=Greenhouse"};
    // "grove plan" names both Grove and the added "Grove Plan", and two name matches pick neither.
    QTest::newRow("two name matches choose nothing") << QStringList{"add=Grove Plan", "text=grove plan", "expect="};
    QTest::newRow("a new project is looked at like typing")
        << QStringList{"text=tulips here", "expect=", "add=Tulips", "expect=Tulips"};
    // A pick the text takes back returns to the selection that stood before
    // it: the host's (a step's project) or the user's, never none instead.
    QTest::newRow("withdrawn, the host's selection comes back")
        << QStringList{"host=Garden", "text=third roses", "expect=Roses", "text=third rosesx", "expect=Garden"};
    // The selections form a stack. Garden is under Roses, Roses is under Grove, and once "gd"
    // withdraws the pick, Garden comes back instead of none.
    QTest::newRow("one pick after another, the selection before both comes back")
        << QStringList{"host=Garden", "text=roses", "expect=Roses", "text=gd grove", "expect=Grove",
                       "text=gd", "expect=Garden"};
    QTest::newRow("withdrawn, the user's chip comes back")
        << QStringList{"text=gd", "chip=Greenhouse", "text=gd grove", "expect=Grove", "text=gd", "expect=Greenhouse"};
    // A host pick made over an automatic one replaces that pick as the selection to return to
    // later.
    QTest::newRow("a host's pick made over the automatic one is what comes back later")
        << QStringList{"text=roses", "expect=Roses", "host=Garden", "text=gd grove", "expect=Grove", "text=gd",
                       "expect=Garden"};
}

void TestProjectSuggestions::automaticSelection()
{
    QFETCH(QStringList, steps);
    Host host(*m_store);
    host.row->setAutoSelect(true);
    host.show();
    for (const QString &step : steps) {
        // Takes everything after the first '='. "expect=" gives "", which id maps to no selection.
        const QString value = step.section(QLatin1Char('='), 1);
        if (step.startsWith(QLatin1String("text="))) {
            host.row->setText(value);
        } else if (step.startsWith(QLatin1String("chip="))) {
            // Picks the project through choose, the same path a chip click takes.
            host.row->choose(*parseUuid(id(value)));
        } else if (step.startsWith(QLatin1String("host="))) {
            host.row->setSelection(id(value));
        } else if (step.startsWith(QLatin1String("add="))) {
            // A project added to the store is matched against the text that is already there, as
            // "a new project is looked at like typing" expects.
            QVERIFY(m_store->addProject(value, 0, QStringLiteral("leaf")));
        } else {
            // The failure message names the step whose expectation failed.
            QVERIFY2(host.row->selection() == id(value), qPrintable(step));
        }
    }
}

QTEST_MAIN(TestProjectSuggestions)
#include "test_projectsuggestions.moc"
