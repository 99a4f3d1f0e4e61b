/*
 * Shows a journey's steps as a virtual list inside a QScrollArea. setEntries stores the entries
 * with heights predicted by measure, which adds a fixed part taken from the hidden probe box to
 * the wrapped text height. relayout turns those heights into running tops and sizes the widget.
 * place then binds JourneyStep boxes only for steps within about a screen of the view, parks the
 * rest in a spare pool and corrects any height the real layout disagrees with. Keys move m_current
 * through setCurrent, while eventFilter follows pointer focus and viewport resizes. Screen readers
 * get one child per entry: a bound box's own interface, or a registered UnbuiltStep proxy that is
 * dropped whenever the entries change.
 */
#include "window/sheets/journeylist.h"

#include "journal/weekmarkdown.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "ui/textlines.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

namespace {

// Margin on every side of a step's box; measure subtracts 2 * inset from the width to get the
// text's width, matching the contents margins JourneyStep sets.
constexpr int inset = 18;

// How the text label wraps a text at a width, as QLabel measures it; a text
// with a run too long for word boundaries wraps anywhere, as the label does.
int wrappedHeight(const QFont &font, const QString &text, int width)
{
    // The 1 << 20 height leaves only the width to limit the wrap, and std::max(1, width) keeps a
    // zero or negative width from giving a degenerate rectangle.
    const int wrap = TextLines::wrapMode(text) == QTextOption::WrapAnywhere ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::AlignLeft | wrap, text)
        .height();
}

// Only what the step shows decides its look.
bool looksAlike(const Entry &a, const Entry &b)
{
    // setEntries reuses a stored height when this holds, so a change to any field not compared
    // here never costs a remeasure.
    return a.kind == b.kind && a.text == b.text && a.date == b.date && a.archived == b.archived;
}

QString dateOf(const Entry &entry)
{
    // Formatted with the system locale and time zone.
    return markdownDate(entry.date, QLocale(), QTimeZone::systemTimeZone());
}

// A step heard whole: its type, text, date and whether it is archived.
QString spokenStep(const Entry &entry)
{
    // An archived step joins four parts with ", ", any other step three.
    QStringList spoken{displayName(entry.kind), entry.text, dateOf(entry)};
    if (entry.archived)
        spoken.append(QStringLiteral("Archived"));
    return spoken.join(QStringLiteral(", "));
}

// A step of the list that has no box now, far from the view.
class UnbuiltStep : public QAccessibleInterface
{
public:
    // The list is held through a QPointer, so once the list is destroyed, isValid, window and rect
    // give empty results instead of touching it.
    UnbuiltStep(JourneyList *list, qsizetype index)
        : m_list(list)
        , m_index(index)
    {
    }

    qsizetype index() const { return m_index; }
    const JourneyList *list() const { return m_list; }

    // Valid only while the list lives and the index is inside its current entries.
    bool isValid() const override { return m_list && m_index < m_list->entries().size(); }
    // No widget stands behind a proxy, so indexOf recognises proxies by their type rather than by
    // object().
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? spokenStep(m_list->entries().at(m_index)) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_list)
            return {};
        // boxOf works from the stored tops and heights, so a step far from the view still reports
        // where it would be; an index past the end gets boxOf's defaulted zero-height box at the
        // top.
        const QRect box = m_list->boxOf(m_index);
        return {m_list->mapToGlobal(box.topLeft()), box.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        // A step without a box lies outside the band place builds, so it is always reported
        // offscreen.
        s.offscreen = true;
        s.invalid = !isValid();
        return s;
    }

private:
    QPointer<JourneyList> m_list;
    qsizetype m_index;
};

class JourneyListInterface : public QAccessibleWidget
{
public:
    // Children are the list's entries, not its child widgets, so the count includes steps with no
    // box.
    explicit JourneyListInterface(JourneyList *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }

    JourneyList *list() const { return static_cast<JourneyList *>(object()); }

    int childCount() const override { return int(list()->entries().size()); }
    QAccessibleInterface *child(int index) const override { return list()->item(index); }
    int indexOfChild(const QAccessibleInterface *child) const override { return int(list()->indexOf(child)); }
    // A hit test calls child for every index, and each unbuilt one registers a proxy if none is
    // held, so one scan can leave a proxy per step until the next setEntries.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *step = child(i); step && step->rect().contains(x, y))
                return step;
        return nullptr;
    }
};

