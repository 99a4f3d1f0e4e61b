#include "window/pages/weekview.h"

#include "journal/store.h"
#include "platform/settings.h"
#include "ui/dogmark.h"
#include "ui/widgets.h"
#include "window/cards/entrylisting.h"
#include "window/model/weeksections.h"
#include "window/model/windowstate.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

namespace {

// How far below the visible area sections are made ahead of the scroll.
constexpr int lookahead = 600;

} // namespace

WeekView::WeekView(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent)
{
    setObjectName(QStringLiteral("weekPage"));
    // A keyboard user reaching the last section made gets the next one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_built >= m_sections.size() || !now || !m_box || !m_box->isAncestorOf(now))
            return;
        QWidget *row = now;
        while (row && row->parentWidget() != m_box)
            row = row->parentWidget();
        if (row && !m_shown.isEmpty() && row == m_shown.last().listing)
            buildSection();
    });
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
    // As many sections stay made as were: a refresh never takes back what
    // the user has scrolled through. A section keeps its cards by title.
    QHash<QString, Shown> gone;
    for (const Shown &shown : std::as_const(m_shown))
        gone.insert(shown.title->text(), shown);
    qsizetype keep = std::min(m_sections.size(), std::max<qsizetype>(m_built, 1));
    // A section made before stays made, also when a new one comes before it.
    for (qsizetype i = keep; i < m_sections.size(); ++i) {
        if (gone.contains(m_sections.at(i).title))
            keep = i + 1;
    }
    m_shown.clear();
    for (qsizetype i = 0; i < keep; ++i)
        showSection(i, gone.take(m_sections.at(i).title));
    for (const Shown &shown : std::as_const(gone)) {
        for (QWidget *part : {static_cast<QWidget *>(shown.title), static_cast<QWidget *>(shown.listing)}) {
            m_rows->removeWidget(part);
            part->hide();
            part->deleteLater();
        }
    }
    m_built = keep;
    m_empty->setVisible(week.isEmpty());
    // Assistive tools read the children in their order: the page's order.
    for (const Shown &shown : std::as_const(m_shown)) {
        shown.title->raise();
        shown.listing->raise();
    }
    if (isVisible())
        attach();
}

EntryCard *WeekView::cardFor(const QUuid &id)
{
    // The sections above the entry's are made with it, as scrolling would.
    for (qsizetype i = m_built; i < m_sections.size(); ++i) {
        const QList<Entry> &entries = m_sections.at(i).entries;
        if (std::any_of(entries.cbegin(), entries.cend(), [&id](const Entry &e) { return e.id == id; })) {
            while (m_built <= i)
                buildSection();
            break;
        }
    }
    return WindowPage::cardFor(id);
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
    content->installEventFilter(this);
    setContent(content);
}

void WeekView::buildSection()
{
    if (!m_rows || m_built >= m_sections.size())
        return;
    showSection(m_built++, {});
    host().orderFocus();
}

void WeekView::showSection(qsizetype index, Shown shown)
{
    const WeekSection &section = m_sections.at(index);
    if (!shown.title) {
        shown.title = new PlainLabel(section.title, serifFont(section.titleSize), Palette::ink(), m_box);
        shown.title->setObjectName(QStringLiteral("weekSectionTitle"));
        shown.title->setWordWrap(true);
        shown.listing = new EntryListing(host(), section.entries, QString(), m_box);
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

void WeekView::showEvent(QShowEvent *event)
{
    WindowPage::showEvent(event);
    attach();
}

bool WeekView::eventFilter(QObject *watched, QEvent *event)
{
    // A section just made is laid out: look again whether the next is in view.
    if (watched == m_box && event->type() == QEvent::Resize && m_scroll && m_built < m_sections.size())
        QMetaObject::invokeMethod(this, &WeekView::fillViewport, Qt::QueuedConnection);
    return WindowPage::eventFilter(watched, event);
}

void WeekView::attach()
{
    if (m_built >= m_sections.size())
        return;
    if (!m_scroll) {
        for (QWidget *w = parentWidget(); w && !m_scroll; w = w->parentWidget())
            m_scroll = qobject_cast<QScrollArea *>(w);
        if (!m_scroll)
            return;
        // Queued: a new section changes the range, which would call back at once.
        QScrollBar *bar = m_scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &WeekView::fillViewport, Qt::QueuedConnection);
        connect(bar, &QScrollBar::rangeChanged, this, &WeekView::fillViewport, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(this, &WeekView::fillViewport, Qt::QueuedConnection);
}

void WeekView::fillViewport()
{
    if (!m_scroll || !m_box || m_built >= m_sections.size() || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    // The layout's wish, not the height: a section just made may not be laid out yet.
    const int height = std::max(m_box->height(), m_box->sizeHint().height());
    const int bottom = m_box->mapTo(viewport, QPoint(0, height)).y();
    if (bottom <= viewport->height() + lookahead)
        buildSection();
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
}

} // namespace kesu
