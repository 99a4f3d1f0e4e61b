#include "window/pages/weekview.h"

#include "journal/store.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/dogmark.h"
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
    m_sections = weekSections(week);
    // Every section is there from the start, so the page is as tall as it
    // will be; its cards come as they near the view. A section keeps its
    // cards by title.
    QHash<QString, Shown> gone;
    for (const Shown &shown : std::as_const(m_shown))
        gone.insert(shown.title->text(), shown);
    m_shown.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        showSection(i, gone.take(m_sections.at(i).title));
    for (const Shown &shown : std::as_const(gone)) {
        for (QWidget *part : {static_cast<QWidget *>(shown.title), static_cast<QWidget *>(shown.listing)}) {
            m_rows->removeWidget(part);
            part->hide();
            part->deleteLater();
        }
    }
    m_empty->setVisible(week.isEmpty());
    // Assistive tools read the children in their order: the page's order.
    for (const Shown &shown : std::as_const(m_shown)) {
        shown.title->raise();
        shown.listing->raise();
    }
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

void WeekView::showSection(qsizetype index, Shown shown)
{
    const WeekSection &section = m_sections.at(index);
    if (!shown.title) {
        shown.title = new PlainLabel(section.title, serifFont(section.titleSize), Palette::ink(), m_box);
        shown.title->setObjectName(QStringLiteral("weekSectionTitle"));
        shown.title->setWordWrap(true);
        // Each later section starts with one card made, so Tab from the
        // section above has a card to reach.
        shown.listing =
            new EntryListing(host(), section.entries, QString(), m_box, index == 0 ? EntryListing::batch : 1);
        // Made after the sections below it perhaps: its cards follow the section above.
        EntryListing *listing = shown.listing;
        shown.listing->setControlBefore([this, listing]() -> QWidget * {
            QWidget *before = m_copy;
            for (const Shown &other : std::as_const(m_shown)) {
                if (other.listing == listing)
                    break;
                if (QWidget *last = other.listing->lastControl())
                    before = last;
            }
            return before;
        });
    } else {
        shown.listing->setEntries(section.entries);
    }
    // Sections follow the header, each a title and its cards.
    const int at = 1 + 2 * int(index);
    if (m_rows->indexOf(shown.title) != at) {
        m_rows->removeWidget(shown.title);
        m_rows->removeWidget(shown.listing);
        m_rows->insertWidget(at, shown.title);
        m_rows->insertWidget(at + 1, shown.listing);
    }
    // Shown now rather than on the next turn, so the layout counts them at once.
    shown.title->show();
    shown.listing->show();
    m_shown.append(shown);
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
