/*
 * Three widgets built on Symbols. SymbolView paints one symbol pixmap at its device pixel ratio.
 * SymbolLabel pairs a SymbolView with a PlainLabel in a row and keeps their sizes and colours
 * together. SymbolButton is a tool button whose icon is a fresh Symbols::icon each time its name
 * or colour changes.
 */
#include "ui/symbolwidgets.h"

#include "ui/accessibility.h"
#include "ui/focushelpers.h"
#include "ui/focushelpers.h"
#include "ui/plainlabel.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kesu {

SymbolView::SymbolView(const QString &name, int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
{
    // Fixed to its size hint, and mouse events pass through to whatever lies beneath.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleRole(this, QAccessible::Graphic);
}

void SymbolView::setSymbolName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void SymbolView::setColor(const QColor &color)
{
    // Repaints even for the same colour; once a colour is set, the widget's foreground is no
    // longer used.
    m_color = color;
    update();
}

void SymbolView::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    // The size hint follows the pixel size, so layouts must be told it changed.
    updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const
{
    return {m_pixelSize, m_pixelSize};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QColor color = m_color.value_or(palette().color(foregroundRole()));
    if (!isEnabled())
        color = withOpacity(color, 0.4);
    const qreal dpr = devicePixelRatioF();
    // The symbol never grows past pixelSize and shrinks to fit a smaller widget: at 20×14 with
    // pixelSize 16 the side is 14, drawn at (3, 0).
    const int side = qMin(qMin(width(), height()), m_pixelSize);
    // Passing the widget's ratio gets device-sized pixels for a sharp symbol.
    const QPixmap pm = Symbols::pixmap(m_name, side, color, dpr);
    QPainter painter(this);
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), pm);
}

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, TextStyle style, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new SymbolView(symbol, pixelSize(style) + 3, this))
    , m_label(new PlainLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The label takes all the spare width, and both parts are centred vertically.
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    m_label->setFont(textFont(style));
}

QString SymbolLabel::symbolName() const
{
    return m_symbol->symbolName();
}

void SymbolLabel::setSymbolName(const QString &name)
{
    m_symbol->setSymbolName(name);
}

QString SymbolLabel::text() const
{
    return m_label->text();
}

void SymbolLabel::setText(const QString &text)
{
    m_label->setText(text);
}

void SymbolLabel::setTextFont(const QFont &font)
{
    // QFontInfo gives the size the font actually resolved to, so a 13-pixel font gives a 16-pixel
    // symbol.
    m_label->setFont(font);
    // Symbols sit a little larger than the text they lead, as in the system's labels.
    m_symbol->setPixelSize(QFontInfo(font).pixelSize() + 3);
}

void SymbolLabel::setColor(const QColor &color)
{
    m_symbol->setColor(color);
    m_label->setTextColor(color);
}

SymbolButton::SymbolButton(const QString &symbol, int pixelSize, QWidget *parent)
    : QToolButton(parent)
    , m_name(symbol)
    , m_color(Palette::ink())
{
    setAutoRaise(true);
    // Tab focus only: a click does not take focus and so does not show the ring.
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(pixelSize, pixelSize));
    // The ring's room is kept when it is not drawn, so focus never moves anything.
    setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 6px;"
                                 " background: transparent; padding: 0; }"
                                 "QToolButton:hover { background: rgba(0, 0, 0, 14); }"
                                 "QToolButton:pressed { background: rgba(0, 0, 0, 28); }"
                                 "QToolButton:focus { border-color: %1; outline: none; }")
                      .arg(cssColor(Palette::focusRing())));
    markDrawsFocusRing(this);
    // Drawn last, once m_color holds Palette::ink.
    refreshIcon();
}

void SymbolButton::setSymbolName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    refreshIcon();
}

void SymbolButton::setColor(const QColor &color)
{
    m_color = color;
    QPalette pal = palette();
    // ButtonText colours any label text; the icon is rebuilt in the same colour.
    pal.setColor(QPalette::ButtonText, color);
    setPalette(pal);
    refreshIcon();
}

void SymbolButton::setLabelText(const QString &text)
{
    // Doubling '&' keeps a text like "R&D" from being read as a shortcut marker; an empty text
    // goes back to the symbol alone.
    setText(escapeMnemonic(text));
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void SymbolButton::refreshIcon()
{
    // Each call builds a new engine holding the current name and colour.
    setIcon(Symbols::icon(m_name, m_color));
}

} // namespace kesu
