/*
 * The Ideas page: each refresh rebuilds one rounded box per folder from the window's filtered
 * entries. A box has a header toggle that collapses or expands it and an add button, and, when
 * open and not empty, a placeholder of guessed height. Placeholders report every placement, which
 * queues a single fillViewport. That call swaps each placeholder lying within the lookahead of the
 * scroll area's viewport for a real listing. Collapse state is read from and written to the
 * window, so toggling changes only that set.
 */
#include "window/ideasview.h"

#include "journal/store.h"
#include "ui/symbols.h"
#include "ui/widgets.h"
#include "window/contentview.h"
#include "window/entrycomposition.h"
#include "window/layoutbutton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kesu {

namespace {

const QString folderIdProperty = QStringLiteral("folderId");
// How far beyond the visible area folders get their cards ahead of the scroll.
constexpr int lookahead = 800;
// A card's height and spacing as first guessed, until the folder is made.
constexpr int guessedCard = 114;

// The count in a capsule of the folder's colour.
class CountBadge : public PlainLabel
{
public:
    CountBadge(const QString &text, const QColor &color, QWidget *parent)
        : PlainLabel(text, textFont(TextStyle::caption), Palette::ink(), parent)
        , m_color(withOpacity(color, 0.12))
    {
        QFont font = this->font();
        font.setWeight(QFont::DemiBold);
        setFont(font);
        setContentsMargins(9, 4, 9, 4);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // A radius of half the height gives the capsule its round ends.
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
        // Ended before the label paints, since the label opens its own painter on the same widget.
        painter.end();
        PlainLabel::paintEvent(event);
    }

private:
    QColor m_color;
};

// Stands in for a folder's cards until it comes near the visible area; it
// reports when the layout has placed it, since only then is that known.
class PendingIdeas : public QWidget
{
public:
    PendingIdeas(const std::function<void()> &placed, QWidget *parent)
        : QWidget(parent)
        , m_placed(placed)
    {
        setObjectName(QStringLiteral("pendingIdeas"));
    }

protected:
    // Showing, moving and resizing can each give it a new place, so each reports. The callback
    // only queues, so many reports in one turn cost one fill.
    void showEvent(QShowEvent *) override { m_placed(); }
    void moveEvent(QMoveEvent *) override { m_placed(); }
    void resizeEvent(QResizeEvent *) override { m_placed(); }

private:
    std::function<void()> m_placed;
};

// A wrapping title that asks for its whole line, so it wraps only when the
// row is short of room, up to two lines.
class FolderTitle : public PlainLabel
{
public:
    FolderTitle(const QString &text, QWidget *parent)
        : PlainLabel(text, serifFont(23, QFont::Medium), Palette::ink(), parent)
    {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMaximumLines(2);
    }

    QSize sizeHint() const override
    {
        // Asks for the text's width on a single line, plus two pixels, and the height that width
        // needs. The layout narrows it only when the row lacks room.
        const int line = fontMetrics().horizontalAdvance(text()) + 2;
        return {line, heightForWidth(line)};
    }
};

QString toggleName(const QString &title, bool collapsed)
{
    // Gives names such as "Books, collapsed" or "Books, expanded".
    return title + (collapsed ? QStringLiteral(", collapsed") : QStringLiteral(", expanded"));
}

} // namespace

IdeasView::IdeasView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("ideasPage"));
}

void IdeasView::refresh()
{
    ContentView &w = window();
    // A folder toggled from the keyboard keeps the focus across the rebuild.
    QString focusedFolder;
    // Only folder toggles carry toggleOf. Any other focused widget yields an empty id, and nothing
    // is refocused.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focusedFolder = focus->property("toggleOf").toString();

    // Slots from the previous content go with it. Their entries are dropped here so fillViewport
    // sees only this build's folders.
    m_pending.clear();
    const IdeaFolders::Page page = IdeaFolders::page(w.filtered(), w.store().projects(), w.projectFilter(), w.query());
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    if (page.noMatch) {
        auto *none = new PlainLabel(QStringLiteral("No ideas match your search."), textFont(TextStyle::body),
                                    Palette::secondary(), content);
        none->setObjectName(QStringLiteral("noIdeas"));
        column->addWidget(none);
    }
    QWidget *refocus = nullptr;
    for (const IdeaFolders::Folder &folder : page.folders) {
        QWidget *box = ideaFolder(folder, content);
        column->addWidget(box);
        // The toggle is looked up by object name inside the rebuilt box whose folder id matches
        // the one that had focus.
        if (!focusedFolder.isEmpty() && folder.id == focusedFolder)
            refocus = box->findChild<LayoutButton *>(QStringLiteral("folderToggle"));
    }
    setContent(content);
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
}

void IdeasView::queueFill()
{
    // Placements, scrolls and range changes arriving in one event-loop turn collapse into one
    // queued fill.
    if (m_fillQueued)
        return;
    m_fillQueued = true;
    QMetaObject::invokeMethod(this, &IdeasView::fillViewport, Qt::QueuedConnection);
}

int IdeasView::pendingFolders() const
{
    int count = 0;
    for (const Pending &pending : m_pending)
        count += pending.slot != nullptr;
    return count;
}

void IdeasView::showEvent(QShowEvent *event)
{
    WindowPage::showEvent(event);
    attach();
}

void IdeasView::attach()
{
    // The scroll area is found once, as the nearest QScrollArea up the parent chain. Later calls
    // do nothing.
    if (m_scroll)
        return;
    for (QWidget *w = parentWidget(); w && !m_scroll; w = w->parentWidget())
        m_scroll = qobject_cast<QScrollArea *>(w);
    if (!m_scroll)
        return;
    // Queued: making cards changes the range, which would call back at once.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &IdeasView::queueFill);
    connect(bar, &QScrollBar::rangeChanged, this, &IdeasView::queueFill);
    queueFill();
}

