/*
 * Small shared controls and helpers for the interface: colour-to-stylesheet text, editor filling,
 * mnemonic escaping, a row that stacks its controls when too narrow, a disclosure button, a
 * painted rounded box, a one-pixel divider and three button looks applied by style sheet.
 * FittingRow picks its direction on each resize from its visible children's size hints.
 * DisclosureButton reports only clicks through openChanged.
 */
#include "ui/widgets.h"

#include "ui/accessibility.h"
#include "ui/focushelpers.h"
#include "ui/symbols.h"
#include "ui/textlines.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace kesu {

QString cssColor(const QColor &color)
{
    // Alpha is written as 0–255, as Qt style sheets read it: QColor(255, 0, 0, 128) gives
    // "rgba(255, 0, 0, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void setEditorText(QPlainTextEdit *editor, const QString &text)
{
    // Set first: set after the text, it would lay the text out twice.
    editor->setWordWrapMode(TextLines::wrapMode(text));
    editor->setPlainText(text);
}

QString escapeMnemonic(const QString &text)
{
    QString out = text;
    // "A&B" becomes "A&&B", which a button shows as "A&B" with no shortcut.
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
FittingRow::FittingRow(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    // The stretch stays the layout's last item and pushes the controls to the leading edge;
    // addWidget relies on it being there.
    m_layout->addStretch(1);
}

// count() - 1 is the stretch's index, so each control goes after those added before it.
void FittingRow::addWidget(QWidget *widget)
{
    // Before the closing stretch, leading-aligned when stacked.
    m_layout->insertWidget(m_layout->count() - 1, widget, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

bool FittingRow::stacked() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

int FittingRow::sideBySideWidth() const
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *w = m_layout->itemAt(i)->widget();
        // The stretch has no widget and hidden controls take no room, so both are skipped.
        if (!w || w->isHidden())
            continue;
        width += w->sizeHint().width();
        ++shown;
    }
    // Spacing falls only between shown controls: widths 80, 60 and 100 at spacing 8 need 240 + 16
    // = 256.
    return width + qMax(0, shown - 1) * m_layout->spacing();
}

QSize FittingRow::minimumSizeHint() const
{
    // Stacked, the row is as narrow as its widest control.
    int width = 0;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget(); w && !w->isHidden())
            width = qMax(width, w->minimumSizeHint().width());
    // The height is the layout's own minimum for its current direction.
    return {width, QWidget::minimumSizeHint().height()};
}

void FittingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With 256 needed, a width of 250 stacks the controls, and a width of 256 lays them side by
    // side again.
    const auto direction = width() < sideBySideWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // The direction is reset only when it actually changes, since each reset relayouts the row.
    if (direction != m_layout->direction())
        m_layout->setDirection(direction);
}
DisclosureButton::DisclosureButton(const QColor &chevron, int chevronSize, QWidget *parent)
    : QToolButton(parent)
    , m_chevron(chevron)
{
    setExpanded(this, false);
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(chevronSize, chevronSize));
    setCursor(Qt::PointingHandCursor);
    showState();
    // A click toggles and then emits the new state. setOpen called from code changes the look
    // without emitting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setOpen(!m_open);
        Q_EMIT openChanged(m_open);
    });
}

bool DisclosureButton::isOpen() const
{
    return m_open;
}

void DisclosureButton::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    showState();
}

void DisclosureButton::showState()
{
    const QString chevron = m_open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    // The chevron's name is kept in the symbolName property, as on the symbol widgets, and the
    // open state goes to setExpanded along with it.
    setProperty("symbolName", chevron);
    setIcon(Symbols::icon(chevron, m_chevron));
    setExpanded(this, m_open);
}

RoundedBox::RoundedBox(QWidget *parent)
    : QWidget(parent)
{
}

void RoundedBox::setFill(const QColor &color)
{
    m_fill = color;
    update();
}

void RoundedBox::setStroke(const QColor &color, qreal width)
{
    m_stroke = color;
    m_strokeWidth = width;
    update();
}

