#include "window/sheets/journeysheet.h"

#include "journal/store.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"
#include "window/model/journey.h"
#include "window/sheets/journeylist.h"

#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kesu {

JourneySheet::JourneySheet(Store &store, const Entry &entry, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("journeySheet"));
    setFixedSize(580, 540);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto *title = new PlainLabel(QStringLiteral("An idea, taking shape."), serifFont(28), Palette::ink(), this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    // The sheet's title names it for assistive technology.
    setWindowTitle(title->text());

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("journey"));
    // The keyboard goes from step to step, which scrolls the area.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Room the steps' rings are drawn within.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#journey { border: 2px solid transparent; }"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new JourneyList(scroll);
    column->addWidget(scroll, 1);

    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    styleButton(done, ButtonStyle::bordered, Palette::ink());
    // Escape reaches the same close through QDialog's cancel path.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(done, 0, Qt::AlignLeft);

    connect(&m_store, &Store::entriesChanged, this, &JourneySheet::scheduleRefresh);
    refresh();
}

void JourneySheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The sheet opens on its steps, what there is to read; they are made
    // once the list has its size, as the sheet shows.
    if (!event->spontaneous())
        m_list->focusCurrent();
}

QList<Entry> JourneySheet::shown() const
{
    return m_list->entries();
}

void JourneySheet::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void JourneySheet::refresh()
{
    m_refreshPending = false;
    m_list->setEntries(journeyOf(m_store, m_entry));
}

} // namespace kesu
