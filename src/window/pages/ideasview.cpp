/*
 * Shows the idea folders as collapsible rounded boxes in one column, each with a toggle header, a
 * count badge, an add button and, when expanded, a listing of its ideas. refresh asks
 * IdeaFolders::page for the folders that match the project filter and search. It reuses each
 * existing Folder by id, makes the missing ones, moves boxes into page order and deletes the ones
 * no longer listed. Collapsing lives in the window state: the toggle only writes the collapsed
 * set, and showFolder redraws the folder on the next refresh. A folder's listing is made only when
 * the folder first shows ideas.
 */
#include "window/pages/ideasview.h"

#include "journal/store.h"
#include "ui/accessibility.h"
#include "ui/layoutbutton.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"
#include "window/cards/entrylisting.h"
#include "window/model/entrycomposition.h"
#include "window/model/windowstate.h"
#include "window/pagekit/sheetpresenter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

namespace {

// The name of the property under which each folder box carries its id.
const QString folderIdProperty = QStringLiteral("folderId");

// The count in a capsule of the folder's colour.
class CountBadge : public PlainLabel
{
public:
    // A capsule of the given colour at 0.12 opacity behind demibold caption text in ink. The fixed
    // size policy keeps it to its text plus margins.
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

    void setColor(const QColor &color)
    {
        m_color = withOpacity(color, 0.12);
        update();
    }

protected:
    // The radius is half the height, so the ends are fully round. The painter is ended before the
    // label paints its text on top, since only one painter may be active on a widget at once.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
        painter.end();
        PlainLabel::paintEvent(event);
    }

private:
    QColor m_color;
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

    // Asks for the whole text on one line, plus two pixels, at the height for that width, so the
    // title wraps only when the row gives it less. Example: a title 180 pixels wide asks for 182.
    QSize sizeHint() const override
    {
        const int line = fontMetrics().horizontalAdvance(text()) + 2;
        return {line, heightForWidth(line)};
    }
};

} // namespace

// The widgets of one folder, shared between m_folders and the leftover map in refresh. first and
// listing stay null until the folder first needs them.
struct IdeasView::Folder
{
    QString id;
    RoundedBox *box = nullptr;
    LayoutButton *toggle = nullptr;
    SymbolView *chevron = nullptr;
    SymbolView *symbol = nullptr;
    FolderTitle *title = nullptr;
    CountBadge *count = nullptr;
    QPushButton *add = nullptr;
    PlainLabel *first = nullptr;
    EntryListing *listing = nullptr;

    // Where a folder made after this one starts in the Tab order.
    QWidget *lastControl() const;
};

IdeasView::IdeasView(WindowState &state, PageHost &host, QWidget *parent)
    : WindowPage(state, host, parent)
{
    setObjectName(QStringLiteral("ideasPage"));
}

IdeasView::~IdeasView() = default;

