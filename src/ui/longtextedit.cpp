#include "ui/longtextedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace kesu {

namespace {

// Marks a paragraph separator that is the view's, not the text's. It is a
// property of the separator itself, not of a paragraph: when Qt joins two
// paragraphs it may keep the format of either, but a separator that stays is
// still the one it was.
constexpr int viewBreakProperty = QTextFormat::UserProperty + 0x4b45;
constexpr qsizetype pieceLength = LongTextEdit::longestShownParagraph / 2;

// Whether the paragraph continues the one before it. A paragraph's character
// format is that of the separator before it.
bool continues(const QTextBlock &block)
{
    return block.isValid() && block.previous().isValid() && block.charFormat().boolProperty(viewBreakProperty);
}

QTextCharFormat breakFormat(QTextCharFormat format, bool viewBreak)
{
    if (viewBreak)
        format.setProperty(viewBreakProperty, true);
    else
        format.clearProperty(viewBreakProperty);
    return format;
}

// What QTextCursor::insertText() turns into a new paragraph.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

// Where a piece of the text that began at `start` should end, near `target`:
// after the last space in the quarter before it, else at the last boundary
// between characters as the user sees them, so that neither a word nor a
// letter with its accents is split on screen without need. Always after start.
qsizetype pieceEnd(QStringView text, qsizetype start, qsizetype target)
{
    target = std::clamp(target, start + 1, text.size());
    for (qsizetype i = target; i > std::max(start + 1, target - pieceLength / 4); --i) {
        if (text.at(i - 1).isSpace())
            return i;
    }
    if (target == text.size())
        return target;
    // Grapheme clusters are short: a window about the target is enough.
    const qsizetype from = std::max(start, target - 64);
    const qsizetype to = std::min(text.size(), target + 64);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    graphemes.setPosition(target - from);
    if (graphemes.isAtBoundary())
        return target;
    const qsizetype before = graphemes.toPreviousBoundary();
    if (before > 0 && from + before > start)
        return from + before;
    graphemes.setPosition(target - from);
    const qsizetype after = graphemes.toNextBoundary();
    if (after > 0)
        return from + after;
    return text.at(target - 1).isHighSurrogate() ? target + 1 : target;
}

} // namespace

LongTextEdit::LongTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_dueFrom(document())
    , m_dueTo(document())
{
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (m_reshaping)
            return;
        m_textKnown = false;
        // Qt counts the document's closing separator in a change that reaches
        // the end, and a document being cleared tells before the cursors in
        // it have moved.
        const int end = document()->characterCount() - 1;
        const auto inside = [end](int position) { return std::clamp(position, 0, end); };
        const int start = inside(from);
        const int stop = inside(from + added);
        if (!m_reshapeDue) {
            m_reshapeDue = true;
            m_dueFrom.setPosition(start);
            m_dueTo.setPosition(stop);
            // After Qt has finished with the change that brought us here.
            QMetaObject::invokeMethod(this, &LongTextEdit::reshape, Qt::QueuedConnection);
        } else {
            m_dueFrom.setPosition(inside(std::min(m_dueFrom.position(), start)));
            m_dueTo.setPosition(inside(std::max(m_dueTo.position(), stop)));
        }
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_reshaping)
            return;
        m_textKnown = false;
        if (!m_replacing)
            Q_EMIT textEdited();
    });
}

QString LongTextEdit::text() const
{
    if (!m_textKnown) {
        m_text = textBetween(0, document()->characterCount() - 1);
        m_textKnown = true;
    }
    return m_text;
}

QString LongTextEdit::selectedText() const
{
    const QTextCursor cursor = textCursor();
    return textBetween(cursor.selectionStart(), cursor.selectionEnd());
}

QString LongTextEdit::textBetween(int from, int to) const
{
    const QTextDocument *doc = document();
    QString raw;
    if (from == 0 && to == doc->characterCount() - 1) {
        raw = doc->toRawText();
    } else {
        QTextCursor range(const_cast<QTextDocument *>(doc));
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        raw = range.selectedText();
    }
    // Every paragraph separator in the range is a line break of the text
    // unless the paragraph after it continues the one before.
    QList<qsizetype> viewBreaks;
    for (QTextBlock block = doc->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (continues(block))
            viewBreaks.append(block.position() - 1 - from);
    }
    if (!viewBreaks.isEmpty()) {
        // Closed up in place: a keystroke in a long text copies it once.
        QChar *chars = raw.data();
        qsizetype kept = viewBreaks.first();
        for (qsizetype i = 0; i < viewBreaks.size(); ++i) {
            const qsizetype first = viewBreaks.at(i) + 1;
            const qsizetype last = i + 1 < viewBreaks.size() ? viewBreaks.at(i + 1) : raw.size();
            std::copy(chars + first, chars + last, chars + kept);
            kept += last - first;
        }
        raw.truncate(kept);
    }
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void LongTextEdit::setText(const QString &text)
{
    m_replacing = true;
    QPlainTextEdit::setPlainText(QString());
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    // One edit: the document is laid out once, and only where it is seen.
    cursor.beginEditBlock();
    insertPieces(cursor, text);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    setTextCursor(cursor);
    m_replacing = false;
    Q_EMIT textEdited();
}

void LongTextEdit::insertText(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertPieces(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void LongTextEdit::insertPieces(QTextCursor &cursor, QStringView text)
{
    const QTextBlock block = cursor.block();
    const QTextBlockFormat paragraph = block.blockFormat();
    // Text typed at the start of a piece takes the format of the break
    // before it; none of that goes into what is inserted here.
    const QTextCharFormat characters = breakFormat(cursor.charFormat(), false);
    const QTextCharFormat viewBreak = breakFormat(characters, true);

    // What the paragraph holds already before and after the cursor counts
    // towards its length too.
    qsizetype run = cursor.positionInBlock();
    const qsizetype after = block.length() - 1 - run;
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text.at(end)))
            ++end;
        const bool lastLine = end == text.size();
        const qsizetype tail = lastLine ? after : 0;
        const QStringView line = text.first(end);
        qsizetype at = start;
        while (at < end && run + (end - at) + tail > longestShownParagraph) {
            const qsizetype cut = run >= pieceLength ? at : pieceEnd(line, at, at + pieceLength - run);
            if (cut > at)
                cursor.insertText(line.sliced(at, cut - at).toString(), characters);
            cursor.insertBlock(paragraph, viewBreak);
            run = 0;
            at = cut;
        }
        if (end > at) {
            cursor.insertText(line.sliced(at).toString(), characters);
            run += end - at;
        }
        if (lastLine)
            break;
        start = end + 1;
        if (text.at(end) == u'\r' && start < text.size() && text.at(start) == u'\n')
            ++start;
        cursor.insertBlock(paragraph, characters);
        run = 0;
    }
}

