#include "ui/plainlabel.h"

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
    // Shaped lines lose their strike-out (and underline) on the way to the
    // screen: a decorated label draws its lines as text.
    const bool decorated = font().strikeOut() || font().underline() || font().overline();
    if (!decorated && (lines != m_paintedLines || font() != m_paintedFont)) {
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
        // A line that starts at the left edge and fits is drawn as shaped
        // before; any other as the text, which aligns and clips it.
        if (!decorated && (horizontal & Qt::AlignLeft) && m_paintedStatics.at(i).size().width() <= box.width() &&
            !line.contains(QLatin1Char('\t')))
            painter.drawStaticText(QPointF(box.left(), y), m_paintedStatics.at(i));
        else
            painter.drawText(QRect(box.left(), y, box.width(), lineHeight), int(horizontal | Qt::AlignTop), line);
        y += lineHeight;
    }
}

} // namespace kesu
