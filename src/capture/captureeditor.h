#pragma once

#include "platform/settings.h"
#include "ui/longtextedit.h"

#include <QWidget>

namespace kesu {

// The text view of quick capture. Return saves, Shift-Return breaks the line,
// Escape cancels; focus changes are reported one event-loop turn after they
// happen, and the view takes the focus by itself when it is shown in a window.
class CaptureNativeTextView : public LongTextEdit
{
    Q_OBJECT

public:
    explicit CaptureNativeTextView(QWidget *parent = nullptr);

Q_SIGNALS:
    void focusChanged(bool focused);
    void save();
    void cancel();

public:
    // The most text the view holds after a paste or a drop, in UTF-16 code
    // units: what the settings keep as a draft. A larger paste is cut to fit.
    static constexpr qsizetype maxPastedText = Settings::maxTextLength;

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reportFocusLater(bool focused);
};

// The multi-line editor the quick-capture view hosts. Its text is bound to the
// host's draft: setText() shows the host's value, textEdited() hands every
// change the user makes back, whole.
class CaptureEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textEdited)
    Q_PROPERTY(bool editingEnabled READ isEditingEnabled WRITE setEditingEnabled)

public:
    explicit CaptureEditor(QWidget *parent = nullptr);

    QString text() const;
    // A different text replaces the shown one with the cursor at its end; the
    // same text leaves the view, its cursor and its selection alone.
    void setText(const QString &text);

    // Off, the text cannot be changed, but the editor keeps the focus it has.
    bool isEditingEnabled() const;
    void setEditingEnabled(bool enabled);

    CaptureNativeTextView *textView() const { return m_view; }

Q_SIGNALS:
    void textEdited(const QString &text);
    void focusChanged(bool focused);
    void save();
    void cancel();

private:
    CaptureNativeTextView *m_view;
    bool m_settingText = false;
};

} // namespace kesu