void LongTextEdit::reshape()
{
    m_reshapeDue = false;
    QTextDocument *doc = document();
    const int end = doc->characterCount() - 1;
    const int firstNumber = std::max(0, doc->findBlock(std::clamp(m_dueFrom.position(), 0, end)).blockNumber() - 1);
    int lastNumber =
        std::min(doc->blockCount() - 1, doc->findBlock(std::clamp(m_dueTo.position(), 0, end)).blockNumber() + 1);
    QTextCursor edit(doc);
    bool editing = false;
    const auto begin = [&] {
        if (editing)
            return;
        editing = true;
        m_reshaping = true;
        // Part of the change that called for it, so one undo takes back both.
        edit.joinPreviousEditBlock();
    };
    for (int number = firstNumber; number <= lastNumber;) {
        const QTextBlock block = doc->findBlockByNumber(number);
        const int length = block.length() - 1;
        if (length == 0 && continues(block)) {
            // An emptied piece: the break before it goes.
            begin();
            edit.setPosition(block.position() - 1);
            edit.deleteChar();
            --lastNumber;
        } else if (length == 0 && continues(block.next())) {
            // The paragraph went down to nothing: the break after it goes, and
            // what continued it moves in.
            begin();
            edit.setPosition(block.next().position() - 1);
            edit.deleteChar();
            --lastNumber;
        } else if (length > longestShownParagraph) {
            begin();
            // The text about the cut is enough to place it.
            const int windowStart = std::max(0, int(pieceLength - pieceLength / 4 - 64));
            QTextCursor window(doc);
            window.setPosition(block.position() + windowStart);
            window.setPosition(block.position() + std::min(length, int(pieceLength) + 64), QTextCursor::KeepAnchor);
            const QString around = window.selectedText();
            const qsizetype cut = windowStart + pieceEnd(around, 0, pieceLength - windowStart);
            edit.setPosition(block.position() + int(cut));
            edit.insertBlock(block.blockFormat(), breakFormat(edit.charFormat(), true));
            ++lastNumber;
            ++number;
        } else {
            ++number;
        }
    }
    if (editing) {
        edit.endEditBlock();
        m_reshaping = false;
        // The text is the same, but read it again rather than trust that.
        m_textKnown = false;
    }
}

void LongTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Text alone: the toolkit's own insertion reads the other formats too,
    // and crashes on a clipboard whose list of formats could not be read.
    if (!source || isReadOnly() || !source->hasText())
        return;
    insertText(source->text());
}

QMimeData *LongTextEdit::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(selectedText());
    return data;
}

bool LongTextEdit::deleteAcrossBreak(QKeyEvent *event)
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    // The character before or after the caret lies beyond a break of the
    // view's: that character goes, the break stays.
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (backspace && cursor.atBlockStart() && continues(block) && block.previous().length() > 1) {
        QTextCursor before(document());
        before.setPosition(block.position() - 1);
        before.deletePreviousChar();
        return true;
    }
    if (event->matches(QKeySequence::Delete) && cursor.atBlockEnd() && continues(block.next()) &&
        block.next().length() > 1) {
        QTextCursor after(document());
        after.setPosition(block.next().position());
        after.deleteChar();
        return true;
    }
    return false;
}

void LongTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        // Qt would start the new paragraph in the format of the one it
        // splits, which may be a piece of the view's.
        if (event->matches(QKeySequence::InsertParagraphSeparator) ||
            event->matches(QKeySequence::InsertLineSeparator)) {
            insertText(QStringLiteral("\n"));
            event->accept();
            return;
        }
        if (deleteAcrossBreak(event)) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LongTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!isReadOnly() && event->preeditString().isEmpty() && event->replacementLength() == 0 &&
        std::any_of(commit.cbegin(), commit.cend(), isLineBreak)) {
        insertText(commit);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace kesu
