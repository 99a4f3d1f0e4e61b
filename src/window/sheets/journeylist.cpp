#include "window/sheets/journeylist.h"

#include "journal/weekmarkdown.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "ui/textlines.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

namespace {

constexpr int inset = 18;

// How the text label wraps a text at a width, as QLabel measures it; a text
// with a run too long for word boundaries wraps anywhere, as the label does.
int wrappedHeight(const QFont &font, const QString &text, int width)
{
    const int wrap = TextLines::wrapMode(text) == QTextOption::WrapAnywhere ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::AlignLeft | wrap, text)
        .height();
}

// Only what the step shows decides its look.
bool looksAlike(const Entry &a, const Entry &b)
{
    return a.kind == b.kind && a.text == b.text && a.date == b.date && a.archived == b.archived;
}

} // namespace

JourneyStep::JourneyStep(QWidget *parent)
    : QWidget(parent)
    , m_kind(new SymbolLabel(QString(), QString(), TextStyle::body, this))
    , m_text(new PlainLabel(QString(), this))
    , m_date(new PlainLabel(QString(), textFont(TextStyle::caption), Palette::secondary(), this))
    , m_archived(new PlainLabel(QStringLiteral("Archived"), textFont(TextStyle::caption), Palette::ink(), this))
{
    setObjectName(QStringLiteral("journeyStep"));
    // An item of the journey's list, heard whole; its lines are no stops.
    setAccessibleRole(this, QAccessible::ListItem);
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(inset, inset, inset, inset);
    lines->setSpacing(7);
    m_kind->setColor(Palette::accent());
    m_kind->setObjectName(QStringLiteral("kind"));
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setCursor(Qt::IBeamCursor);
    m_date->setObjectName(QStringLiteral("date"));
    m_archived->setObjectName(QStringLiteral("archived"));
    m_archived->hide();
    lines->addWidget(m_kind, 0, Qt::AlignLeft);
    lines->addWidget(m_text);
    lines->addWidget(m_date);
    lines->addWidget(m_archived);
    lines->addStretch(1);
}

void JourneyStep::showEntry(const Entry &entry, bool force)
{
    if (force || entry.kind != m_entry.kind) {
        m_kind->setSymbolName(icon(entry.kind));
        m_kind->setText(displayName(entry.kind));
    }
    if (force || entry.text != m_entry.text)
        m_text->setText(entry.text);
    if (force || entry.date != m_entry.date)
        m_date->setText(markdownDate(entry.date, QLocale(), QTimeZone::systemTimeZone()));
    if (force || entry.archived != m_entry.archived)
        m_archived->setVisible(entry.archived);
    m_entry = entry;
    QStringList spoken{m_kind->text(), m_text->text(), m_date->text()};
    if (entry.archived)
        spoken.append(m_archived->text());
    setSpokenName(this, spoken.join(QStringLiteral(", ")));
}

void JourneyStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Palette::ink(), 0.035));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

JourneyList::JourneyList(QScrollArea *area)
    : QWidget(area)
    , m_area(area)
    , m_probe(new JourneyStep(this))
{
    m_probe->hide();
    // Heard as a list: the probe is no item.
    setAccessibleRole(this, QAccessible::List);
    setAccessibleName(QStringLiteral("Steps of the journey"));
    setAccessibleRole(m_probe, QAccessible::Client);
    area->setWidget(this);
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &JourneyList::place);
}

int JourneyList::measure(const Entry &entry) const
{
    return m_fixedHeight[entry.archived ? 1 : 0] +
           wrappedHeight(m_probe->textLabel()->font(), entry.text, m_width - 2 * inset);
}

void JourneyList::setEntries(const QList<Entry> &entries)
{
    QList<int> heights;
    heights.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool same = i < m_entries.size() && looksAlike(entries.at(i), m_entries.at(i));
        heights.append(same ? m_heights.at(i) : (m_width > 0 ? measure(entries.at(i)) : 0));
    }
    m_entries = entries;
    m_heights = heights;
    // Bound boxes keep showing their place; place() brings them up to date.
    relayout();
}

bool JourneyList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
        const int width = m_area->viewport()->width();
        if (width != m_width) {
            m_width = width;
            // The parts of a box besides its text, with and without "Archived".
            Entry sample;
            sample.text = QStringLiteral("x");
            for (const bool archived : {false, true}) {
                sample.archived = archived;
                m_probe->showEntry(sample, true);
                m_probe->layout()->activate();
                m_fixedHeight[archived ? 1 : 0] =
                    m_probe->layout()->totalHeightForWidth(m_width) -
                    wrappedHeight(m_probe->textLabel()->font(), sample.text, m_width - 2 * inset);
            }
            for (qsizetype i = 0; i < m_entries.size(); ++i)
                m_heights[i] = measure(m_entries.at(i));
        }
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void JourneyList::relayout()
{
    m_tops.resize(m_entries.size());
    int y = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_tops[i] = y;
        y += m_heights.at(i) + spacing;
    }
    const int height = m_entries.isEmpty() ? 0 : y - spacing;
    resize(std::max(m_width, 1), std::max(height, m_area->viewport()->height()));
    place();
}

void JourneyList::place()
{
    if (m_width <= 0)
        return;
    // What is on screen, and a screen more above and below.
    const int viewHeight = std::max(m_area->viewport()->height(), 1);
    const int from = m_area->verticalScrollBar()->value() - viewHeight;
    const int to = m_area->verticalScrollBar()->value() + 2 * viewHeight;
    const qsizetype first = std::upper_bound(m_tops.cbegin(), m_tops.cend(), from) - m_tops.cbegin() - 1;
    const qsizetype begin = std::max<qsizetype>(0, first);
    qsizetype end = begin;
    while (end < m_tops.size() && m_tops.at(end) < to)
        ++end;

    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (it.key() < begin || it.key() >= end) {
            it.value()->hide();
            m_spare.append(it.value());
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    bool remeasured = false;
    for (qsizetype i = begin; i < end; ++i) {
        JourneyStep *step = m_bound.value(i);
        if (!step) {
            step = m_spare.isEmpty() ? new JourneyStep(this) : m_spare.takeLast();
            step->showEntry(m_entries.at(i), true);
            m_bound.insert(i, step);
        } else {
            step->showEntry(m_entries.at(i));
        }
        // The measure is a prediction; the box's own layout has the last word.
        const int height = step->layout()->totalHeightForWidth(m_width);
        if (height != m_heights.at(i)) {
            m_heights[i] = height;
            remeasured = true;
        }
        step->setGeometry(0, m_tops.at(i), m_width, m_heights.at(i));
        step->setVisible(true);
        // Last among the list's children, so the items are heard in order.
        step->raise();
    }
    // Spare boxes beyond a screenful are not worth keeping.
    while (m_spare.size() > 8)
        m_spare.takeLast()->deleteLater();
    if (remeasured)
        relayout();
}

} // namespace kesu