// Any object that is not a JourneyList gets nullptr, which lets QAccessible look for its interface
// elsewhere.
QAccessibleInterface *listInterface(const QString &, QObject *object)
{
    auto *list = qobject_cast<JourneyList *>(object);
    return list ? new JourneyListInterface(list) : nullptr;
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
    // The inset margins here are the same 2 * inset that measure removes from the wrap width.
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

// With force false, each part is compared with m_entry, the entry last shown; a box taken from the
// spare pool still holds another step's entry, which is why place forces a full update when
// binding one.
void JourneyStep::showEntry(const Entry &entry, bool force)
{
    if (force || entry.kind != m_entry.kind) {
        m_kind->setSymbolName(icon(entry.kind));
        m_kind->setText(displayName(entry.kind));
    }
    if (force || entry.text != m_entry.text)
        m_text->setText(entry.text);
    if (force || entry.date != m_entry.date)
        m_date->setText(dateOf(entry));
    if (force || entry.archived != m_entry.archived)
        m_archived->setVisible(entry.archived);
    m_entry = entry;
    setSpokenName(this, spokenStep(entry));
}

void JourneyStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A faint fill for every box; the focus ring is inset by one pixel so its two-pixel pen stays
    // inside the box.
    painter.setBrush(withOpacity(Palette::ink(), 0.035));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(Palette::focusRing(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
    }
}

void JourneyStep::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // paintEvent reads hasFocus, so a repaint is what shows or hides the ring.
    update();
}

void JourneyStep::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

JourneyList::JourneyList(QScrollArea *area)
    : QWidget(area)
    , m_area(area)
    , m_probe(new JourneyStep(this))
{
    // The static lambda installs the factory only once, however many lists are made.
    static const bool accessible = [] {
        QAccessible::installFactory(listInterface);
        return true;
    }();
    Q_UNUSED(accessible);
    // The probe is never bound or shown; eventFilter uses it only to measure the parts of a box
    // besides its text.
    m_probe->hide();
    m_probe->setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Steps of the journey"));
    area->setWidget(this);
    // The viewport's resizes reach eventFilter, and every scroll moves the band of built boxes
    // through place.
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &JourneyList::place);
}

JourneyList::~JourneyList()
{
    // The proxies are registered with QAccessible and would otherwise outlive the list.
    forgetUnbuiltItems();
}

// Looked up in order: a bound box's own interface, a proxy already registered for the index, or a
// new one, remembered so repeated queries return the same interface until forgetUnbuiltItems.
QAccessibleInterface *JourneyList::item(qsizetype index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    if (JourneyStep *step = m_bound.value(index))
        return QAccessible::queryAccessibleInterface(step);
    if (const auto known = m_unbuilt.constFind(index); known != m_unbuilt.cend())
        return QAccessible::accessibleInterface(*known);
    auto *unbuilt = new UnbuiltStep(this, index);
    m_unbuilt.insert(index, QAccessible::registerAccessibleInterface(unbuilt));
    return unbuilt;
}

qsizetype JourneyList::indexOf(const QAccessibleInterface *item) const
{
    if (!item)
        return -1;
    // A proxy counts only for this list and only while its index is still inside the entries.
    if (const auto *unbuilt = dynamic_cast<const UnbuiltStep *>(item))
        return unbuilt->list() == this && unbuilt->isValid() ? unbuilt->index() : -1;
    // Bound boxes are matched by widget, a linear walk over the few screens of boxes that exist.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        if (it.value() == item->object())
            return it.key();
    return -1;
}

void JourneyList::forgetUnbuiltItems()
{
    for (const QAccessible::Id id : std::as_const(m_unbuilt))
        QAccessible::deleteAccessibleInterface(id);
    m_unbuilt.clear();
}

