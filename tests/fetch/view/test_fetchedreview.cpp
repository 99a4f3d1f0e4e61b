// The review sheet of a fetched excerpt on a real store and service: what it
// starts with, what Keep passes on, and what a failure leaves in place.
#include "fetchpagerig.h"

#include "journal/uuidtext.h"
#include "ui/look.h"
#include "ui/projectpicker.h"
#include "ui/projectsuggestions.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace kesu;

namespace {

// Adds two projects to the rig and opens one excerpt's sheet; its static helpers find the sheet's
// widgets by type or object name.
struct SheetRig : FetchPageRig
{
    // Ids of the projects open() adds, compared with the sheet's project() and with the stored
    // entry.
    std::optional<QUuid> garden;
    std::optional<QUuid> orchard;

    // An inbox of one pending excerpt, the page open on its sheet.
    FetchedReview &open(const std::optional<QString> &role = std::nullopt, bool withProject = false)
    {
        // Garden is added first, so the picker lists Unsorted, Garden, Orchard; the excerpt's text
        // names Garden, which gives the suggestions content.
        garden = store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        orchard = store->addProject(QStringLiteral("Orchard"), 1, QStringLiteral("leaf"));
        // The id a1 also ends the source URL, which becomes the entry's link after Keep.
        FetchedIdea idea = FetchPageRig::idea(QStringLiteral("a1"), 10);
        idea.text = QStringLiteral("Plant the garden beds");
        idea.role = role;
        if (withProject)
            idea.projectID = orchard;
        // Written before show() makes the service, so the service reads this inbox when it starts.
        writeInbox({idea});
        enableAll();
        FetchView &page = show();
        // Clicking the first card's review button opens the sheet; page.sheet() then returns it.
        page.cards().first()->findChild<QPushButton *>(QStringLiteral("reviewButton"))->click();
        return *page.sheet();
    }

    static QPlainTextEdit *editor(FetchedReview &s) { return s.findChild<QPlainTextEdit *>(); }
    static QPushButton *keepButton(FetchedReview &s) { return s.findChild<QPushButton *>(QStringLiteral("keep")); }
    static QLabel *error(FetchedReview &s) { return s.findChild<QLabel *>(QStringLiteral("sheetMessage")); }
    // setPlainText replaces the whole text at once, without key events.
    static void type(FetchedReview &s, const QString &text) { editor(s)->setPlainText(text); }
};

} // namespace

class TestFetchedReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsFromTheExcerpt_data()
    {
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QString>("explanation");
        const QString report =
            QStringLiteral("This is an AI report, not proof of completion. Review and correct it before keeping it.");
        const QString other = QStringLiteral("Edit this excerpt into an idea, observation or actual result. Nothing "
                                             "is marked completed automatically.");
        // Only the report role gets the warning explanation; user and no role share the other
        // text, with or without a project.
        QTest::newRow("report, with project") << std::optional<QString>(QStringLiteral("report")) << true << report;
        QTest::newRow("user") << std::optional<QString>(QStringLiteral("user")) << false << other;
        QTest::newRow("no role") << std::optional<QString>() << true << other;
    }

    void startsFromTheExcerpt()
    {
        QFETCH(std::optional<QString>, role);
        QFETCH(bool, withProject);
        QFETCH(QString, explanation);
        SheetRig rig;
        FetchedReview &sheet = rig.open(role, withProject);
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        QCOMPARE(rig.page->reviewing()->id, QStringLiteral("a1"));
        QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("explanation"))->text(), explanation);
        QCOMPARE(SheetRig::editor(sheet)->toPlainText(), QStringLiteral("Plant the garden beds"));
        auto *picker = sheet.findChild<ProjectPicker *>();
        // Without a project the picker shows Unsorted and project() is empty.
        QCOMPARE(picker->currentText(), withProject ? QStringLiteral("Orchard") : QStringLiteral("Unsorted"));
        QCOMPARE(sheet.project(), withProject ? uuidText(*rig.orchard) : QString());
        // Kind starts at note whatever the role; the suggestions never pick by themselves.
        QCOMPARE(sheet.kind(), Kind::note);
        QCOMPARE(sheet.findChild<QComboBox *>(QStringLiteral("typePicker"))->currentText(), QStringLiteral("Thought"));
        auto *suggestions = sheet.findChild<ProjectSuggestions *>();
        QVERIFY(!suggestions->autoSelect());
        QVERIFY(suggestions->hasContent()); // the text names Garden
        // Checked again after asking for suggestions: their content alone changes no project.
        QCOMPARE(sheet.project(), withProject ? uuidText(*rig.orchard) : QString());
        // No button is default or auto-default, so Return inside the sheet presses none.
        for (QPushButton *b : sheet.findChildren<QPushButton *>())
            QVERIFY(!b->autoDefault() && !b->isDefault());
        // isVisibleTo the sheet: the message label is hidden within the sheet, whatever the
        // sheet's own window state.
        QVERIFY(!SheetRig::error(sheet)->isVisibleTo(&sheet));
    }

    void keepNeedsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // Whitespace alone counts as empty; one visible character among spaces and newlines
        // enables Keep.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and newlines") << " \n\t \n" << false;
        QTest::newRow("one character") << "\n x \n" << true;
    }

    void keepNeedsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        SheetRig rig;
        FetchedReview &sheet = rig.open();
        SheetRig::type(sheet, text);
        QCOMPARE(SheetRig::keepButton(sheet)->isEnabled(), enabled);
        // keep() agrees with the button: false whenever the text is blank.
        QCOMPARE(sheet.keep(), enabled);
    }

    void keepAddsTheEntryAndCloses_data()
    {
        QTest::addColumn<int>("projectRow"); // in the picker: 0 Unsorted, 1 Garden, 2 Orchard
        // Type picker rows as these tests use them: 0 note, 1 task, 2 idea, 3 experiment, 5
        // resume.
        QTest::addColumn<int>("kindRow");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("unsorted note") << 0 << 0 << Kind::note;
        QTest::newRow("orchard plan") << 2 << 1 << Kind::task;
        QTest::newRow("garden, continue") << 1 << 5 << Kind::resume;
    }

    void keepAddsTheEntryAndCloses()
    {
        QFETCH(int, projectRow);
        QFETCH(int, kindRow);
        QFETCH(Kind, kind);
        SheetRig rig;
        // QPointer becomes null once the sheet is deleted, which QTRY_VERIFY(!sheet) waits for
        // after Keep.
        QPointer<FetchedReview> sheet = &rig.open(QStringLiteral("report"), true);
        // Leading spaces and the trailing newline are trimmed, so the entry is stored as "Planted
        // the beds".
        SheetRig::type(*sheet, QStringLiteral("  Planted the beds \n"));
        auto *picker = sheet->findChild<ProjectPicker *>();
        picker->setCurrentIndex(projectRow);
        // setCurrentIndex does not emit activated, the signal a user's choice sends, so the test
        // emits it for the sheet to take the choice.
        Q_EMIT picker->activated(projectRow);
        auto *types = sheet->findChild<QComboBox *>(QStringLiteral("typePicker"));
        types->setCurrentIndex(kindRow);
        Q_EMIT types->activated(kindRow);
        SheetRig::keepButton(*sheet)->click();

        QTRY_VERIFY(!sheet);
        QVERIFY(!rig.page->reviewing());
        QCOMPARE(rig.store->entries().size(), 1);
        const Entry entry = rig.store->entries().first();
        QCOMPARE(entry.text, QStringLiteral("Planted the beds"));
        QCOMPARE(entry.kind, kind);
        const std::optional<QUuid> project =
            projectRow == 0 ? std::nullopt : (projectRow == 1 ? rig.garden : rig.orchard);
        QCOMPARE(entry.projectID, project);
        // The entry keeps the excerpt's id and URL as fetchID and link, and the excerpt turns
        // accepted.
        QCOMPARE(entry.fetchID, std::optional<QString>(QStringLiteral("a1")));
        QCOMPARE(entry.link, std::optional<QString>(QStringLiteral("https://chatgpt.com/c/a1")));
        QCOMPARE(rig.service->ideas().first().state, QStringLiteral("accepted"));
        // The card leaves for "Earlier fetches".
        QTRY_VERIFY(rig.page->cards().isEmpty());
        rig.page->setShowHistory(true);
        QCOMPARE(rig.page->historyRows().size(), 1);
    }

    void failedSavesKeepTheSheetAsEdited_data()
    {
        QTest::addColumn<bool>("inbox"); // else the journal fails
        QTest::addColumn<QString>("prefix");
        QTest::newRow("inbox") << true << QStringLiteral("Could not save fetched ideas: ");
        QTest::newRow("journal") << false << QStringLiteral("Could not save: ");
    }

    void failedSavesKeepTheSheetAsEdited()
    {
        QFETCH(bool, inbox);
        QFETCH(QString, prefix);
        SheetRig rig;
        FetchedReview &sheet = rig.open();
        if (inbox) {
            // A folder where the inbox file was makes the inbox save fail.
            QVERIFY(rig.breakInbox());
        } else {
            // The journal file in the rig's folder is replaced by a folder, so the store's save
            // fails.
            const QString journal = rig.dir.filePath(QStringLiteral("entries.json"));
            QFile::remove(journal);
            QVERIFY(QDir().mkpath(journal));
            // The expected warning is silenced, and the test fails if it is never logged.
            QTest::ignoreMessage(QtWarningMsg, "Could not save: Is a directory");
        }
        SheetRig::type(sheet, QStringLiteral("Edited words"));
        auto *picker = sheet.findChild<ProjectPicker *>();
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        auto *types = sheet.findChild<QComboBox *>(QStringLiteral("typePicker"));
        types->setCurrentIndex(2);
        Q_EMIT types->activated(2);

        // After a failed Keep every edit stays: the text, Garden at row 1, Idea at row 2, with the
        // message shown in the error colour.
        SheetRig::keepButton(sheet)->click();
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.result() != QDialog::Accepted);
        QCOMPARE(SheetRig::editor(sheet)->toPlainText(), QStringLiteral("Edited words"));
        QCOMPARE(sheet.project(), uuidText(*rig.garden));
        QCOMPARE(picker->currentText(), QStringLiteral("Garden"));
        QCOMPARE(sheet.kind(), Kind::idea);
        QCOMPARE(types->currentText(), QStringLiteral("Idea"));
        QLabel *error = SheetRig::error(sheet);
        QVERIFY(error->isVisibleTo(&sheet));
        QVERIFY2(error->text().startsWith(prefix), qPrintable(error->text()));
        QCOMPARE(error->palette().color(QPalette::WindowText), Palette::error());
        // Plain text, so a message from the file system is never read as markup.
        QCOMPARE(error->textFormat(), Qt::PlainText);
    }

    void fetchErrorShownBeforeTheJournals()
    {
        SheetRig rig;
        FetchedReview &sheet = rig.open();
        // The Fetch error wins even when it is older than the journal's.
        const QString journal = rig.dir.filePath(QStringLiteral("entries.json"));
        // The inbox breaks first, and dismissing the card makes the inbox save fail, which sets
        // the service error; then the journal breaks and keep() fails on it.
        QVERIFY(rig.breakInbox());
        rig.page->cards().first()->findChild<QPushButton *>(QStringLiteral("dismissButton"))->click();
        QVERIFY(rig.service->error());
        QFile::remove(journal);
        QVERIFY(QDir().mkpath(journal));
        QTest::ignoreMessage(QtWarningMsg, "Could not save: Is a directory");
        QVERIFY(!sheet.keep());
        QVERIFY(rig.store->error());
        // The sheet shows the service's message although the store's failure came later.
        QCOMPARE(SheetRig::error(sheet)->text(), *rig.service->error());
    }

    void cancelStoresNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        // From the editor, where the focus is while one edits.
        QTest::newRow("Escape") << true;
    }

    void cancelStoresNothing()
    {
        QFETCH(bool, escape);
        SheetRig rig;
        QPointer<FetchedReview> sheet = &rig.open();
        SheetRig::type(*sheet, QStringLiteral("Changed my mind"));
        if (escape) {
            // The sheet must be the active window for the key to reach the focused editor; QTRY
            // waits for the focus to settle.
            QApplication::setActiveWindow(sheet);
            QPlainTextEdit *editor = SheetRig::editor(*sheet);
            editor->setFocus();
            QTRY_VERIFY(editor->hasFocus());
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            for (QPushButton *b : sheet->findChildren<QPushButton *>())
                if (b->accessibleName() == QStringLiteral("Cancel"))
                    b->click();
        }
        QTRY_VERIFY(!sheet);
        // Cancel stores nothing and leaves the excerpt pending.
        QVERIFY(!rig.page->reviewing());
        QVERIFY(rig.store->entries().isEmpty());
        QCOMPARE(rig.service->ideas().first().state, QStringLiteral("pending"));
        // Reviewing again starts from the excerpt's own text, not the discarded edit.
        rig.page->cards().first()->findChild<QPushButton *>(QStringLiteral("reviewButton"))->click();
        QCOMPARE(SheetRig::editor(*rig.page->sheet())->toPlainText(), QStringLiteral("Plant the garden beds"));
    }

    void returnReachesNoButton()
    {
        SheetRig rig;
        QPointer<FetchedReview> sheet = &rig.open();
        QApplication::setActiveWindow(sheet);
        QPlainTextEdit *editor = SheetRig::editor(*sheet);
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        editor->moveCursor(QTextCursor::End);
        // Return and Enter in the editor each add a newline, so two follow the text.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Enter);
        QCOMPARE(editor->toPlainText(), QStringLiteral("Plant the garden beds\n\n"));
        SheetRig::keepButton(*sheet)->setFocus();
        // Return on the focused Keep does nothing, as no button is default or auto-default.
        QTest::keyClick(SheetRig::keepButton(*sheet), Qt::Key_Return);
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(rig.store->entries().isEmpty());
        // Space presses the focused button, as any control.
        QTest::keyClick(SheetRig::keepButton(*sheet), Qt::Key_Space);
        QTRY_VERIFY(!sheet);
        QCOMPARE(rig.store->entries().size(), 1);
    }

    void tabCyclesOnlyFromTheEditor()
    {
        SheetRig rig;
        FetchedReview &sheet = rig.open();
        QApplication::setActiveWindow(&sheet);
        QPlainTextEdit *editor = SheetRig::editor(sheet);
        SheetRig::type(sheet, QStringLiteral("garden and orchard"));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        // The text names both projects: from the editor, the first Tab picks Garden and the second
        // Orchard, and the focus stays in the editor.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(sheet.project(), uuidText(*rig.garden));
        QVERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(sheet.project(), uuidText(*rig.orchard));
        QCOMPARE(sheet.findChild<ProjectPicker *>()->currentText(), QStringLiteral("Orchard"));

        // Away from the editor Tab only moves the focus.
        auto *types = sheet.findChild<QComboBox *>(QStringLiteral("typePicker"));
        types->setFocus();
        QTRY_VERIFY(types->hasFocus());
        // From the type picker, Tab moves the focus away and leaves Orchard chosen.
        QTest::keyClick(types, Qt::Key_Tab);
        QCOMPARE(sheet.project(), uuidText(*rig.orchard));
        QVERIFY(!types->hasFocus());
    }

    void deliveryLeavesTheSheetAlone()
    {
        SheetRig rig;
        FetchedReview &sheet = rig.open();
        SheetRig::type(sheet, QStringLiteral("my words"));
        auto *types = sheet.findChild<QComboBox *>(QStringLiteral("typePicker"));
        // Row 3 is experiment, checked below.
        types->setCurrentIndex(3);
        Q_EMIT types->activated(3);
        FetchPayload p;
        p.source = QStringLiteral("chatgpt");
        p.url = QStringLiteral("https://chatgpt.com/c/other");
        p.title = QStringLiteral("Other");
        p.messages = {{QStringLiteral("user"), QStringLiteral("a new excerpt arrives")}};
        // One excerpt received gives 1 and a second card, while the open sheet keeps its excerpt,
        // its edited text and its kind.
        QCOMPARE(rig.service->receive(p), 1);
        QTRY_COMPARE(rig.page->cards().size(), 2);
        QCOMPARE(rig.page->sheet(), &sheet);
        QCOMPARE(SheetRig::editor(sheet)->toPlainText(), QStringLiteral("my words"));
        QCOMPARE(sheet.kind(), Kind::experiment);
        QCOMPARE(sheet.idea().id, QStringLiteral("a1"));
    }
};

QTEST_MAIN(TestFetchedReview)
#include "test_fetchedreview.moc"
