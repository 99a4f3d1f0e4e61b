/*
 * Tests CaptureEditor and its CaptureNativeTextView in real, activated windows: keys that save,
 * cancel or break lines, textEdited carrying the whole text after each user edit but not after the
 * host's setText, a bound on pasted text, paragraphs kept short enough for the view to answer a
 * key at once, read-only mode, focus reports that arrive one event-loop turn later, self-focusing
 * and wrapping. Host gives a window with the editor and a second focusable field, so the focus can
 * be moved away and back. Most tests show and activate the window first, because key and focus
 * events need an active window.
 */
#include "capture/captureeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace kesu;

namespace {

// A window holding the editor and one other focusable widget.
struct Host
{
    // Declared before the two child pointers, so it exists when their initialisers parent them to
    // it; it deletes them when it goes.
    QWidget window;
    CaptureEditor *editor = new CaptureEditor(&window);
    QLineEdit *other = new QLineEdit(&window);

    Host()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(other);
        window.resize(570, 300);
    }

    bool showActive()
    {
        window.show();
        window.activateWindow();
        // False when the window is not activated in time; every caller verifies the result.
        return QTest::qWaitForWindowActive(&window);
    }

    // The view inside the editor: where tests send keys, set focus and read the displayed
    // document.
    CaptureNativeTextView *view() const { return editor->textView(); }
};

// Qt lays out a paragraph whole after every change in it: to answer a key at
// once, the view shows no paragraph much longer than this.
constexpr int quickParagraph = 4096;

// Length of the longest displayed block, compared against quickParagraph.
int longestParagraph(const QPlainTextEdit *view)
{
    int longest = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

// QTest::keyClicks cannot send text outside Latin-1's printable range.
void typeText(QWidget *target, const QString &text)
{
    // Each character becomes its own key click with Key_unknown as the key code and the character
    // as its text, so the view inserts it as typed.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestCaptureEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void everyEditHandsBackTheWholeText();
    void hostTextReplacesOnlyWhenDifferent();
    void pasteIsBounded_data();
    void pasteIsBounded();
    void longTextIsWholeAndTakesTheNextKey_data();
    void longTextIsWholeAndTakesTheNextKey();
    void disabledIsReadOnlyAndKeepsFocus();
    void focusChangesArriveOneTurnLater();
    void noReportOnceTheViewIsGone();
    void focusesItselfInAVisibleWindow();
    void wrapsAtTheVisibleWidth();
};

void TestCaptureEditor::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("cancels");

    // The same text keys() sets first, so rows that add nothing expect it unchanged.
    const QString typed = QStringLiteral("plant roses");
    QTest::newRow("Return saves and adds nothing") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << typed << 1 << 0;
    QTest::newRow("keypad Enter saves") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << typed << 1
                                        << 0;
    QTest::newRow("Shift-Return breaks the line")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << typed + QLatin1Char('\n') << 0 << 0;
    QTest::newRow("Shift-Enter breaks the line")
        << int(Qt::Key_Enter) << (Qt::ShiftModifier | Qt::KeypadModifier) << typed + QLatin1Char('\n') << 0 << 0;
    // Control does not turn Return into a line break; only Shift does.
    QTest::newRow("only Shift counts: Control-Return saves")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << typed << 1 << 0;
    QTest::newRow("Escape cancels and keeps the text")
        << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << typed << 0 << 1;
    // Tab is inserted as text instead of moving the focus to the other field.
    QTest::newRow("Tab is typed") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << typed + QLatin1Char('\t') << 0 << 0;
}

void TestCaptureEditor::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, saves);
    QFETCH(int, cancels);

    Host host;
    QVERIFY(host.showActive());
    host.editor->setText(QStringLiteral("plant roses"));
    QSignalSpy saved(host.editor, &CaptureEditor::save);
    QSignalSpy cancelled(host.editor, &CaptureEditor::cancel);
    QSignalSpy edited(host.editor, &CaptureEditor::textEdited);

    // The spies started after setText, so they count only this key.
    QTest::keyClick(host.view(), Qt::Key(key), modifiers);
    QCOMPARE(host.editor->text(), text);
    QCOMPARE(saved.size(), saves);
    QCOMPARE(cancelled.size(), cancels);
    // A real line break reaches the draft as "\n", not as a soft line separator.
    if (text != QStringLiteral("plant roses")) {
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.last().first().toString(), text);
    } else {
        QCOMPARE(edited.size(), 0);
    }
}

