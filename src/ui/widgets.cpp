#include "ui/widgets.h"

#include "ui/accessibility.h"
#include "ui/symbols.h"
#include "ui/textlines.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <cmath>
#include <QPainterPath>
#include <QPushButton>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QCoreApplication>

namespace kesu {

namespace {

// Marks the controls whose shared look draws their focus ring.
constexpr char ownRing[] = "kesuDrawsFocusRing";

} // namespace

QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString escapeMnemonic(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

PlainLabel::PlainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : PlainLabel(text, parent)
{
    setFont(font);
    setTextColor(color);
}

void PlainLabel::setTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

void PlainLabel::setMaximumLines(int lines)
{
    if (lines == m_maximumLines)
        return;
    m_maximumLines = lines;
    updateGeometry();
    update();
}

namespace {

bool selectable(const QLabel *label)
{
    constexpr Qt::TextInteractionFlags selecting =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return label->textInteractionFlags() & selecting;
}

} // namespace

int PlainLabel::extraWidth() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int PlainLabel::extraHeight() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

QRect PlainLabel::textRect() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QStringList PlainLabel::shownLines() const
{
    if (!wordWrap())
        return {text()};
    return laidOut(textRect().width()).lines;
}

const TextLines &PlainLabel::laidOut(int width) const
{
    if (m_laidOutLines != m_maximumLines || m_laidOutFont != font() || m_laidOutText != text()) {
        m_laidOut.clear();
        m_laidOutText = text();
        m_laidOutFont = font();
        m_laidOutLines = m_maximumLines;
    }
    auto it = m_laidOut.constFind(width);
    if (it == m_laidOut.constEnd()) {
        if (m_laidOut.size() >= 16)
            m_laidOut.clear();
        it = m_laidOut.insert(width, TextLines::layout(text(), font(), width, m_maximumLines));
    }
    return *it;
}

int PlainLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const int lines = qMax<qsizetype>(1, laidOut(width - extraWidth()).lines.size());
    return lines * fontMetrics().lineSpacing() + extraHeight();
}

QSize PlainLabel::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    // As a wrapped label sizes itself: up to eighty characters wide, and
    // narrower for a text of few lines, so a short text keeps a short line.
    const int widest = qMin(80 * fontMetrics().averageCharWidth(), maximumWidth());
    const auto fitted = [this](int width) { return laidOut(width); };
    TextLines lines = fitted(widest);
    if (lines.lines.size() < 4 && lines.widest > widest / 2.0)
        lines = fitted(widest / 2);
    if (lines.lines.size() < 2 && lines.widest > widest / 4.0)
        lines = fitted(widest / 4);
    const int width = int(std::ceil(lines.widest)) + extraWidth();
    return {width, heightForWidth(width)};
}

QSize PlainLabel::minimumSizeHint() const
{
    if (!wordWrap())
        return QLabel::minimumSizeHint();
    // Narrow enough never to widen its page: a long word breaks instead.
    const int natural = TextLines::naturalWidth(text(), font());
    const int width = qMin(natural, 10 * fontMetrics().averageCharWidth()) + extraWidth();
    return {width, heightForWidth(width)};
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    if (!wordWrap())
        return QLabel::paintEvent(event);
    if (selectable(this)) {
        // Selection needs the label's own text document, which wraps at
        // words only: lay it out first, then let long words break too.
        // Laying it out asks for another paint, so only while the document
        // still wraps its own way: every paint would otherwise ask for the
        // next, and the label would repaint for as long as it is shown.
        const auto breaksWords = [](const QTextDocument *document) {
            return document &&
                   document->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
        };
        if (!breaksWords(findChild<QTextDocument *>())) {
            QLabel::heightForWidth(width());
            if (auto *document = findChild<QTextDocument *>(); document && !breaksWords(document)) {
                QTextOption option = document->defaultTextOption();
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                document->setDefaultTextOption(option);
            }
        }
        return QLabel::paintEvent(event);
    }
    const QRect box = textRect();
    const QStringList lines = laidOut(box.width()).lines;
    const int lineHeight = fontMetrics().lineSpacing();
    const int total = int(lines.size()) * lineHeight;
    int y = box.top();
    // A label too low for its lines shows the first ones.
    if (total < box.height() && (alignment() & Qt::AlignVCenter))
        y += (box.height() - total) / 2;
    else if (total < box.height() && (alignment() & Qt::AlignBottom))
        y += box.height() - total;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment() & Qt::AlignHorizontal_Mask);
    if (lines != m_paintedLines || font() != m_paintedFont) {
        m_paintedLines = lines;
        m_paintedFont = font();
        m_paintedStatics.clear();
        for (const QString &line : lines) {
            QStaticText shaped(line);
            shaped.setTextFormat(Qt::PlainText);
            shaped.prepare(QTransform(), font());
            m_paintedStatics.append(shaped);
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QStaticText &shaped = m_paintedStatics.at(i);
        // A line that starts at the left edge and fits is drawn as shaped
        // before; any other as the text, which aligns and clips it.
        if ((horizontal & Qt::AlignLeft) && shaped.size().width() <= box.width() && !line.contains(QLatin1Char('\t')))
            painter.drawStaticText(QPointF(box.left(), y), shaped);
        else
            painter.drawText(QRect(box.left(), y, box.width(), lineHeight), int(horizontal | Qt::AlignTop), line);
        y += lineHeight;
    }
}

