#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

class QMimeData;

namespace kesu {

// A plain-text editor that answers every key at once whatever the length of
// its text. Qt lays a paragraph out whole after every change inside it, and
// wrapping a long run without spaces costs it far more than the run's
// length; so a paragraph longer than longestShownParagraph is shown as
// several, split at breaks that belong to the view alone. They are never
// part of text(), of what is copied or dragged, or of what Backspace and
// Delete remove; undo restores them with the text around them.
//
// Read the text through text() and hear of changes through textEdited():
// the document itself holds the view's breaks too, and QPlainTextEdit's
// textChanged() also comes when only they move.
class LongTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LongTextEdit(QWidget *parent = nullptr);

    // In UTF-16 code units. A longer paragraph is shown in pieces of about
    // half this length, cut after a space where one is near.
    static constexpr int longestShownParagraph = 2000;

    // Line breaks as "\n", every other character as it was typed or pasted
    // (a no-break space stays one).
    QString text() const;
    qsizetype textLength() const { return text().size(); }
    // A new text, with no undo history and the cursor at its end.
    void setText(const QString &text);
    // The text of the selection, the view's breaks left out.
    QString selectedText() const;
    // Types the text at the cursor in place of the selection, as one step of
    // undo. "\n", "\r\n", a lone "\r" and U+2029 break the line, as in a paste.
    void insertText(const QString &text);

Q_SIGNALS:
    // The text changed, by the user or through setText().
    void textEdited();

protected:
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    QString textBetween(int from, int to) const;
    void insertPieces(QTextCursor &cursor, QStringView text);
    // Brings the paragraphs about the changed range back within the length
    // and takes out breaks left beside an emptied piece.
    void reshape();
    bool deleteAcrossBreak(QKeyEvent *event);

    mutable QString m_text;
    mutable bool m_textKnown = false;
    bool m_replacing = false;
    bool m_reshaping = false;
    bool m_reshapeDue = false;
    // The range changed since the last reshape; cursors follow later edits.
    QTextCursor m_dueFrom;
    QTextCursor m_dueTo;
};

} // namespace kesu