void TestCaptureEditor::everyEditHandsBackTheWholeText()
{
    Host host;
    QVERIFY(host.showActive());
    QSignalSpy edited(host.editor, &CaptureEditor::textEdited);
    // keyClicks sends one key per character, so "ab" yields two edits, "a" then "ab".
    QTest::keyClicks(host.view(), QStringLiteral("ab"));
    QCOMPARE(edited.size(), 2);
    QCOMPARE(edited.at(0).first().toString(), QStringLiteral("a"));
    QCOMPARE(edited.at(1).first().toString(), QStringLiteral("ab"));

    // A no-break space stays one; the plain-text view of the document would make it an ordinary space.
    typeText(host.view(), QStringLiteral("\u00a0é"));
    QCOMPARE(host.editor->text(), QStringLiteral("ab\u00a0é"));
    QCOMPARE(edited.last().first().toString(), QStringLiteral("ab\u00a0é"));

    // Backspace removes the é, and the signal still carries the whole remaining text.
    QTest::keyClick(host.view(), Qt::Key_Backspace);
    QCOMPARE(edited.last().first().toString(), QStringLiteral("ab\u00a0"));
}

void TestCaptureEditor::pasteIsBounded_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selected"); // characters selected at the end of before
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<qsizetype>("kept"); // of the pasted text

    // The bound holds for the whole text after the paste, not for the clipboard alone: with "ab"
    // already there, only bound - 2 pasted characters fit.
    const qsizetype bound = CaptureNativeTextView::maxPastedText;
    QTest::newRow("small") << QStringLiteral("ab") << 0 << QStringLiteral("cd") << qsizetype(2);
    // 2 + (bound - 2) = bound: the paste fits exactly and nothing is cut.
    QTest::newRow("fills it exactly") << QStringLiteral("ab") << 0 << QString(bound - 2, u'x') << bound - 2;
    // Three times the bound is cut to the bound - 2 characters that fit after "ab".
    QTest::newRow("cut to fit") << QStringLiteral("ab") << 0 << QString(bound * 3, u'x') << bound - 2;
    // The selected "cd" is replaced, leaving "ab", so bound - 2 of the paste fits.
    QTest::newRow("selection replaced") << QStringLiteral("abcd") << 2 << QString(bound, u'x') << bound - 2;
    // An emoji is two code units; half of one is not kept.
    const QString foxAtTheEnd = QString(bound + 1, u'x').replace(bound - 2, 2, QStringLiteral("🦊"));
    QTest::newRow("no half emoji") << QStringLiteral("a") << 0 << foxAtTheEnd << bound - 2;
}

// A paste far beyond anything typed (a whole file copied by mistake) is cut
// to what the draft can hold, instead of freezing the panel.
void TestCaptureEditor::pasteIsBounded()
{
    QFETCH(QString, before);
    QFETCH(int, selected);
    QFETCH(QString, pasted);
    QFETCH(qsizetype, kept);
    CaptureEditor editor;
    editor.setText(before);
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Extends the selection leftwards from the end by selected characters; 0 leaves a bare cursor
    // at the end.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, selected);
    editor.textView()->setTextCursor(cursor);
    QSignalSpy edited(&editor, &CaptureEditor::textEdited);
    // The paste reads from the system clipboard, so the text is put there first.
    QApplication::clipboard()->setText(pasted);
    editor.textView()->paste();
    const QString expected = before.left(before.size() - selected) + pasted.left(kept);
    // Sizes first, so a failure reports two lengths; the strings themselves are compared with
    // QVERIFY to avoid printing texts the size of the bound.
    QCOMPARE(editor.text().size(), expected.size());
    QVERIFY(editor.text() == expected);
    QVERIFY(!edited.isEmpty());
    QVERIFY(edited.last().first().toString() == expected);
}

