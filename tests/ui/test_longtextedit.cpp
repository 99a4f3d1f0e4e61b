#include "ui/longtextedit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using namespace kesu;

namespace {

constexpr int limit = LongTextEdit::longestShownParagraph;

int longestParagraph(const LongTextEdit &edit)
{
    int longest = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

QString repeated(const QString &piece, qsizetype length)
{
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text.append(piece);
    return text;
}

// The editor as a host shows it, as wide as the capture panel's.
struct Shown
{
    LongTextEdit edit;

    Shown()
    {
        edit.resize(518, 200);
        edit.show();
        edit.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&edit); }

    // Where an offset of the text lies in the document, in which each break
    // of the view takes a place of its own.
    int positionOf(const QString &text, qsizetype offset) const
    {
        qsizetype start = 0; // the text's offset at the paragraph's start
        QTextBlock block = edit.document()->begin();
        for (; block.next().isValid(); block = block.next()) {
            const qsizetype end = start + block.length() - 1;
            if (offset <= end)
                break;
            start = end < text.size() && text.at(end) == u'\n' ? end + 1 : end;
        }
        return block.position() + int(offset - start);
    }
};

// A clipboard's data that notes each format a paste reads of it.
class ReadMime : public QMimeData
{
public:
    mutable QStringList read;

protected:
    QVariant retrieveData(const QString &type, QMetaType meta) const override
    {
        read.append(type);
        return QMimeData::retrieveData(type, meta);
    }
};

} // namespace

class TestLongTextEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsAnyTextWhole_data();
    void holdsAnyTextWhole();
    void editsAtAViewBreak_data();
    void editsAtAViewBreak();
    void typingPastTheLengthSplitsTheParagraph();
    void copiesLeaveTheViewsBreaksOut();
    void tellsOfTextChangesOnly();
    void pastesTextAlone_data();
    void pastesTextAlone();
};

void TestLongTextEdit::holdsAnyTextWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pasted"); // the text as a paste keeps it

    const QString million(1'000'000, u'x');
    QTest::newRow("short") << QStringLiteral("plant roses") << QStringLiteral("plant roses");
    QTest::newRow("lines") << QStringLiteral("first\nsecond\n\nthird\n") << QStringLiteral("first\nsecond\n\nthird\n");
    QTest::newRow("no-break space, line separator, tab")
        << QStringLiteral("a\u00a0b\u2028c\td") << QStringLiteral("a\u00a0b\u2028c\td");
    QTest::newRow("Windows and old Mac line ends") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
    QTest::newRow("a million without a break") << million << million;
    const QString words = repeated(QStringLiteral("plant roses by the fence "), 1'000'000);
    QTest::newRow("a million in words") << words << words;
    // Pairs and accents are never split on screen, and never lost.
    const QString marks = repeated(QStringLiteral("🦊e\u0301"), 300'000);
    QTest::newRow("emoji and combining accents") << marks << marks;
    const QString lines = repeated(QString(4999, u'y') + u'\n', 25'000);
    QTest::newRow("long lines") << lines << lines;
    QTest::newRow("just over the length") << QString(limit + 1, u'z') << QString(limit + 1, u'z');
}

// Set or pasted, any text comes back as it went in, shown in paragraphs
// short enough to lay out at once; copied whole, it is the same again.
void TestLongTextEdit::holdsAnyTextWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, pasted);
    Shown shown;
    QVERIFY(shown.ready());
    LongTextEdit &edit = shown.edit;

    edit.setText(text);
    QVERIFY(edit.text() == pasted);
    QVERIFY(edit.textCursor().atEnd());
    QVERIFY(!edit.document()->isUndoAvailable());
    QVERIFY2(longestParagraph(edit) <= limit, qPrintable(QString::number(longestParagraph(edit))));
    edit.selectAll();
    edit.copy();
    QVERIFY(QApplication::clipboard()->text() == pasted);

    // Pasted into the middle of a short text.
    edit.setText(QStringLiteral("[]"));
    edit.moveCursor(QTextCursor::Left);
    QApplication::clipboard()->setText(text);
    edit.paste();
    const QString whole = u'[' + pasted + u']';
    QVERIFY(edit.text() == whole);
    QVERIFY2(longestParagraph(edit) <= limit, qPrintable(QString::number(longestParagraph(edit))));
    edit.undo();
    QCOMPARE(edit.text(), QStringLiteral("[]"));
    edit.redo();
    QVERIFY(edit.text() == whole);

    QTest::keyClick(&edit, Qt::Key_Q);
    QVERIFY(edit.text() == u'[' + pasted + QStringLiteral("q]"));
    QCoreApplication::processEvents();
    QVERIFY(longestParagraph(edit) <= limit);
}

