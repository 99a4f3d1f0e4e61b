#include "capture/captureeditor.h"

#include "ui/look.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

CaptureNativeTextView::CaptureNativeTextView(QWidget *parent)
    : LongTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);

    setFont(systemFont(19));
    const QColor ink = Palette::captureInk();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    // The caret is drawn in the text colour.
    pal.setColor(QPalette::Text, ink);
    pal.setColor(QPalette::Disabled, QPalette::Text, ink);
    setPalette(pal);

    document()->setDocumentMargin(6);
    setAccessibleName(QStringLiteral("What just unfolded?"));
    resize(518, 76);
}

void CaptureNativeTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly() || !source->hasText())
        return;
    QString text = source->text();
    const qsizetype kept = textLength() - selectedText().size();
    const qsizetype room = std::max<qsizetype>(0, maxPastedText - kept);
    if (text.size() > room) {
        // Cut between characters, never inside one written as a surrogate pair.
        qsizetype cut = room;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    insertText(text);
}

void CaptureNativeTextView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only Shift turns Return into a line break; with any other modifier it still saves.
        if (event->modifiers() & Qt::ShiftModifier) {
            if (!isReadOnly())
                insertText(QStringLiteral("\n"));
        } else {
            Q_EMIT save();
        }
        event->accept();
        return;
    case Qt::Key_Escape:
        Q_EMIT cancel();
        event->accept();
        return;
    default:
        LongTextEdit::keyPressEvent(event);
    }
}

void CaptureNativeTextView::focusInEvent(QFocusEvent *event)
{
    LongTextEdit::focusInEvent(event);
    reportFocusLater(true);
}

void CaptureNativeTextView::focusOutEvent(QFocusEvent *event)
{
    LongTextEdit::focusOutEvent(event);
    reportFocusLater(false);
}

void CaptureNativeTextView::reportFocusLater(bool focused)
{
    // The host may rebuild itself when told; never do that inside Qt's focus change.
    QTimer::singleShot(0, this, [this, focused] { Q_EMIT focusChanged(focused); });
}

void CaptureNativeTextView::showEvent(QShowEvent *event)
{
    LongTextEdit::showEvent(event);
    // Once the window is really on screen, typing should land here without a click.
    QTimer::singleShot(0, this, [this] {
        QWidget *w = window();
        if (w && w->isVisible() && isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

CaptureEditor::CaptureEditor(QWidget *parent)
    : QWidget(parent)
    , m_view(new CaptureNativeTextView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    connect(m_view, &LongTextEdit::textEdited, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(m_view->text());
    });
    connect(m_view, &CaptureNativeTextView::focusChanged, this, &CaptureEditor::focusChanged);
    connect(m_view, &CaptureNativeTextView::save, this, &CaptureEditor::save);
    connect(m_view, &CaptureNativeTextView::cancel, this, &CaptureEditor::cancel);
}

QString CaptureEditor::text() const
{
    return m_view->text();
}

void CaptureEditor::setText(const QString &text)
{
    // After a key the host shows the view's own string again: no need to
    // compare a long text character by character.
    const QString shown = m_view->text();
    if (shown.isSharedWith(text) || shown == text)
        return;
    m_settingText = true;
    m_view->setText(text);
    m_settingText = false;
}

bool CaptureEditor::isEditingEnabled() const
{
    return !m_view->isReadOnly();
}

void CaptureEditor::setEditingEnabled(bool enabled)
{
    m_view->setReadOnly(!enabled);
    // Read-only still shows where the text ends, so the view does not look dead.
    m_view->setTextInteractionFlags(enabled ? Qt::TextEditorInteraction
                                            : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

} // namespace kesu
