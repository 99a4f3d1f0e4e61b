#include "window/pages/weekview.h"

#include "journal/store.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/dogmark.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"
#include "window/cards/entrylisting.h"
#include "window/model/weeksections.h"
#include "window/model/windowstate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

WeekView::WeekView(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent)
{
    setObjectName(QStringLiteral("weekPage"));
}

void WeekView::refresh()
{
    const QList<Entry> week = state().week();
    if (!m_box)
        build();
    const bool showFox = settings().flag(SettingKeys::showFox);
    if (showFox && !m_fox) {
        m_fox = new DogMark(56, m_box);
        m_header->insertWidget(0, m_fox, 0, Qt::AlignVCenter);
    } else if (!showFox && m_fox) {
        delete m_fox.data();
    }
    // Every section is there from the start, so the page is as tall as it
    // will be; its cards come as they near the view. Each section is what
    // the week holds now: one per place, with exactly its entries.
    std::array<bool, WeekSection::placeCount> listed{};
    const QList<WeekSection> sections = weekSections(week);
    for (const WeekSection &section : sections) {
        listed[section.place] = true;
        showSection(section, &section == &sections.first());
    }
    for (int place = 0; place < WeekSection::placeCount; ++place)
        if (!listed[place])
            dropSection(WeekSection::Place(place));
    orderRows();
    m_empty->setVisible(week.isEmpty());
}

void WeekView::build()
{
    auto *content = new RoundedBox(this);
    content->setObjectName(QStringLiteral("weekBox"));
    content->setFill(withOpacity(Qt::white, 0.55));
    content->setRadius(20);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setSpacing(20);
    m_header = header;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto *title = new PlainLabel(WeekTexts::title, serifFont(25), Palette::ink(), content);
    title->setWordWrap(true);
    titles->addWidget(title);
    auto *subtitle = new PlainLabel(WeekTexts::subtitle, textFont(TextStyle::body), Palette::secondary(), content);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *copy = new QPushButton(WeekTexts::copy, content);
    copy->setObjectName(QStringLiteral("copyMarkdown"));
    copy->setAccessibleName(WeekTexts::copy);
    styleButton(copy, ButtonStyle::bordered);
    connect(copy, &QPushButton::clicked, this, &WeekView::copyMarkdown);
    header->addWidget(copy, 0, Qt::AlignVCenter);
    page->addLayout(header);
    m_copy = copy;

    m_empty = new PlainLabel(WeekTexts::empty, textFont(TextStyle::body), Palette::secondary(), content);
    m_empty->setObjectName(QStringLiteral("weekEmpty"));
    m_empty->setWordWrap(true);
    page->addWidget(m_empty);

    m_box = content;
    m_rows = page;
    setContent(content);
}

void WeekView::showSection(const WeekSection &section, bool first)
{
    Shown &shown = m_shown[section.place];
    if (shown.title) {
        shown.listing->setEntries(section.entries);
        return;
    }
    shown.title = new PlainLabel(section.title, serifFont(section.titleSize), Palette::ink(), m_box);
    shown.title->setObjectName(QStringLiteral("weekSectionTitle"));
    shown.title->setWordWrap(true);
    // Each later section starts with one card made, so Tab from the
    // section above has a card to reach.
    shown.listing = new EntryListing(host(), section.entries, QString(), m_box, first ? EntryListing::batch : 1);
    // Made after the sections below it perhaps: its cards follow the section above.
    EntryListing *listing = shown.listing;
    shown.listing->setControlBefore([this, listing]() -> QWidget * {
        QWidget *before = m_copy;
        for (const Shown &other : std::as_const(m_shown)) {
            if (other.listing == listing)
                break;
            if (other.listing)
                if (QWidget *last = other.listing->lastControl())
                    before = last;
        }
        return before;
    });
}

void WeekView::dropSection(WeekSection::Place place)
{
    Shown gone = std::exchange(m_shown[place], Shown{});
    if (!gone.title)
        return;
    // The refresh may come from a card of this section: it goes later.
    for (QWidget *part : {static_cast<QWidget *>(gone.title), static_cast<QWidget *>(gone.listing)}) {
        m_rows->removeWidget(part);
        part->hide();
        part->deleteLater();
    }
}

void WeekView::orderRows()
{
    QList<QWidget *> rows;
    for (const Shown &shown : std::as_const(m_shown))
        if (shown.title)
            rows << shown.title << shown.listing;
    rows << m_empty;
    // Row 0 is the header.
    bool inOrder = m_rows->count() == 1 + rows.size();
    for (qsizetype i = 0; inOrder && i < rows.size(); ++i)
        inOrder = m_rows->itemAt(int(i) + 1)->widget() == rows.at(i);
    if (!inOrder) {
        for (QWidget *row : std::as_const(rows))
            m_rows->removeWidget(row);
        for (QWidget *row : std::as_const(rows))
            m_rows->addWidget(row);
    }
    // Shown now rather than on the next turn, so the layout counts them at once.
    for (QWidget *row : std::as_const(rows))
        if (row != m_empty)
            row->show();
    // Assistive tools read the children in their order: the page's order.
    if (!inOrder)
        for (QWidget *row : std::as_const(rows))
            row->raise();
}

void WeekView::copyMarkdown()
{
    const QString text = store().markdown(state().week());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only, even when empty: the former contents must not survive.
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data);
    announceDone(this, QStringLiteral("Copied the week as Markdown"));
}

} // namespace kesu
