#pragma once

#include "ui/look.h"

#include <QFrame>
#include <QToolButton>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QPlainTextEdit;

namespace kesu {

// Button and menu texts treat "&" as a mnemonic marker; user text must not.
QString escapeMnemonic(const QString &text);

// A colour as style sheets write it, its opacity kept.
QString cssColor(const QColor &color);

// Puts the text in the editor, wrapped as its lines would be drawn
// (TextLines::wrapMode): a text with a very long unbroken run opens as
// quickly as any other of its length.
void setEditorText(QPlainTextEdit *editor, const QString &text);

// A chevron and a title that show or hide a part of the page. Heard as
// expanded or collapsed; it is no check box, so a screen reader hears no
// "checked" when it opens. The chevron's name stays readable as the
// "symbolName" property.
class DisclosureButton : public QToolButton
{
    Q_OBJECT

public:
    DisclosureButton(const QColor &chevron, int chevronSize, QWidget *parent = nullptr);

    bool isOpen() const;
    // The owner's own change: shown and heard, not signalled.
    void setOpen(bool open);

Q_SIGNALS:
    // Opened or closed by a person: a click, a key or an accessibility action.
    void openChanged(bool open);

private:
    void showState();

    QColor m_chevron;
    bool m_open = false;
};

// A rounded rectangle behind its children: cards and boxes.
class RoundedBox : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedBox(QWidget *parent = nullptr);

    void setFill(const QColor &color);
    void setStroke(const QColor &color, qreal width = 1.0);
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::transparent;
    qreal m_strokeWidth = 0;
    qreal m_radius = 12;
};

// Controls side by side while they fit, stacked (leading-aligned) when the
// row is narrower than they need: a page never grows wider for them.
class FittingRow : public QWidget
{
    Q_OBJECT

public:
    explicit FittingRow(int spacing, QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    bool stacked() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int sideBySideWidth() const;

    QBoxLayout *m_layout;
};

// A thin horizontal rule.
class Divider : public QFrame
{
    Q_OBJECT

public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

enum class ButtonStyle {
    plain,             // no chrome at all
    bordered,          // white, outlined, text in the tint
    borderedProminent, // filled with the tint, white text
};

enum class ControlSize { regular, large };

// Gives a button one of the shared looks. Buttons are never "default": each
// key reaches exactly one action, which the sheet wires itself.
void styleButton(QAbstractButton *button, ButtonStyle style, const QColor &tint = Palette::accent(),
                 ControlSize size = ControlSize::regular);

} // namespace kesu
