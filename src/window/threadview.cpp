/*
 * Shows, in a fixed-size dialog, the steps that journeyOf finds for one entry, each in a
 * JourneyStep box, and keeps them in step with the store. Each entriesChanged from the store
 * schedules a refresh for a later turn of the event loop. refresh reuses the existing boxes by
 * position, adds boxes for new steps and removes boxes past the journey's end, so the labels of an
 * unchanged step are not touched.
 */
#include "window/threadview.h"

#include "journal/store.h"
#include "journal/weekmarkdown.h"
#include "ui/look.h"
#include "ui/widgets.h"
#include "window/journey.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kesu {

// One step of the journey: its type, text, date and whether it is archived.
class JourneyStep : public RoundedBox
{
public:
    explicit JourneyStep(QWidget *parent)
        : RoundedBox(parent)
        , m_kind(new SymbolLabel(QString(), QString(), TextStyle::body, this))
        , m_text(new PlainLabel(QString(), this))
        , m_date(new PlainLabel(QString(), textFont(TextStyle::caption), Palette::secondary(), this))
        , m_archived(new PlainLabel(QStringLiteral("Archived"), textFont(TextStyle::caption), Palette::ink(), this))
    {
        setObjectName(QStringLiteral("journeyStep"));
        setFill(withOpacity(Palette::ink(), 0.035));
        setRadius(12);
        auto *lines = new QVBoxLayout(this);
        lines->setContentsMargins(18, 18, 18, 18);
        lines->setSpacing(7);
        m_kind->setColor(Palette::accent());
        m_kind->setObjectName(QStringLiteral("kind"));
        m_text->setObjectName(QStringLiteral("text"));
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_text->setCursor(Qt::IBeamCursor);
        m_date->setObjectName(QStringLiteral("date"));
        m_archived->setObjectName(QStringLiteral("archived"));
        lines->addWidget(m_kind, 0, Qt::AlignLeft);
        lines->addWidget(m_text);
        lines->addWidget(m_date);
        lines->addWidget(m_archived);
    }

    const Entry &entry() const { return m_entry; }

    // Touches only what differs from what the step already shows.
    void show(const Entry &entry, bool force)
    {
        // force makes a new step set every label, since without it the comparison is against a
        // default-constructed entry whose fields may already equal the new one's.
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
        // Kept last, so the next call compares against what the labels now show.
        m_entry = entry;
    }

private:
    SymbolLabel *m_kind;
    PlainLabel *m_text;
    PlainLabel *m_date;
    PlainLabel *m_archived;
    Entry m_entry;
};

ThreadView::ThreadView(Store &store, const Entry &entry, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("threadView"));
    setFixedSize(580, 540);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto *title = new PlainLabel(QStringLiteral("An idea, taking shape."), serifFont(28), Palette::ink(), this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("journey"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(16);
    // The stretch stays the last item and keeps the steps packed at the top; refresh inserts each
    // new step just before it.
    m_list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    styleButton(done, ButtonStyle::bordered, Palette::ink());
    // Escape reaches the same close through QDialog's cancel path.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(done, 0, Qt::AlignLeft);

    connect(&m_store, &Store::entriesChanged, this, &ThreadView::scheduleRefresh);
    refresh();
}

QList<Entry> ThreadView::shown() const
{
    QList<Entry> entries;
    for (const JourneyStep *step : m_steps)
        entries.append(step->entry());
    return entries;
}

void ThreadView::scheduleRefresh()
{
    // Several entriesChanged signals in one turn, say three, start one timer and lead to one
    // refresh.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // refresh clears the flag, so if it already ran directly before the timer fired, this call
        // does nothing.
        if (m_refreshPending)
            refresh();
    });
}

void ThreadView::refresh()
{
    m_refreshPending = false;
    const QList<Entry> journey = journeyOf(m_store, m_entry);
    // Painting is suspended only while boxes are being added, so the new steps appear together; an
    // update that only changes or removes steps paints as usual.
    const bool growing = journey.size() > m_steps.size();
    QWidget *content = m_list->parentWidget();
    if (growing)
        content->setUpdatesEnabled(false);
    for (qsizetype i = 0; i < journey.size(); ++i) {
        // Positions already shown are updated in place, and show with force false changes only the
        // labels that differ.
        if (i < m_steps.size()) {
            m_steps.at(i)->show(journey.at(i), false);
            continue;
        }
        auto *step = new JourneyStep(content);
        step->show(journey.at(i), true);
        // count() - 1 is the stretch's index: a journey growing from 2 steps to 3 inserts the new
        // box at index 2, ahead of the stretch.
        m_list->insertWidget(m_list->count() - 1, step);
        m_steps.append(step);
    }
    // Boxes past the new journey's length are taken from the end, hidden at once and deleted later
    // by the event loop.
    while (m_steps.size() > journey.size()) {
        JourneyStep *gone = m_steps.takeLast();
        m_list->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    if (growing)
        content->setUpdatesEnabled(true);
}

} // namespace kesu