void TestLongTextEdit::editsAtAViewBreak_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from");    // of the text, relative to the first view break of the long line
    QTest::addColumn<int>("removed"); // characters the action takes out there
    QTest::addColumn<QString>("added");

    QTest::newRow("Backspace just after it") << "backspace" << -1 << 1 << QString();
    QTest::newRow("Delete just before it") << "delete" << 0 << 1 << QString();
    QTest::newRow("typing just after it") << "type" << 0 << 0 << QStringLiteral("Q");
    QTest::newRow("Return just after it") << "return" << 0 << 0 << QStringLiteral("\n");
    QTest::newRow("Shift+Return just before it") << "shift-return" << 0 << 0 << QStringLiteral("\n");
    QTest::newRow("a selection across it") << "cut" << -3 << 7 << QString();
    // Qt keeps the format of the last paragraph such a cut touches.
    QTest::newRow("a selection from the line's start across it") << "cut-line-start" << 0 << 3 << QString();
    QTest::newRow("the whole piece after it") << "cut-piece" << 0 << 0 << QString();
}

// Next to a break of the view's, keys change the characters beside the
// caret, never the break; undo and redo bring each text back exactly.
void TestLongTextEdit::editsAtAViewBreak()
{
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, removed);
    QFETCH(QString, added);

    Shown shown;
    QVERIFY(shown.ready());
    LongTextEdit &edit = shown.edit;
    // A short line, then a long one shown in pieces.
    QString text = QStringLiteral("top\n");
    const int lineStart = int(text.size());
    for (int i = 0; i < 3 * limit; ++i)
        text.append(QChar(u'a' + i % 26));
    edit.setText(text);
    QVERIFY(edit.document()->blockCount() > 3);
    const QTextBlock firstPiece = edit.document()->findBlockByNumber(1);
    const QTextBlock secondPiece = firstPiece.next();
    const int at = lineStart + firstPiece.length() - 1;
    QVERIFY(at < text.size());

    QTextCursor cursor = edit.textCursor();
    const bool before = action == QLatin1String("delete") || action == QLatin1String("shift-return");
    cursor.setPosition(before ? secondPiece.position() - 1 : secondPiece.position());
    if (action == QLatin1String("cut")) {
        cursor.setPosition(shown.positionOf(text, at + from));
        cursor.setPosition(shown.positionOf(text, at + from + removed), QTextCursor::KeepAnchor);
    } else if (action == QLatin1String("cut-line-start")) {
        from = lineStart - at;
        removed += at - lineStart;
        cursor.setPosition(firstPiece.position());
        cursor.setPosition(shown.positionOf(text, at + 3), QTextCursor::KeepAnchor);
    } else if (action == QLatin1String("cut-piece")) {
        removed = secondPiece.length() - 1;
        cursor.setPosition(secondPiece.position());
        cursor.setPosition(secondPiece.position() + removed, QTextCursor::KeepAnchor);
    }
    edit.setTextCursor(cursor);

    if (action == QLatin1String("backspace"))
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else if (action == QLatin1String("delete"))
        QTest::keyClick(&edit, Qt::Key_Delete);
    else if (action == QLatin1String("type"))
        QTest::keyClicks(&edit, added);
    else if (action == QLatin1String("return"))
        QTest::keyClick(&edit, Qt::Key_Return);
    else if (action == QLatin1String("shift-return"))
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    else
        edit.cut();

    const QString edited = QString(text).replace(at + from, removed, added);
    QCOMPARE(edit.text().size(), edited.size());
    QVERIFY(edit.text() == edited);
    // Once the view has reshaped itself, the text is still the same.
    QCoreApplication::processEvents();
    QVERIFY(edit.text() == edited);
    QVERIFY(longestParagraph(edit) <= limit);
    // No piece is left empty.
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        QVERIFY(block.length() > 1);

    edit.undo();
    QVERIFY(edit.text() == text);
    edit.redo();
    QVERIFY(edit.text() == edited);
}