void JourneyList::keyPressEvent(QKeyEvent *event)
{
    // Any modifier other than the keypad one hands the key on, so combinations such as Shift+Down
    // are not taken.
    if (m_entries.isEmpty() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int page = std::max(m_area->viewport()->height(), 1);
    // The step whose box holds this height of the list.
    const auto stepAt = [this](int y) {
        // upper_bound finds the first top below y, and the step before it holds y; for tops {0,
        // 100, 250}, y = 120 gives step 1 and y = -50 gives -1, clamped to 0.
        return std::max<qsizetype>(0, std::upper_bound(m_tops.cbegin(), m_tops.cend(), y) - m_tops.cbegin() - 1);
    };
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrent(m_current - 1);
        break;
    case Qt::Key_Down:
        setCurrent(m_current + 1);
        break;
    case Qt::Key_Home:
        setCurrent(0);
        break;
    case Qt::Key_End:
        setCurrent(m_entries.size() - 1);
        break;
    case Qt::Key_PageUp:
        // At least one step back, so a step taller than a page still moves; -1 from the first step
        // is clamped by setCurrent.
        setCurrent(std::min(m_current - 1, stepAt(m_tops.at(m_current) - page)));
        break;
    case Qt::Key_PageDown:
        // At least one step forward; an index past the last is clamped by setCurrent.
        setCurrent(std::max(m_current + 1, stepAt(m_tops.at(m_current) + page)));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void JourneyList::setCurrent(qsizetype index)
{
    if (m_entries.isEmpty())
        return;
    // The clamp keeps Up on the first step and Down on the last where they are.
    m_current = std::clamp<qsizetype>(index, 0, m_entries.size() - 1);
    // The whole step where it fits, else its top.
    QScrollBar *bar = m_area->verticalScrollBar();
    const int top = m_tops.at(m_current);
    const int bottom = top + m_heights.at(m_current);
    const int seen = m_area->viewport()->height();
    // With top 900, height 200, a 400-pixel view and value 600, the bottom 1100 passes 1000, so
    // the value becomes min(900, 700) = 700; a step taller than the view gets its top in view.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + seen)
        bar->setValue(std::min(top, bottom - seen));
    // Binds a box for the new current step so it can take the focus; the scroll bar's signal calls
    // place too, but not when the value did not change.
    place();
    if (JourneyStep *step = m_bound.value(m_current))
        step->setFocus(Qt::OtherFocusReason);
    // The step left, its focus gone, may give its box away now.
    place();
}

void JourneyList::focusCurrent()
{
    if (JourneyStep *step = m_bound.value(m_current))
        step->setFocus(Qt::OtherFocusReason);
}

QRect JourneyList::boxOf(qsizetype index) const
{
    // value() gives 0 for an index out of range, so a bad index yields an empty box at the top.
    return {0, m_tops.value(index), width(), m_heights.value(index)};
}

int JourneyList::measure(const Entry &entry) const
{
    // For a 500-pixel width the text wraps at 464; the fixed part depends on whether the
    // "Archived" line shows.
    return m_fixedHeight[entry.archived ? 1 : 0] +
           wrappedHeight(m_probe->textLabel()->font(), entry.text, m_width - 2 * inset);
}

void JourneyList::setEntries(const QList<Entry> &entries)
{
    QList<int> heights;
    heights.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Heights are reused only for the same index with the same look, so an insertion shifts
        // and remeasures every later step; before the first resize the width is 0 and heights stay
        // 0 until eventFilter measures them.
        const bool same = i < m_entries.size() && looksAlike(entries.at(i), m_entries.at(i));
        heights.append(same ? m_heights.at(i) : (m_width > 0 ? measure(entries.at(i)) : 0));
    }
    m_entries = entries;
    m_heights = heights;
    // An empty list leaves m_current at 0.
    m_current = std::clamp<qsizetype>(m_current, 0, std::max<qsizetype>(0, entries.size() - 1));
    // Proxies name steps by index, which may now stand for other steps.
    forgetUnbuiltItems();
    // Bound boxes keep showing their place; place() brings them up to date.
    relayout();
}

bool JourneyList::eventFilter(QObject *watched, QEvent *event)
{
    // A step the pointer gave the focus becomes the keyboard's.
    if (event->type() == QEvent::FocusIn && watched != m_area->viewport()) {
        // Non-current boxes take only click focus; a click on one makes it the keyboard's, and
        // place updates the focus policies.
        for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
            if (it.value() == watched && it.key() != m_current) {
                m_current = it.key();
                place();
            }
        // Returning false lets the box handle its own FocusIn as usual.
        return false;
    }
    if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
        const int width = m_area->viewport()->width();
        // Only a change of width changes wrapping; a resize in height just relays out.
        if (width != m_width) {
            m_width = width;
            // The parts of a box besides its text, with and without "Archived".
            Entry sample;
            // The probe's total height for this width minus the wrapped height of one character
            // leaves everything but the text; a total of 90 with an 18-pixel line gives 72.
            sample.text = QStringLiteral("x");
            for (const bool archived : {false, true}) {
                sample.archived = archived;
                m_probe->showEntry(sample, true);
                // Activated so the total reflects the "Archived" line just shown or hidden.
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
    // Tops are running sums: heights {80, 120} with spacing 16 give tops {0, 96} and a total of
    // 216.
    m_tops.resize(m_entries.size());
    int y = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_tops[i] = y;
        y += m_heights.at(i) + spacing;
    }
    const int height = m_entries.isEmpty() ? 0 : y - spacing;
    // At least the viewport's height, so the list fills the area even when short.
    resize(std::max(m_width, 1), std::max(height, m_area->viewport()->height()));
    place();
}

void JourneyList::place()
{
    // Nothing is measured before the first resize, so nothing is placed.
    if (m_width <= 0)
        return;
    // What is on screen, and a screen more above and below.
    const int viewHeight = std::max(m_area->viewport()->height(), 1);
    // With value 1000 and a 400-pixel view, the band runs from 600 to 1800.
    const int from = m_area->verticalScrollBar()->value() - viewHeight;
    const int to = m_area->verticalScrollBar()->value() + 2 * viewHeight;
    // The step holding from, or -1 when from lies above the first top.
    const qsizetype first = std::upper_bound(m_tops.cbegin(), m_tops.cend(), from) - m_tops.cbegin() - 1;
    const qsizetype begin = std::max<qsizetype>(0, first);
    qsizetype end = begin;
    while (end < m_tops.size() && m_tops.at(end) < to)
        ++end;

    // Away from the keyboard, its step follows the view, so that Tab comes
    // to a step in sight.
    const JourneyStep *currentBox = m_bound.value(m_current);
    // The first step whose top is at or below the scroll value, clamped into the band; begin < end
    // guards an empty band.
    if (begin < end && (m_current < begin || m_current >= end) && !(currentBox && currentBox->hasFocus())) {
        const int value = m_area->verticalScrollBar()->value();
        const qsizetype firstInSight = std::lower_bound(m_tops.cbegin(), m_tops.cend(), value) - m_tops.cbegin();
        m_current = std::clamp(firstInSight, begin, end - 1);
    }
    // The keyboard's step keeps its box wherever the view went, and so does
    // the one the focus is still on while it passes to another.
    const auto kept = [&](qsizetype i) { return (i >= begin && i < end) || i == m_current; };
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        // A box past the end of a shrunken entry list is recycled even with the focus; NoFocus
        // keeps a hidden spare from being a Tab stop.
        if ((!kept(it.key()) && !it.value()->hasFocus()) || it.key() >= m_entries.size()) {
            it.value()->hide();
            it.value()->setFocusPolicy(Qt::NoFocus);
            m_spare.append(it.value());
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    QList<qsizetype> shown;
    for (qsizetype i = begin; i < end; ++i)
        shown.append(i);
    // The current step gets a box even outside the band so that it can hold the focus.
    if (m_current < m_entries.size() && (m_current < begin || m_current >= end))
        shown.append(m_current);
    bool remeasured = false;
    for (const qsizetype i : std::as_const(shown)) {
        JourneyStep *step = m_bound.value(i);
        if (!step) {
            if (m_spare.isEmpty()) {
                // Filtered so eventFilter sees its FocusIn.
                step = new JourneyStep(this);
                step->installEventFilter(this);
                // The steps come where the list is in the Tab order.
                QWidget::setTabOrder(this, step);
            } else {
                step = m_spare.takeLast();
            }
            // Forced, since a new or recycled box may show another step's entry.
            step->showEntry(m_entries.at(i), true);
            m_bound.insert(i, step);
        } else {
            step->showEntry(m_entries.at(i));
        }
        // One stop: the keyboard's step; the others take the pointer's focus.
        step->setFocusPolicy(i == m_current ? Qt::StrongFocus : Qt::ClickFocus);
        // The measure is a prediction; the box's own layout has the last word.
        const int height = step->layout()->totalHeightForWidth(m_width);
        if (height != m_heights.at(i)) {
            m_heights[i] = height;
            remeasured = true;
        }
        step->setGeometry(0, m_tops.at(i), m_width, m_heights.at(i));
        step->setVisible(true);
    }
    // Spare boxes beyond a screenful are not worth keeping.
    while (m_spare.size() > 8)
        m_spare.takeLast()->deleteLater();
    if (remeasured)
        relayout();
}

} // namespace kesu
