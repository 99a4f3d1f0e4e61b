/*
 * Builds the header at the top of the page column: a title and subtitle block, a date picker and a
 * search field, kept in step with the window state. The constructor connects the picker to
 * pickDate and the search field straight to WindowState::setQuery, then calls refresh once to fill
 * the labels. refresh reads the section, project filter and date from the state and the store, and
 * writes nothing back. setCompact switches the title and picker row between side by side and
 * stacked.
 */
#include "window/shell/pageheader.h"

#include "journal/referencedate.h"
#include "journal/store.h"
#include "ui/datefield.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"
#include "window/model/windowstate.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

namespace kesu {

PageHeader::PageHeader(WindowState &state, const Store &store, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_store(store)
{
    setObjectName(QStringLiteral("pageHeader"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);

    auto *titleBlock = new QWidget(this);
    auto *titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(7);
    m_title = new PlainLabel(QString(), serifFont(32, QFont::Medium), Palette::ink(), titleBlock);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setWordWrap(true);
    m_subtitle = new PlainLabel(QString(), textFont(TextStyle::body), Palette::secondary(), titleBlock);
    m_subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);

    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("datePicker"));
    m_date->setAccessibleName(QStringLiteral("Date"));
    m_date->setCalendarPopup(true);
    m_date->setFixedWidth(125);
    connect(m_date, &QDateEdit::dateChanged, this, &PageHeader::pickDate);

    // The title block takes the row's free width, which puts the picker at
    // its trailing edge; stacked, both start at the leading edge.
    m_row = new QBoxLayout(QBoxLayout::LeftToRight);
    m_row->addWidget(titleBlock, 1, Qt::AlignVCenter);
    m_row->addWidget(m_date, 0, Qt::AlignLeft | Qt::AlignVCenter);
    rows->addLayout(m_row);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search your thoughts and work…"));
    m_search->setAccessibleName(QStringLiteral("Search your thoughts and work…"));
    m_search->setMaximumWidth(360);
    m_search->setClearButtonEnabled(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid rgba(0, 0, 0, 45);"
                                           " border-radius: 6px; padding: 4px 6px; }"
                                           "QLineEdit:focus { border: 2px solid %1; padding: 3px 5px; }")
                                .arg(cssColor(Palette::focusRing())));
    // Each keystroke goes straight into the state's query. refresh never sets the field's text, so
    // the field stays the only source of that query.
    connect(m_search, &QLineEdit::textChanged, &m_state, &WindowState::setQuery);
    rows->addWidget(m_search);
    refresh();
}

QString PageHeader::defaultSubtitle()
{
    return QStringLiteral("Your plans are a starting point. Leave room for the unexpected.");
}

QWidget *PageHeader::lastControl() const
{
    return m_search;
}

void PageHeader::setCompact(bool compact)
{
    m_row->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // A spacing of -1 lets the layout use its style's default when the row is side by side.
    // Stacked, the gap is 12 pixels.
    m_row->setSpacing(compact ? 12 : -1);
}

void PageHeader::refresh()
{
    const Section section = m_state.section();
    m_title->setText(headerTitle(section));
    const auto project = m_store.project(m_state.projectFilter().projectID());
    // When the filter names no project the store returns, the subtitle falls back to the default
    // line.
    m_subtitle->setText(project ? project->name : defaultSubtitle());
    m_date->setVisible(picksDate(section));
    // Without the blocker, setDate would emit dateChanged, and pickDate would write the shown date
    // back into the state.
    const QSignalBlocker blocker(m_date);
    m_date->setDate(dateTimeFrom(m_state.date()).date());
}

void PageHeader::pickDate()
{
    // The picked day at the time of day the window had.
    const QDateTime before = dateTimeFrom(m_state.date());
    // Keeps the state's time of day and zone. For example, a state at 14:30 on the 3rd with the
    // 5th picked becomes 14:30 on the 5th.
    QDateTime picked(m_date->date(), before.time(), before.timeZone());
    // If that time and zone do not make a valid moment on the picked day, the start of that day is
    // used instead.
    if (!picked.isValid())
        picked = m_date->date().startOfDay(before.timeZone());
    m_state.setDate(dateStampFrom(picked));
}

} // namespace kesu