void TestCaptureEditor::longTextIsWholeAndTakesTheNextKey_data()
{
    QTest::addColumn<bool>("pasted"); // else a draft the host shows
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("kept");

    const qsizetype bound = CaptureNativeTextView::maxPastedText;
    // A draft the host sets at exactly the bound is kept whole.
    QTest::newRow("stored draft at the bound") << false << QString(bound, u'x') << bound;
    // Kept whole, unlike the pastes cut in pasteIsBounded: this row and the next rely on
    // maxPastedText being at least the text's length.
    QTest::newRow("paste of a million") << true << QString(1'000'000, u'y') << qsizetype(1'000'000);
    // "plant roses " is 12 characters; repeated 100,000 times it is 1,200,000.
    QTest::newRow("paste of a million in words")
        << true << QStringLiteral("plant roses ").repeated(100'000) << qsizetype(1'200'000);
}

// A text without breaks (a file or a link copied by mistake) as long as the
// draft may be: all of it is kept, and the next key lands at once.
void TestCaptureEditor::longTextIsWholeAndTakesTheNextKey()
{
    QFETCH(bool, pasted);
    QFETCH(QString, text);
    QFETCH(qsizetype, kept);
    Host host;
    // The paste happens before the window is shown.
    if (pasted) {
        QApplication::clipboard()->setText(text);
        host.view()->paste();
    } else {
        host.editor->setText(text);
    }
    const QString whole = text.left(kept);
    QVERIFY(host.editor->text() == whole);
    // The text comes back unbroken while no displayed block exceeds quickParagraph, so the view
    // splits long text into short paragraphs for display only; on failure the message gives the
    // longest length.
    QVERIFY2(longestParagraph(host.view()) <= quickParagraph, qPrintable(QString::number(longestParagraph(host.view()))));

    QVERIFY(host.showActive());
    QSignalSpy edited(host.editor, &CaptureEditor::textEdited);
    // From the end, Backspace and "!" replace the last character: two edits.
    host.view()->moveCursor(QTextCursor::End);
    QTest::keyClick(host.view(), Qt::Key_Backspace);
    QTest::keyClicks(host.view(), QStringLiteral("!"));
    const QString typed = whole.chopped(1) + u'!';
    QCOMPARE(edited.size(), 2);
    QVERIFY(edited.last().first().toString() == typed);
    QVERIFY(host.editor->text() == typed);
    // Lets any deferred work on the display run before the paragraph lengths are checked again.
    QCoreApplication::processEvents();
    QVERIFY(longestParagraph(host.view()) <= quickParagraph);
}

void TestCaptureEditor::hostTextReplacesOnlyWhenDifferent()
{
    Host host;
    QVERIFY(host.showActive());
    QSignalSpy edited(host.editor, &CaptureEditor::textEdited);

    host.editor->setText(QStringLiteral("first line\nsecond"));
    QCOMPARE(host.editor->text(), QStringLiteral("first line\nsecond"));
    // The cursor ends after the text: "first line\nsecond" is 17 characters.
    QCOMPARE(host.view()->textCursor().position(), 17);
    // The host's own write is not handed back to it.
    QCOMPARE(edited.size(), 0);

    // The same text again leaves the cursor and the selection where the user put them.
    QTextCursor cursor = host.view()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    host.view()->setTextCursor(cursor);
    // Identical text, so nothing is replaced and the selection from 2 to 5 stays.
    host.editor->setText(QStringLiteral("first line\nsecond"));
    QCOMPARE(host.view()->textCursor().selectionStart(), 2);
    QCOMPARE(host.view()->textCursor().selectionEnd(), 5);

    // Cleared after a save: empty, ready for the next thought.
    host.editor->setText(QString());
    QCOMPARE(host.editor->text(), QString());
    // Typing into the cleared editor starts a fresh text.
    QTest::keyClicks(host.view(), QStringLiteral("x"));
    QCOMPARE(host.editor->text(), QStringLiteral("x"));
}

void TestCaptureEditor::disabledIsReadOnlyAndKeepsFocus()
{
    Host host;
    QVERIFY(host.showActive());
    host.view()->setFocus();
    QTRY_VERIFY(host.view()->hasFocus());
    host.editor->setText(QStringLiteral("dictating"));

    // Read-only: typed characters, Shift-Return and Backspace below all leave the text as it was,
    // and the focus stays.
    host.editor->setEditingEnabled(false);
    QVERIFY(host.view()->hasFocus());
    QTest::keyClicks(host.view(), QStringLiteral("xyz"));
    QTest::keyClick(host.view(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(host.view(), Qt::Key_Backspace);
    QCOMPARE(host.editor->text(), QStringLiteral("dictating"));
    QVERIFY(host.view()->hasFocus());

    // Enabled again, typing resumes at the cursor, still at the end.
    host.editor->setEditingEnabled(true);
    QTest::keyClicks(host.view(), QStringLiteral("!"));
    QCOMPARE(host.editor->text(), QStringLiteral("dictating!"));
}

void TestCaptureEditor::focusChangesArriveOneTurnLater()
{
    Host host;
    QVERIFY(host.showActive());
    host.other->setFocus();
    QTRY_VERIFY(host.other->hasFocus());
    // Flushes the late report from moving the focus to the other field, so the spy below starts at
    // zero.
    QCoreApplication::processEvents();

    QSignalSpy focus(host.editor, &CaptureEditor::focusChanged);
    host.view()->setFocus();
    QVERIFY(host.view()->hasFocus());
    // The view already has the focus, but the report is queued for a later turn of the event loop.
    QCOMPARE(focus.size(), 0);
    QTRY_COMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).first().toBool(), true);

    host.other->setFocus();
    // Losing the focus is reported late in the same way.
    QCOMPARE(focus.size(), 1);
    QTRY_COMPARE(focus.size(), 2);
    QCOMPARE(focus.at(1).first().toBool(), false);
}

void TestCaptureEditor::noReportOnceTheViewIsGone()
{
    auto host = std::make_unique<Host>();
    QVERIFY(host->showActive());
    host->other->setFocus();
    QTRY_VERIFY(host->other->hasFocus());
    QCoreApplication::processEvents();

    int reports = 0;
    // Connected to the view's own signal; the view is destroyed with the host.
    QObject::connect(host->view(), &CaptureNativeTextView::focusChanged, [&reports] { ++reports; });
    host->view()->setFocus();
    // The host goes while the gained-focus report is still pending; processing events and waiting
    // 20 ms then show that no report arrives for the destroyed view.
    host.reset();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QCOMPARE(reports, 0);
}

void TestCaptureEditor::focusesItselfInAVisibleWindow()
{
    // Built and placed while the window is hidden: no focus yet.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(other);
    // Made without a parent; adding it to the layout puts it into the hidden window.
    auto *editor = new CaptureEditor;
    layout->addWidget(editor);
    // Runs pending events, including any focus attempt the editor queued, while the window is
    // still hidden.
    QCoreApplication::processEvents();
    QVERIFY(!editor->textView()->hasFocus());

    // Shown, it takes the focus by itself although another field comes first.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Polls, since the editor takes the focus on a turn after the window becomes active.
    QTRY_VERIFY(editor->textView()->hasFocus());
}

void TestCaptureEditor::wrapsAtTheVisibleWidth()
{
    Host host;
    QVERIFY(host.showActive());
    // A 400-character word with no break point, followed by words that can wrap.
    host.editor->setText(QString(400, QLatin1Char('w')) + QStringLiteral(" and a few more words to wrap"));
    QCoreApplication::processEvents();
    // Maximum 0: nothing to scroll sideways, so even the long word is wrapped at the visible
    // width.
    QCOMPARE(host.view()->horizontalScrollBar()->maximum(), 0);
    // The text has no line breaks and stays far below quickParagraph, so it is one block and its
    // layout's line count is the number of wrapped lines.
    const auto lines = [&host] { return host.view()->document()->firstBlock().layout()->lineCount(); };
    const int narrow = lines();
    QVERIFY(narrow > 1);

    // Wider, fewer lines.
    host.window.resize(1100, 300);
    QCoreApplication::processEvents();
    // Polls, as the new layout after the resize may land on a later turn.
    QTRY_VERIFY(lines() < narrow);
    QCOMPARE(host.view()->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestCaptureEditor)
#include "test_captureeditor.moc"
