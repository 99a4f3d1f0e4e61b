/*
 * Builds the day page once and then changes it in place on each refresh. refresh() gathers the
 * day's entries and the live resume entries of the next thread day, groups them with dayGroups,
 * builds the widgets on its first call, and then sets texts, visibility and card lists on the
 * widgets kept in Parts. The fetched-drafts banner has its own path: each change of the pending
 * fetches queues one updateBanner call for the next turn of the event loop, and m_bannerQueued
 * folds a burst of changes into that one call. Reflection rows are added as needed and hidden, not
 * deleted, when fewer reflections come.
 */
#include "window/pages/dayview.h"

#include "journal/store.h"
#include "platform/settings.h"
#include "ui/dogmark.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"
#include "window/cards/cardstack.h"
#include "window/cards/lazycolumn.h"
#include "window/model/daygroups.h"
#include "window/model/fetchpending.h"
#include "window/model/windowstate.h"
#include "window/pagekit/sheetpresenter.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

// The fetched-drafts banner: the whole tinted strip is one button.
class FetchedBanner : public QAbstractButton
{
    Q_OBJECT

public:
    // A tinted strip that acts as one button, showing a symbol label with the count's wording.
    explicit FetchedBanner(QWidget *parent)
        : QAbstractButton(parent)
        , m_label(new SymbolLabel(QStringLiteral("tray.and.arrow.down"), QString(), TextStyle::body, this))
    {
        setObjectName(QStringLiteral("fetchedBanner"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Presses on the label reach the banner, so a click anywhere on the strip, text included,
        // counts as a click of the button.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setColor(Palette::ink());
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(m_label, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addStretch(1);
    }

    // The same text becomes the button's text, its accessible name and the visible label;
    // fetchedBanner(count) supplies the wording.
    void setCount(int count)
    {
        const QString text = fetchedBanner(count);
        setText(text);
        setAccessibleName(text);
        m_label->setText(text);
    }

    // Both hints come from the layout, so the strip is as tall as the label plus its 16-pixel
    // margins.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Fills the rounded strip with the first project colour at 0.12 opacity, or 0.2 while pressed.
    // With focus, a 2-pixel accent ring is drawn inset by one pixel so the stroke stays inside the
    // widget, and its radius drops from 12 to 11 to follow the outer curve.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = toColor(projectColors[0], isDown() ? 0.2 : 0.12);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        if (hasFocus()) {
            painter.setPen(QPen(Palette::accent(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
        }
    }

private:
    SymbolLabel *m_label;
};

namespace {

// A rounded block with its rows stacked: padding, spacing, fill and radius as given.
RoundedBox *block(const QString &name, const QColor &fill, qreal radius, int padding, int spacing, QWidget *parent)
{
    auto *box = new RoundedBox(parent);
    box->setObjectName(name);
    box->setFill(fill);
    box->setRadius(radius);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(padding, padding, padding, padding);
    rows->setSpacing(spacing);
    // The rows gather at the top rather than spreading out when the box is taller than its
    // contents.
    rows->setAlignment(Qt::AlignTop);
    return box;
}

// The cast relies on the box's layout being the QVBoxLayout that block installs; use it only on
// boxes made by block.
QVBoxLayout *rowsOf(QWidget *box)
{
    return static_cast<QVBoxLayout *>(box->layout());
}

// Every label made here wraps; the object name is set only when one is given.
PlainLabel *text(const QString &value, const QFont &font, const QColor &color, QWidget *parent,
                 const QString &name = {})
{
    auto *label = new PlainLabel(value, font, color, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// A heading with the turn-arrow symbol and its text in serifFont(22), the size of the page's other
// block titles.
SymbolLabel *threadTitle(const QString &value, QWidget *parent, const QString &name)
{
    auto *title = new SymbolLabel(QStringLiteral("arrow.turn.down.right"), value, TextStyle::body, parent);
    title->setObjectName(name);
    title->setTextFont(serifFont(22));
    return title;
}

// The accessible name repeats the label, and each button made here takes the bordered style.
QPushButton *button(const QString &label, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setAccessibleName(label);
    styleButton(b, ButtonStyle::bordered);
    return b;
}

} // namespace

DayView::DayView(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent)
{
    setObjectName(QStringLiteral("dayPage"));
    // The banner follows the inbox on its own; the rest of the page does not read it.
    FetchPending::onChange(host.services().fetch, this, [this] {
        // Further changes before the queued call runs add nothing; updateBanner clears the flag
        // when it runs.
        if (m_bannerQueued)
            return;
        m_bannerQueued = true;
        // Queued, so the banner changes after the signal has returned rather than inside it; the
        // host's showFocus runs right after, once the banner may have appeared or vanished.
        QMetaObject::invokeMethod(
            this,
            [this] {
                updateBanner();
                this->host().showFocus();
            },
            Qt::QueuedConnection);
    });
}

void DayView::refresh()
{
    const WindowState &w = state();
    const DateStamp date = w.date();
    const bool showFox = settings().flag(SettingKeys::showFox);
    const bool weekends = settings().flag(SettingKeys::threadIncludeWeekends);
    const QList<Entry> daily = w.daily();
    // Only live resume entries of the next thread day can be its threads:
    // hand over those of the filtered journal, not a copy of all of it. The
    // search comes last: a journal holds thousands of resume entries, and
    // searching them all would cost a keystroke more than the rest of the page.
    const EntryFilters::Filter filter(w.projectFilter(), w.query());
    const EntryFilters::Interval nextDay = nextThreadDay(date, weekends);
    QList<Entry> resumes;
    for (const Entry &entry : store().entries()) {
        if (entry.kind == Kind::resume && !entry.archived && nextDay.contains(entry.date) && filter.passes(entry))
            resumes.append(entry);
    }
    // Everything below reads from these groups: threads, planned, unfolded, nextDay, nextThreads
    // and reflections, and dayCounts summarises them.
    const DayGroups groups = dayGroups(daily, resumes, date, weekends);
    // build runs only on the first refresh; every later refresh updates the parts it kept.
    if (!m_parts)
        build();
    Parts &p = *m_parts;

    // The banner is brought up to date here as well, which also clears a pending queued update's
    // flag.
    updateBanner();

    // The empty-day block depends only on whether the day's own list is empty.
    p.empty->setVisible(daily.isEmpty());
    // The dog mark follows the setting on each refresh: it is made and put first in the empty
    // block's row when the setting turns on, and deleted when it turns off. The QPointer becomes
    // null on deletion, so a later refresh with the setting on makes a fresh one.
    if (showFox && !p.fox) {
        p.fox = new DogMark(65, p.empty);
        static_cast<QBoxLayout *>(p.empty->layout())->insertWidget(0, p.fox, 0, Qt::AlignVCenter);
    } else if (!showFox && p.fox) {
        delete p.fox.data();
    }

    // The title reads as today's when the store's current time falls inside the shown date's
    // interval; any other date gets the threads-of-the-day title.
    const bool today = EntryFilters::dayInterval(date).contains(host().services().store.now());
    p.threadsTitle->setText(today ? DayTexts::todaysThread : DayTexts::threadsOfDay);
    p.threadsDate->setText(completeDate(dateTimeFrom(date)));
    // The no-thread line and the thread stack swap: exactly one of them is visible.
    p.noThread->setVisible(groups.threads.isEmpty());
    p.threads->setEntries(groups.threads);
    p.threads->setVisible(!groups.threads.isEmpty());

    // Index 0 is the planned column and 1 the unfolded one, the same sides column() gives tasks
    // and notes. Each column shows its hint when its list is empty and its cards otherwise.
    for (int i = 0; i < 2; ++i) {
        const QList<Entry> &entries = i == 0 ? groups.planned : groups.unfolded;
        p.hints[i]->setVisible(entries.isEmpty());
        p.stacks[i]->setEntries(entries);
        p.stacks[i]->setVisible(!entries.isEmpty());
    }

    p.nextDate->setText(nextDayLine(groups.nextDay, weekends));
    p.nextThreads->setEntries(groups.nextThreads);
    p.nextThreads->setVisible(!groups.nextThreads.isEmpty());

    p.counts->setText(dayCounts(groups));
    showReflections(groups.reflections);
}

// Lays out the six blocks in order inside one content widget, then hands it to setContent. The
// widgets a refresh changes go into m_parts, while the banner and the column layout are kept in
// their own pointers.
void DayView::build()
{
    m_parts = std::make_unique<Parts>();
    Parts &p = *m_parts;
    auto *content = new QWidget(this);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(22);

    // 1. Fetched excerpts waiting for review.
    m_banner = new FetchedBanner(content);
    // Hidden until updateBanner finds drafts pending for the shown day.
    m_banner->hide();
    // A click only moves the window to the fetch section.
    connect(m_banner, &QAbstractButton::clicked, this, [this] { state().setSection(Section::fetch); });
    page->addWidget(m_banner);

    // 2. Nothing on the day yet.
    p.empty = new QWidget(content);
    p.empty->setObjectName(QStringLiteral("emptyDay"));
    auto *row = new QHBoxLayout(p.empty);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(8);
    lines->addWidget(text(DayTexts::emptyTitle, serifFont(22), Palette::ink(), p.empty));
    lines->addWidget(text(DayTexts::emptyLine, textFont(TextStyle::body), Palette::secondary(), p.empty));
    row->addLayout(lines, 1);
    page->addWidget(p.empty);

    // 3. The day's threads.
    RoundedBox *threads = block(QStringLiteral("threadsBlock"), toColor(projectColors[0], 0.08), 18, 22, 14, content);
    p.threadsTitle = threadTitle(QString(), threads, QStringLiteral("threadsTitle"));
    rowsOf(threads)->addWidget(p.threadsTitle);
    p.threadsDate =
        text(QString(), textFont(TextStyle::caption), Palette::secondary(), threads, QStringLiteral("threadsDate"));
    rowsOf(threads)->addWidget(p.threadsDate);
    p.noThread = text(DayTexts::noThread, textFont(TextStyle::body), Palette::secondary(), threads);
    rowsOf(threads)->addWidget(p.noThread);
    // Empty when built; refresh gives the stack its entries.
    p.threads = new CardStack(host(), {}, false, threads);
    rowsOf(threads)->addWidget(p.threads);
    page->addWidget(threads);

    // 4. What was planned beside what unfolded.
    auto *columns = new QWidget(content);
    columns->setObjectName(QStringLiteral("dayColumns"));
    // The direction follows m_compact, which setCompact may have set before build ran; later
    // changes go through setCompact.
    m_columns = new QBoxLayout(m_compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(20);
    // Both columns stretch equally and stay top-aligned, so a column with fewer cards keeps its
    // own height.
    m_columns->addWidget(column(DayTexts::planned, Kind::task, columns), 1, Qt::AlignTop);
    m_columns->addWidget(column(DayTexts::unfolded, Kind::note, columns), 1, Qt::AlignTop);
    page->addWidget(columns);

    // 5. Where to pick up on the next thread day.
    RoundedBox *next = block(QStringLiteral("nextDayBlock"), withOpacity(Qt::white, 0.55), 18, 22, 14, content);
    rowsOf(next)->addWidget(threadTitle(DayTexts::leaveThread, next, QStringLiteral("nextDayTitle")));
    p.nextDate = text(QString(), textFont(TextStyle::caption), Palette::secondary(), next, QStringLiteral("nextDayDate"));
    rowsOf(next)->addWidget(p.nextDate);
    p.nextThreads = new CardStack(host(), {}, false, next);
    rowsOf(next)->addWidget(p.nextThreads);
    QPushButton *addThread = button(DayTexts::addThread, next, QStringLiteral("addThread"));
    // Composes a resume entry, the kind the next-day threads are drawn from.
    connect(addThread, &QPushButton::clicked, this, [this] { host().sheets().compose(Kind::resume); });
    rowsOf(next)->addWidget(addThread, 0, Qt::AlignLeft);
    page->addWidget(next);

    // 6. The shape of the day.
    p.summary = new QWidget(content);
    p.summary->setObjectName(QStringLiteral("summaryBlock"));
    auto *rows = new QVBoxLayout(p.summary);
    rows->setContentsMargins(22, 22, 22, 22);
    rows->setSpacing(12);
    rows->addWidget(text(DayTexts::shape, serifFont(22), Palette::ink(), p.summary));
    p.counts = text(QString(), textFont(TextStyle::body), Palette::secondary(), p.summary, QStringLiteral("dayCounts"));
    rows->addWidget(p.counts);
    // meaningful stays the last widget of the summary: showReflections inserts every reflection
    // row before it.
    p.meaningful = button(DayTexts::meaningful, p.summary, QStringLiteral("meaningful"));
    connect(p.meaningful, &QPushButton::clicked, this, [this] { host().sheets().compose(Kind::note); });
    rows->addWidget(p.meaningful, 0, Qt::AlignLeft);
    page->addWidget(p.summary);

    // Placed only once every block is built.
    setContent(content);
}

// Each reflection: its text and its edit button, kept by position; the
// button edits the reflection shown at its place when pressed.
void DayView::showReflections(const QList<Entry> &reflections)
{
    Parts &p = *m_parts;
    p.reflections = reflections;
    auto *rows = static_cast<QVBoxLayout *>(p.summary->layout());
    // Rows are only ever added. When fewer reflections come, the extra rows are hidden by the loop
    // below.
    while (p.reflectionRows.size() < reflections.size()) {
        const int at = int(p.reflectionRows.size());
        QFont italic = textFont(TextStyle::body);
        italic.setItalic(true);
        PlainLabel *label = text(QString(), italic, Palette::ink(), p.summary, QStringLiteral("reflection"));
        QPushButton *edit = button(DayTexts::editReflection, p.summary, QStringLiteral("editReflection"));
        // The button captures its position, not the entry, and reads m_parts->reflections when
        // pressed, so after a refresh it edits whatever reflection now sits at that place. The
        // bound check skips a press at a position past the current list.
        connect(edit, &QPushButton::clicked, this, [this, at] {
            if (at < m_parts->reflections.size())
                host().sheets().editEntry(m_parts->reflections.at(at));
        });
        // Before the last button, in the layout and in the Tab order.
        rows->insertWidget(rows->indexOf(p.meaningful), label);
        rows->insertWidget(rows->indexOf(p.meaningful), edit, 0, Qt::AlignLeft);
        // The first row's button follows what controlBefore gives for the summary, if anything;
        // each later row's button follows the previous row's button.
        if (QWidget *before = at > 0 ? p.reflectionRows.last().second : controlBefore(p.summary))
            QWidget::setTabOrder(before, edit);
        // Keeps meaningful after the newest edit button.
        QWidget::setTabOrder(edit, p.meaningful);
        p.reflectionRows.append({label, edit});
        // Assistive tools read the children in their order: the page's order.
        p.meaningful->raise();
    }
    // Example: with three rows built and two reflections, rows 0 and 1 show their texts and row 2
    // is hidden.
    for (qsizetype i = 0; i < p.reflectionRows.size(); ++i) {
        const bool shown = i < reflections.size();
        p.reflectionRows.at(i).first->setVisible(shown);
        p.reflectionRows.at(i).second->setVisible(shown);
        if (shown)
            p.reflectionRows.at(i).first->setText(reflections.at(i).text);
    }
}

QWidget *DayView::column(const QString &title, Kind kind, QWidget *parent)
{
    // Side 0 is for tasks and 1 for any other kind; it indexes Parts::hints and Parts::stacks.
    const int side = kind == Kind::task ? 0 : 1;
    RoundedBox *box = block(QStringLiteral("dayColumn"), withOpacity(Qt::white, 0.5), 18, 20, 14, parent);
    box->setProperty("kind", rawValue(kind));
    // At least 220 pixels tall, even with no cards.
    box->setMinimumHeight(220);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *head = new QHBoxLayout;
    head->addWidget(text(title, serifFont(23), Palette::ink(), box, QStringLiteral("columnTitle")), 1);
    auto *add = new SymbolButton(QStringLiteral("plus"), 16, box);
    add->setObjectName(QStringLiteral("columnAdd"));
    add->setAccessibleName(kind == Kind::task ? DayTexts::addPlan : DayTexts::addThought);
    add->setColor(Palette::accent());
    // The add button composes an entry of the column's own kind.
    connect(add, &QToolButton::clicked, this, [this, kind] { host().sheets().compose(kind); });
    head->addWidget(add, 0, Qt::AlignVCenter);
    rowsOf(box)->addLayout(head);

    PlainLabel *hint = text(kind == Kind::task ? DayTexts::plannedHint : DayTexts::unfoldedHint,
                            textFont(TextStyle::body), Palette::secondary(), box, QStringLiteral("columnHint"));
    hint->setContentsMargins(0, 16, 0, 16);
    rowsOf(box)->addWidget(hint);
    // m_parts must exist already; build creates it before calling column.
    m_parts->hints[side] = hint;
    m_parts->stacks[side] = new CardStack(host(), {}, false, box);
    rowsOf(box)->addWidget(m_parts->stacks[side]);
    return box;
}

// Works before and after build: the flag is stored for build to read, and an existing column
// layout switches direction at once.
void DayView::setCompact(bool compact)
{
    m_compact = compact;
    if (m_columns)
        m_columns->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Counts the drafts pending on the shown date, not on today, and hides the banner when there are
// none. The flag is cleared first so that a later change can queue a new update, even when the
// banner is not built yet.
void DayView::updateBanner()
{
    m_bannerQueued = false;
    // Before the first refresh there is no banner; the refresh that builds it then calls this
    // again.
    if (!m_banner)
        return;
    const auto day = EntryFilters::dayInterval(state().date());
    const int count = FetchPending::pendingOn(host().services().fetch, day);
    m_banner->setCount(count);
    m_banner->setVisible(count > 0);
}

} // namespace kesu

#include "dayview.moc"