void IdeasView::refresh()
{
    const WindowState &w = state();
    const IdeaFolders::Page page = IdeaFolders::page(w.ideas(), store().projects(), w.projectFilter(), w.query());
    // The column and the no-match line are made once; the no-match label stays at index 0, so
    // folder boxes start at index 1.
    if (!m_content) {
        m_content = new QWidget(this);
        m_column = new QVBoxLayout(m_content);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(20);
        m_noMatch = new PlainLabel(QStringLiteral("No ideas match your search."), textFont(TextStyle::body),
                                   Palette::secondary(), m_content);
        m_noMatch->setObjectName(QStringLiteral("noIdeas"));
        m_column->addWidget(m_noMatch);
        setContent(m_content);
    }
    m_noMatch->setVisible(page.noMatch);

    // A folder per id, kept with its cards and its focus; new ones join in
    // their place, in the Tab order too.
    QHash<QString, std::shared_ptr<Folder>> gone;
    // Every current folder starts out in gone. Each one the page still lists is taken out, and
    // whatever remains is removed at the end.
    for (const auto &folder : std::as_const(m_folders))
        gone.insert(folder->id, folder);
    m_folders.clear();
    for (const IdeaFolders::Folder &data : page.folders) {
        // take returns a null pointer for an id not seen before, which marks a folder to make.
        std::shared_ptr<Folder> folder = gone.take(data.id);
        const bool made = !folder;
        if (made)
            folder = makeFolder(data.id);
        // Example: the page's third folder belongs at index 3, after the no-match label and two
        // folders; a box found elsewhere is moved there.
        const int at = 1 + int(m_folders.size());
        if (m_column->indexOf(folder->box) != at) {
            m_column->removeWidget(folder->box);
            m_column->insertWidget(at, folder->box);
        }
        // Tab order is set only for a new folder: its toggle follows the last control of the
        // folder before it, or whatever comes before the content for the first folder, and its add
        // button follows its toggle.
        if (made) {
            QWidget *before = m_folders.isEmpty() ? controlBefore(m_content) : m_folders.last()->lastControl();
            if (before)
                QWidget::setTabOrder(before, folder->toggle);
            QWidget::setTabOrder(folder->toggle, folder->add);
        }
        m_folders.append(folder);
        showFolder(*folder, data);
        folder->box->show();
    }
    // Assistive tools read the children in their order: the page's order.
    for (const auto &folder : std::as_const(m_folders))
        folder->box->raise();
    // Taken out of the layout and hidden at once; deleteLater defers the deletion to the event
    // loop.
    for (const auto &folder : std::as_const(gone)) {
        m_column->removeWidget(folder->box);
        folder->box->hide();
        folder->box->deleteLater();
    }
}

// Gives the listing's last control when the listing is visible within the box and reports one;
// otherwise gives the add button.
QWidget *IdeasView::Folder::lastControl() const
{
    if (listing && listing->isVisibleTo(box))
        if (QWidget *last = listing->lastControl())
            return last;
    return add;
}

// Counts folders whose listing is visible within its box but has built no card yet; each bool adds
// 0 or 1.
int IdeasView::pendingFolders() const
{
    int count = 0;
    for (const auto &folder : m_folders)
        count += folder->listing && folder->listing->isVisibleTo(folder->box) && folder->listing->builtCount() == 0;
    return count;
}