FittingRow::FittingRow(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    m_layout->addStretch(1);
}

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
        if (!w || w->isHidden())
            continue;
        width += w->sizeHint().width();
        ++shown;
    }
    return width + qMax(0, shown - 1) * m_layout->spacing();
}

QSize FittingRow::minimumSizeHint() const
{
    // Stacked, the row is as narrow as its widest control.
    int width = 0;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget(); w && !w->isHidden())
            width = qMax(width, w->minimumSizeHint().width());
    return {width, QWidget::minimumSizeHint().height()};
}

void FittingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const auto direction = width() < sideBySideWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (direction != m_layout->direction())
        m_layout->setDirection(direction);
}

SymbolView::SymbolView(const QString &name, int pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
{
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
    m_color = color;
    update();
}

void SymbolView::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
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
    const int side = qMin(qMin(width(), height()), m_pixelSize);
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
    setProperty(ownRing, true);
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
    pal.setColor(QPalette::ButtonText, color);
    setPalette(pal);
    refreshIcon();
}

void SymbolButton::setLabelText(const QString &text)
{
    setText(escapeMnemonic(text));
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void SymbolButton::refreshIcon()
{
    setIcon(Symbols::icon(m_name, m_color));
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
    const qreal inset = m_strokeWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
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
    painter.fillRect(rect(), QColor(0, 0, 0, 30));
}

void styleButton(QAbstractButton *button, ButtonStyle style, const QColor &tint, ControlSize size)
{
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    const bool large = size == ControlSize::large;
    // Each look has room for a 2-pixel focus ring inside its size: a thinner
    // border or none gives the difference back as padding while unfocused.
    const QString padding = large ? QStringLiteral("7px 16px") : QStringLiteral("4px 11px");
    const QString focusedPadding = large ? QStringLiteral("6px 15px") : QStringLiteral("3px 10px");
    const QString radius = large ? QStringLiteral("8px") : QStringLiteral("6px");
    QString sheet;
    switch (style) {
    case ButtonStyle::plain:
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
    button->setStyleSheet(sheet);
    button->setProperty(ownRing, true);
}

void markDrawsFocusRing(QWidget *control)
{
    control->setProperty(ownRing, true);
}

bool drawsFocusRing(const QWidget *control)
{
    return control->property(ownRing).toBool();
}

namespace {

// Counts the layout requests delivered while it watches.
class LayoutRequests : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++seen;
        return false;
    }
};

} // namespace

void settleLayouts()
{
    // A layout that settles posts a request to the one around it, which a
    // pass of the posted events leaves for the next pass: pass again until
    // none is left (the bound only guards against a layout that never settles).
    LayoutRequests requests;
    QCoreApplication::instance()->installEventFilter(&requests);
    for (int pass = 0; pass < 100; ++pass) {
        requests.seen = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (requests.seen == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&requests);
}

namespace {

// The least change of one scroll bar that brings [from, to) inside
// [start, start + size): none while it is inside, its start when it is longer.
int leastScroll(int from, int to, int start, int size)
{
    if (from >= start && to <= start + size)
        return 0;
    if (to - from > size || from < start)
        return from - start;
    return to - (start + size);
}

} // namespace

void keepFocusInView(QWidget *focus, QWidget *whole)
{
    if (!focus || !focus->isVisible())
        return;
    // Layouts settle from the focus outward, so each one sizes its children
    // by what they hold now; settled in the order their requests were posted,
    // a scroll area could fit itself to a page still measured as it was and
    // cut the scroll value short.
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (QLayout *layout = w->layout())
            layout->activate();
    settleLayouts();
    // A little room beside what comes into view, so it does not sit on the edge.
    constexpr int room = 16;
    for (QWidget *w = focus->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(focus))
            continue;
        QWidget *viewport = area->viewport();
        // What is not on screen has no sight to keep the focus in.
        if (!viewport->isVisible() || viewport->rect().isEmpty())
            continue;
        const QRect control(focus->mapTo(viewport, QPoint()), focus->size());
        const QRect seen = viewport->rect();
        QRect target = control;
        if (whole && whole->isAncestorOf(focus) && area->widget()->isAncestorOf(whole))
            target = QRect(whole->mapTo(viewport, QPoint()), whole->size());
        // Each direction the area scrolls in on its own: one that shows the
        // control keeps its place.
        const auto keep = [](QScrollBar *bar, Qt::ScrollBarPolicy policy, int from, int to, int start, int size,
                             int wholeFrom, int wholeTo) {
            if (policy == Qt::ScrollBarAlwaysOff || leastScroll(from, to, start, size) == 0)
                return;
            if (wholeTo - wholeFrom + 2 * room <= size) {
                from = wholeFrom;
                to = wholeTo;
            }
            bar->setValue(bar->value() + leastScroll(from - room, to + room, start, size));
        };
        keep(area->verticalScrollBar(), area->verticalScrollBarPolicy(), control.top(), control.bottom() + 1,
             seen.top(), seen.height(), target.top(), target.bottom() + 1);
        keep(area->horizontalScrollBar(), area->horizontalScrollBarPolicy(), control.left(), control.right() + 1,
             seen.left(), seen.width(), target.left(), target.right() + 1);
    }
}

} // namespace kesu