void RoundedBox::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so insetting by half its width keeps the whole stroke inside
    // the widget: a 2-pixel stroke is drawn on a rect 1 pixel in from each edge.
    const qreal inset = m_strokeWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A width of zero or less draws no outline at all.
    painter.setPen(m_strokeWidth > 0 ? QPen(m_stroke, m_strokeWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, m_radius, m_radius);
}

Divider::Divider(QWidget *parent)
    : QFrame(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt hears a frame as a border, which the Linux bridge calls a frame: a window's role.
    setAccessibleRole(this, QAccessible::Separator);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Black at alpha 30 of 255, across the whole line.
    painter.fillRect(rect(), QColor(0, 0, 0, 30));
}

void styleButton(QAbstractButton *button, ButtonStyle style, const QColor &tint, ControlSize size)
{
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        // Neither default nor auto-default, so Enter in a dialog never presses the button on its
        // own.
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    const bool large = size == ControlSize::large;
    // Each look has room for a 2-pixel focus ring inside its size: a thinner
    // border or none gives the difference back as padding while unfocused.
    const QString padding = large ? QStringLiteral("7px 16px") : QStringLiteral("4px 11px");
    // Each padding totals the same with its border: 1 + 7 and 2 + 6 give 8 pixels vertically, and
    // 1 + 16 and 2 + 15 give 17 horizontally.
    const QString focusedPadding = large ? QStringLiteral("6px 15px") : QStringLiteral("3px 10px");
    const QString radius = large ? QStringLiteral("8px") : QStringLiteral("6px");
    QString sheet;
    switch (style) {
    case ButtonStyle::plain:
        // Plain keeps a transparent 2-pixel border and no padding; focus only colours the border.
        sheet = QStringLiteral("QAbstractButton { border: 2px solid transparent; border-radius: 6px;"
                               " background: transparent; padding: 0; color: %1; }"
                               "QAbstractButton:disabled { color: %2; }"
                               "QAbstractButton:focus { border-color: %3; outline: none; }")
                    .arg(cssColor(tint), cssColor(withOpacity(tint, 0.4)), cssColor(Palette::focusRing()));
        break;
    case ButtonStyle::bordered:
        sheet = QStringLiteral("QAbstractButton { background: white; color: %1; border: 1px solid rgba(0, 0, 0, 40);"
                               " border-radius: %2; padding: %3; }"
                               "QAbstractButton:hover { background: %4; }"
                               "QAbstractButton:pressed { background: %5; }"
                               "QAbstractButton:disabled { color: %6; background: rgba(255, 255, 255, 150); }"
                               "QAbstractButton:focus { border: 2px solid %7; padding: %8; outline: none; }")
                    .arg(cssColor(tint), radius, padding, cssColor(srgb(0.97, 0.97, 0.96)),
                         cssColor(srgb(0.92, 0.93, 0.91)), cssColor(withOpacity(tint, 0.4)),
                         cssColor(Palette::focusRing()), focusedPadding);
        break;
    case ButtonStyle::borderedProminent:
        // Prominent always has a 2-pixel border, transparent unless focused, so it uses the
        // focused padding throughout. Hover and press use lighter and darker shades of the tint.
        sheet = QStringLiteral("QAbstractButton { background: %1; color: white; border: 2px solid transparent;"
                               " border-radius: %2; padding: %3; font-weight: 600; }"
                               "QAbstractButton:hover { background: %4; }"
                               "QAbstractButton:pressed { background: %5; }"
                               "QAbstractButton:disabled { background: %6; color: rgba(255, 255, 255, 200); }"
                               "QAbstractButton:focus { border-color: %7; outline: none; }")
                    .arg(cssColor(tint), radius, focusedPadding, cssColor(tint.lighter(110)),
                         cssColor(tint.darker(115)), cssColor(withOpacity(tint, 0.38)),
                         cssColor(Palette::focusRingOnAccent()));
        break;
    }
    // Replaces any style sheet the button held before.
    button->setStyleSheet(sheet);
    markDrawsFocusRing(button);
}

} // namespace kesu
