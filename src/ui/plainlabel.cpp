#include "ui/plainlabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <cmath>

namespace kesu {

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

void PlainLabel::forgetLaidOutIfChanged() const
{
    if (m_laidOutLines != m_maximumLines || m_laidOutFont != font() || m_laidOutText != text()) {
        m_laidOut.clear();
        m_leastWidth = -1;
        m_laidOutText = text();
        m_laidOutFont = font();
        m_laidOutLines = m_maximumLines;
    }
}

const TextLines &PlainLabel::laidOut(int width) const
{
    forgetLaidOutIfChanged();
    auto it = m_laidOut.constFind(width);
    if (it == m_laidOut.constEnd()) {
        if (m_laidOut.size() >= 16)
            m_laidOut.clear();
        it = m_laidOut.insert(width, TextLines::layout(text(), font(), width, m_maximumLines));
    }
    return *it;
}

int PlainLabel::leastTextWidth() const
{
    forgetLaidOutIfChanged();
    // Narrow enough never to widen its page: a long word breaks instead.
    if (m_leastWidth < 0)
        m_leastWidth = qMin(TextLines::naturalWidth(text(), font()), 10 * fontMetrics().averageCharWidth());
    return m_leastWidth;
}

int PlainLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    // Never measured narrower than it can be made: a page measuring itself
    // before it has its width would have a long text laid out a letter a line.
    const int lines = qMax<qsizetype>(1, laidOut(qMax(width - extraWidth(), leastTextWidth())).lines.size());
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
    const int width = leastTextWidth() + extraWidth();
    return {width, heightForWidth(width)};
}

bool PlainLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ContentsRectChange:
    case QEvent::StyleChange:
        m_documentStale = true;
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    if (!wordWrap())
        return QLabel::paintEvent(event);
    if (selectable(this)) {
        // Selection needs the label's own text document, which the label
        // lays out anew, wrapping at words only, after any change of its
        // size, font or text: lay it out first, then wrap it as the label's
        // lines. Wrapping it asks for another paint, so only after such a
        // change: every paint would otherwise ask for the next, and the label
        // would repaint for as long as it is shown.
        const QTextOption::WrapMode wrap = TextLines::wrapMode(text());
        const auto *known = findChild<QTextDocument *>();
        if (m_documentStale || m_documentText != text() || !known || known->defaultTextOption().wrapMode() != wrap) {
            QLabel::heightForWidth(width());
            m_documentStale = false;
            m_documentText = text();
            if (auto *document = findChild<QTextDocument *>();
                document && document->defaultTextOption().wrapMode() != wrap) {
                QTextOption option = document->defaultTextOption();
                option.setWrapMode(wrap);
                document->setDefaultTextOption(option);
            }
        }
        return QLabel::paintEvent(event);
    }
    const QRect box = textRect();
    const QStringList &lines = laidOut(box.width()).lines;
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
    // Shaped lines lose their strike-out (and underline) on the way to the
    // screen: a decorated label draws its lines as text.
    const bool decorated = font().strikeOut() || font().underline() || font().overline();
    if (lines != m_paintedLines || font() != m_paintedFont) {
        m_paintedLines = lines;
        m_paintedFont = font();
        m_paintedStatics.assign(lines.size(), std::nullopt);
    }
    // Only the lines in the part repainted, and a line more either side for
    // a glyph reaching past its line: a long text is many screens tall.
    const QRect exposed = event->rect().adjusted(0, -lineHeight, 0, lineHeight);
    for (qsizetype i = 0; i < lines.size(); ++i, y += lineHeight) {
        if (y + lineHeight <= exposed.top())
            continue;
        if (y > exposed.bottom())
            break;
        const QString &line = lines.at(i);
        std::optional<QStaticText> &shaped = m_paintedStatics[std::size_t(i)];
        if (!decorated && !shaped) {
            shaped.emplace(line);
            shaped->setTextFormat(Qt::PlainText);
            shaped->prepare(QTransform(), font());
        }
        // A line that starts at the left edge and fits is drawn as shaped
        // before; any other as the text, which aligns and clips it.
        if (!decorated && (horizontal & Qt::AlignLeft) && shaped->size().width() <= box.width() &&
            !line.contains(QLatin1Char('\t')))
            painter.drawStaticText(QPointF(box.left(), y), *shaped);
        else
            painter.drawText(QRect(box.left(), y, box.width(), lineHeight), int(horizontal | Qt::AlignTop), line);
    }
}

} // namespace kesu