void IdeasView::fillViewport()
{
    // Cleared first, so range changes caused by this fill can queue another.
    m_fillQueued = false;
    if (!m_scroll || !isVisible())
        return;
    QWidget *viewport = m_scroll->viewport();
    bool made = false;
    for (Pending &pending : m_pending) {
        QWidget *slot = pending.slot;
        // Not laid out yet: its place is not known. It calls back once it is.
        if (!slot || !slot->isVisible())
            continue;
        const int top = slot->mapTo(viewport, QPoint(0, 0)).y();
        // For example, with a viewport 700 high and a lookahead of 800, a slot whose top is at
        // 1400 is filled and one at 1600 waits. A slot ending above −800 also waits.
        if (top > viewport->height() + lookahead || top + slot->height() < -lookahead)
            continue;
        QWidget *box = slot->parentWidget();
        // The static_cast holds because ideaFolder gives every box a QVBoxLayout, and each slot is
        // a direct child of its box.
        auto *stack = static_cast<QVBoxLayout *>(box->layout());
        QWidget *listing = window().listing(pending.ideas, QString(), box);
        stack->replaceWidget(slot, listing);
        // After replaceWidget the slot is still a child of the box, so it is hidden at once and
        // deleted later.
        slot->hide();
        slot->deleteLater();
        pending.slot = nullptr;
        // The listing now holds the ideas, so the pending copy is released.
        pending.ideas.clear();
        made = true;
    }
    if (made)
        window().orderFocus();
}

QWidget *IdeasView::ideaFolder(const IdeaFolders::Folder &folder, QWidget *parent)
{
    ContentView &w = window();
    const bool collapsed = w.collapsedIdeaFolders().contains(folder.id);
    // A folder without a colour uses the secondary palette colour.
    const QColor color = folder.color ? Palette::project(*folder.color) : Palette::secondary();

    auto *box = new RoundedBox(parent);
    box->setObjectName(QStringLiteral("ideaFolder"));
    box->setProperty(folderIdProperty.toUtf8(), folder.id);
    box->setFill(withOpacity(Qt::white, 0.55));
    box->setRadius(18);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *toggle = new LayoutButton(box);
    toggle->setObjectName(QStringLiteral("folderToggle"));
    toggle->setProperty("toggleOf", folder.id);
    toggle->setAccessibleName(toggleName(folder.title, collapsed));
    auto *face = new QHBoxLayout(toggle);
    face->setContentsMargins(4, 2, 4, 2);
    face->setSpacing(10);
    auto *chevron = new SymbolView(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
                                   pixelSize(TextStyle::caption) + 2, toggle);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setColor(Palette::ink());
    auto *symbol = new SymbolView(QStringLiteral("folder.fill"), pixelSize(TextStyle::title2) + 3, toggle);
    symbol->setColor(color);
    auto *title = new FolderTitle(folder.title, toggle);
    title->setObjectName(QStringLiteral("folderTitle"));
    auto *count = new CountBadge(QString::number(folder.ideas.size()), color, toggle);
    count->setObjectName(QStringLiteral("folderCount"));
    for (QWidget *part : {static_cast<QWidget *>(chevron), static_cast<QWidget *>(symbol),
                          static_cast<QWidget *>(title), static_cast<QWidget *>(count)}) {
        LayoutButton::passThrough(part);
        face->addWidget(part, 0, Qt::AlignVCenter);
    }
    face->setStretchFactor(title, 1);
    const QString id = folder.id;
    // The id is copied into the lambda because the folder record does not outlive this refresh.
    connect(toggle, &QAbstractButton::clicked, this, [this, id] { toggleFolder(id); });
    toggle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    header->addWidget(toggle, 0, Qt::AlignVCenter);
    header->addStretch(1);

    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus"), Palette::accent()),
                                QStringLiteral("Catch a thought"), box);
    add->setObjectName(QStringLiteral("addIdea"));
    add->setAccessibleName(QStringLiteral("Catch an idea in ") + folder.title);
    setPlainToolTip(add, QStringLiteral("Add an idea to ") + folder.title);
    styleButton(add, ButtonStyle::bordered);
    connect(add, &QPushButton::clicked, this, [&w, id] {
        // Composes an idea with its project preset to the folder's project and dated now.
        w.setComposer(EntryComposition(Kind::idea, true, IdeaFolders::folderProject(id), dateStampNow()));
    });
    header->addWidget(add, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    if (!collapsed) {
        if (folder.ideas.isEmpty()) {
            auto *first = new PlainLabel(QStringLiteral("Catch your first idea here."), textFont(TextStyle::callout),
                                         Palette::secondary(), box);
            first->setObjectName(QStringLiteral("firstIdea"));
            stack->addWidget(first);
        } else {
            // Made when scrolled near: a page of many folders costs what shows.
            auto *slot = new PendingIdeas([this] { queueFill(); }, box);
            // Guesses are capped at 40 cards: 3 ideas give 342 pixels, and 100 ideas give 4560.
            slot->setFixedHeight(int(std::min<qsizetype>(folder.ideas.size(), 40)) * guessedCard);
            stack->addWidget(slot);
            // The ideas are kept until the slot comes near the viewport and a listing is made from
            // them.
            m_pending.append({slot, folder.ideas});
        }
    }
    return box;
}

void IdeasView::toggleFolder(const QString &folderId)
{
    QSet<QString> folders = window().collapsedIdeaFolders();
    // remove returns false when the id was absent, so the call flips the folder's membership
    // either way.
    if (!folders.remove(folderId))
        folders.insert(folderId);
    window().setCollapsedIdeaFolders(folders);
}

} // namespace kesu