// Builds only the box and its header; showFolder fills in the texts, colours, hint and listing.
std::shared_ptr<IdeasView::Folder> IdeasView::makeFolder(const QString &id)
{
    auto folder = std::make_shared<Folder>();
    folder->id = id;
    folder->box = new RoundedBox(m_content);
    folder->box->setObjectName(QStringLiteral("ideaFolder"));
    folder->box->setProperty(folderIdProperty.toUtf8(), id);
    folder->box->setFill(withOpacity(Qt::white, 0.55));
    folder->box->setRadius(18);
    auto *stack = new QVBoxLayout(folder->box);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    folder->toggle = new LayoutButton(folder->box);
    // The first expanded state comes from the collapsed set; showFolder sets it again on each
    // refresh.
    setExpanded(folder->toggle, !state().collapsedIdeaFolders().contains(id));
    folder->toggle->setObjectName(QStringLiteral("folderToggle"));
    folder->toggle->setProperty("toggleOf", id);
    auto *face = new QHBoxLayout(folder->toggle);
    face->setContentsMargins(4, 2, 4, 2);
    face->setSpacing(10);
    folder->chevron = new SymbolView(QString(), pixelSize(TextStyle::caption) + 2, folder->toggle);
    folder->chevron->setObjectName(QStringLiteral("chevron"));
    folder->chevron->setColor(Palette::ink());
    folder->symbol = new SymbolView(QStringLiteral("folder.fill"), pixelSize(TextStyle::title2) + 3, folder->toggle);
    folder->title = new FolderTitle(QString(), folder->toggle);
    folder->title->setObjectName(QStringLiteral("folderTitle"));
    folder->count = new CountBadge(QString(), Palette::secondary(), folder->toggle);
    folder->count->setObjectName(QStringLiteral("folderCount"));
    for (QWidget *part : {static_cast<QWidget *>(folder->chevron), static_cast<QWidget *>(folder->symbol),
                          static_cast<QWidget *>(folder->title), static_cast<QWidget *>(folder->count)}) {
        LayoutButton::passThrough(part);
        face->addWidget(part, 0, Qt::AlignVCenter);
    }
    face->setStretchFactor(folder->title, 1);
    // The lambda captures the id, not the folder, so it keeps working when refreshes reorder or
    // rebuild folders.
    connect(folder->toggle, &QAbstractButton::clicked, this, [this, id] { toggleFolder(id); });
    folder->toggle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    header->addWidget(folder->toggle, 0, Qt::AlignVCenter);
    header->addStretch(1);

    folder->add = new QPushButton(Symbols::icon(QStringLiteral("plus"), Palette::accent()),
                                  QStringLiteral("Catch a thought"), folder->box);
    folder->add->setObjectName(QStringLiteral("addIdea"));
    styleButton(folder->add, ButtonStyle::bordered);
    // Composes an idea for the folder's project at the store's current time.
    connect(folder->add, &QPushButton::clicked, this, [this, id] {
        host().sheets().setComposer(
            EntryComposition(Kind::idea, true, IdeaFolders::folderProject(id), host().services().store.now()));
    });
    header->addWidget(folder->add, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    return folder;
}

void IdeasView::showFolder(Folder &folder, const IdeaFolders::Folder &data)
{
    // The collapsed state is read afresh on each call, so a toggle shows once the window
    // refreshes.
    const bool collapsed = state().collapsedIdeaFolders().contains(data.id);
    // A folder with no colour uses the secondary palette colour for its symbol and badge.
    const QColor color = data.color ? Palette::project(*data.color) : Palette::secondary();
    setExpanded(folder.toggle, !collapsed);
    setSpokenName(folder.toggle, data.title);
    folder.chevron->setSymbolName(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"));
    folder.symbol->setColor(color);
    folder.title->setText(data.title);
    folder.count->setText(QString::number(data.ideas.size()));
    folder.count->setColor(color);
    folder.add->setAccessibleName(QStringLiteral("Catch an idea in ") + data.title);
    setPlainToolTip(folder.add, QStringLiteral("Add an idea to ") + data.title);

    auto *stack = static_cast<QVBoxLayout *>(folder.box->layout());
    // The first-idea hint is made when first needed and inserted right under the header, at index
    // 1; after that it is only shown or hidden.
    const bool empty = !collapsed && data.ideas.isEmpty();
    if (empty && !folder.first) {
        folder.first = new PlainLabel(QStringLiteral("Catch your first idea here."), textFont(TextStyle::callout),
                                      Palette::secondary(), folder.box);
        folder.first->setObjectName(QStringLiteral("firstIdea"));
        stack->insertWidget(1, folder.first);
    }
    if (folder.first)
        folder.first->setVisible(empty);

    // The listing is made once, when the folder is first expanded with ideas. After that it gets
    // new entries only while it shows cards, and collapsing just hides it along with the cards it
    // has.
    const bool cards = !collapsed && !data.ideas.isEmpty();
    if (cards && !folder.listing) {
        // No card made before the folder nears the view: a page of many
        // folders costs what shows.
        folder.listing = new EntryListing(host(), data.ideas, QString(), folder.box, 0);
        QPushButton *add = folder.add;
        // The folder's add button is given as the control that comes before the listing.
        folder.listing->setControlBefore([add] { return add; });
        stack->addWidget(folder.listing);
    } else if (cards) {
        folder.listing->setEntries(data.ideas);
    }
    if (folder.listing)
        folder.listing->setVisible(cards);
}

// Flips the id in the collapsed set: remove returns false when the id was absent, and then it is
// inserted. The folder changes on screen only when the next refresh runs showFolder.
void IdeasView::toggleFolder(const QString &folderId)
{
    QSet<QString> folders = state().collapsedIdeaFolders();
    if (!folders.remove(folderId))
        folders.insert(folderId);
    state().setCollapsedIdeaFolders(folders);
}

} // namespace kesu
