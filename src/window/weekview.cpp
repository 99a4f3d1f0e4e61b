/*
 * Builds the week page: a rounded box holding a header (an optional mark, title, subtitle and a
 * copy button) and then the week's sections, made lazily. refresh rebuilds the box and makes only
 * the first section. Later sections are made one at a time: when the enclosing scroll area nears
 * the box's bottom, when the box is resized, or when the keyboard focus reaches the last row made.
 * m_built counts the sections made so far, and each of these paths stops once it equals the number
 * of sections.
 */
#include "window/weekview.h"

#include "journal/store.h"
#include "platform/settings.h"
#include "ui/dogmark.h"
#include "ui/widgets.h"
#include "window/contentview.h"
#include "window/weeksections.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kesu {

namespace {

// How far below the visible area sections are made ahead of the scroll.
constexpr int lookahead = 600;

} // namespace

WeekView::WeekView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("weekPage"));
    // A keyboard user reaching the last section made gets the next one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (m_built >= m_sections.size() || !now || !m_box || !m_box->isAncestorOf(now))
            return;
        QWidget *row = now;
        while (row && row->parentWidget() != m_box)
            row = row->parentWidget();
        if (row && m_rows->indexOf(row) >= m_rows->count() - 1)
            buildSection();
    });
}

void WeekView::refresh()
{
    ContentView &w = window();
    const QList<Entry> week = w.week();

    auto *content = new RoundedBox(this);
    content->setObjectName(QStringLiteral("weekBox"));
    content->setFill(withOpacity(Qt::white, 0.55));
    content->setRadius(20);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setSpacing(20);
    if (w.settings().flag(SettingKeys::showFox))
        header->addWidget(new DogMark(56, content), 0, Qt::AlignVCenter);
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

    m_box = content;
    // Kept for buildSection, which appends each new section's title and listing to this layout.
    m_rows = page;
    content->installEventFilter(this);
    m_sections = weekSections(week);
    // A refresh starts the sections over with the new box; setContent disposes of the old box
    // later.
    m_built = 0;
    buildSection();

    if (week.isEmpty()) {
        auto *empty = new PlainLabel(WeekTexts::empty, textFont(TextStyle::body), Palette::secondary(), content);
        empty->setObjectName(QStringLiteral("weekEmpty"));
        empty->setWordWrap(true);
        page->addWidget(empty);
    }
    setContent(content);
    // A hidden page waits for showEvent, which calls attach too.
    if (isVisible())
        attach();
}

void WeekView::buildSection()
{
    if (!m_rows || m_built >= m_sections.size())
        return;
    // Takes the next section and advances the count, so each section is made at most once per
    // refresh.
    const WeekSection &section = m_sections.at(m_built++);
    auto *title = new PlainLabel(section.title, serifFont(section.titleSize), Palette::ink(), m_box);
    title->setObjectName(QStringLiteral("weekSectionTitle"));
    title->setWordWrap(true);
    QWidget *listing = window().listing(section.entries, QString(), m_box);
    m_rows->addWidget(title);
    m_rows->addWidget(listing);
    // Shown now rather than on the next turn, so the layout counts them at once.
    title->show();
    listing->show();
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
    // The enclosing QScrollArea is found once by walking up the parents and then kept; with no
    // scroll area above, nothing more is made until a later attach finds one.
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
    // The first check also runs on a later turn.
    QMetaObject::invokeMethod(this, &WeekView::fillViewport, Qt::QueuedConnection);
}

void WeekView::fillViewport()
{
    if (!m_scroll || !m_box || m_built >= m_sections.size() || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    // The layout's wish, not the height: a section just made may not be laid out yet.
    const int height = std::max(m_box->height(), m_box->sizeHint().height());
    // The box's bottom in viewport coordinates: with a 500-pixel viewport and a lookahead of 600,
    // a bottom at 900 makes a section (900 ≤ 1100), while a bottom at 1200 waits for scrolling.
    const int bottom = m_box->mapTo(viewport, QPoint(0, height)).y();
    // One section per call; the resize or range change it causes queues the next check, so
    // sections keep coming until the box reaches past the lookahead.
    if (bottom <= viewport->height() + lookahead)
        buildSection();
}

void WeekView::copyMarkdown()
{
    const QString text = window().store().markdown(window().week());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only, even when empty: the former contents must not survive.
    auto *data = new QMimeData;
    data->setText(text);
    // setMimeData gives the clipboard ownership of the data object.
    clipboard->setMimeData(data);
}

} // namespace kesu
