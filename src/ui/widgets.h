#pragma once

#include "ui/look.h"
#include "ui/textlines.h"

#include <QFont>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QStaticText>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QBoxLayout;
class QPushButton;

namespace kesu {

// Button and menu texts treat "&" as a mnemonic marker; user text must not.
QString escapeMnemonic(const QString &text);

// A colour as style sheets write it, its opacity kept.
QString cssColor(const QColor &color);

// A label for text that may come from the user: never read as rich text.
// Wrapped, it also breaks a word too long for its width (a link, a path)
// instead of growing past its box.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(const QString &text = {}, QWidget *parent = nullptr);
    PlainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    // Wrapped text stops after this many lines, the last ending in "…"; 0 for no limit.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // The lines as drawn at the label's current width (wrapped labels only).
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
    int extraWidth() const;
    int extraHeight() const;
    // Layouts asked of one label by nested layouts, kept while its text, font
    // and line limit stay: shaping the text again for each ask is what costs.
    const TextLines &laidOut(int width) const;

    int m_maximumLines = 0;
    mutable QString m_laidOutText;
    mutable QFont m_laidOutFont;
    mutable int m_laidOutLines = -1;
    mutable QHash<int, TextLines> m_laidOut;
    // The lines last painted, each shaped once: a page shown again repaints
    // every label, and drawing a line from its text shapes it anew.
    mutable QStringList m_paintedLines;
    mutable QFont m_paintedFont;
    mutable QList<QStaticText> m_paintedStatics;
};

// One system symbol, drawn in one colour. The name stays readable as the
// "symbolName" property, so tests look for names rather than pixels.
class SymbolView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)

public:
    explicit SymbolView(const QString &name = {}, int pixelSize = 16, QWidget *parent = nullptr);

    QString symbolName() const { return m_name; }
    void setSymbolName(const QString &name);
    // Without a colour of its own the symbol takes the widget's foreground.
    void setColor(const QColor &color);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_pixelSize;
    std::optional<QColor> m_color;
};

// A symbol followed by a text, as one label.
class SymbolLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    SymbolLabel(const QString &symbol, const QString &text, TextStyle style = TextStyle::body,
                QWidget *parent = nullptr);

    QString symbolName() const;
    void setSymbolName(const QString &name);
    QString text() const;
    void setText(const QString &text);
    void setTextFont(const QFont &font);
    void setColor(const QColor &color);

    SymbolView *symbolView() const { return m_symbol; }
    PlainLabel *label() const { return m_label; }

private:
    SymbolView *m_symbol;
    PlainLabel *m_label;
};

// A borderless button showing a symbol, optionally followed by a text.
class SymbolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)

public:
    explicit SymbolButton(const QString &symbol, int pixelSize = 16, QWidget *parent = nullptr);

    QString symbolName() const { return m_name; }
    void setSymbolName(const QString &name);
    void setColor(const QColor &color);
    // Shows text beside the symbol; user text is taken literally.
    void setLabelText(const QString &text);

private:
    void refreshIcon();

    QString m_name;
    QColor m_color;
};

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

// True when a shared look (styleButton, SymbolButton) draws the control's
// focus ring, so nothing else should draw a second one in the same place.
bool drawsFocusRing(const QWidget *control);
// Says that the control draws its own focus ring, so no other is drawn.
void markDrawsFocusRing(QWidget *control);

// Lays out now what changes left for the next turn of the event loop, so
// places and scroll ranges can be read at once.
void settleLayouts();

// After a change that kept the keyboard focus: each scroll area around the
// focused widget, innermost first, stays where it is in each direction that
// shows the widget whole, else scrolls by the least amount that does.
// `whole` (the card around a control) comes into view with it where it fits.
void keepFocusInView(QWidget *focus, QWidget *whole = nullptr);

} // namespace kesu