void TestLongTextEdit::typingPastTheLengthSplitsTheParagraph()
{
    Shown shown;
    QVERIFY(shown.ready());
    LongTextEdit &edit = shown.edit;
    edit.setText(QString(limit - 1, u'x'));
    QCOMPARE(edit.document()->blockCount(), 1);
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QTRY_COMPARE(edit.document()->blockCount(), 2);
    QVERIFY(longestParagraph(edit) <= limit);
    QCOMPARE(edit.text(), QString(limit - 1, u'x') + QStringLiteral("abc"));

    // Taken back key by key, the paragraph is whole again.
    while (edit.document()->isUndoAvailable())
        edit.undo();
    QCOMPARE(edit.text(), QString(limit - 1, u'x'));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString());
    QCOMPARE(edit.document()->blockCount(), 1);
}

void TestLongTextEdit::copiesLeaveTheViewsBreaksOut()
{
    Shown shown;
    QVERIFY(shown.ready());
    LongTextEdit &edit = shown.edit;
    const QString text = QString(limit * 2, u'a') + u'\n' + QString(limit * 2, u'b');
    edit.setText(text);
    QVERIFY(edit.document()->blockCount() > 2);

    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(shown.positionOf(text, limit - 5));
    cursor.setPosition(shown.positionOf(text, text.size() - 5), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    const QString expected = text.mid(limit - 5, text.size() - limit);
    QCOMPARE(edit.selectedText(), expected);
    edit.copy();
    QCOMPARE(QApplication::clipboard()->text(), expected);
    // The selection of X goes the same way.
    if (QApplication::clipboard()->supportsSelection())
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), expected);
}

void TestLongTextEdit::tellsOfTextChangesOnly()
{
    Shown shown;
    QVERIFY(shown.ready());
    LongTextEdit &edit = shown.edit;
    QSignalSpy edited(&edit, &LongTextEdit::textEdited);
    edit.setText(QString(limit - 1, u'x'));
    QCOMPARE(edited.size(), 1);
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QCOMPARE(edited.size(), 3);
    // The view splitting the paragraph it has grown is no change of the text.
    QTRY_COMPARE(edit.document()->blockCount(), 2);
    QCOMPARE(edited.size(), 3);
}

// A plain text field reads the clipboard's text and nothing else: the
// toolkit's own insertion reads its other formats too, which crashed on a
// clipboard owner that named formats it then did not give.
void TestLongTextEdit::pastesTextAlone_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QStringLiteral("text/plain") << QByteArray("**sown** today") << QStringLiteral("Beans **sown** today");
    QTest::newRow("markdown alone") << QStringLiteral("text/markdown") << QByteArray("**sown**") << QStringLiteral("Beans ");
    QTest::newRow("a page alone") << QStringLiteral("text/html") << QByteArray("<b>sown</b>") << QStringLiteral("Beans ");
    QTest::newRow("a picture alone") << QStringLiteral("image/png") << QByteArray("\x89PNG") << QStringLiteral("Beans ");
}

void TestLongTextEdit::pastesTextAlone()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    Shown shown;
    QVERIFY(shown.ready());
    LongTextEdit &edit = shown.edit;
    edit.setText(QStringLiteral("Beans "));
    auto *mime = new ReadMime;
    mime->setData(format, data);
    QApplication::clipboard()->setMimeData(mime);
    mime->read.clear();
    edit.paste();
    QCOMPARE(edit.text(), expected);
    for (const QString &type : std::as_const(mime->read))
        QVERIFY2(type.startsWith(QStringLiteral("text/plain")), qPrintable(type));
}

QTEST_MAIN(TestLongTextEdit)
#include "test_longtextedit.moc"

