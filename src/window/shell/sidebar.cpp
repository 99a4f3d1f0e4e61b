#include "window/shell/sidebar.h"

#include "tasks/boardrules.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/dogmark.h"
#include "ui/focuskeeper.h"
#include "ui/focushelpers.h"
#include "ui/menubutton.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"
#include "window/pagekit/sheetpresenter.h"
#include "window/shell/backupbar.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kesu {

namespace {

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Plain buttons: no chrome, a rounded outline only while focused, so the
// keyboard user sees where they are.
QString plainRowStyle(const QColor &color)
{
    return QStringLiteral("QPushButton { text-align: left; border: 2px solid transparent; border-radius: 6px;"
                          " background: transparent; padding: 1px 2px; color: %1; }"
                          "QPushButton:focus { border-color: %2; outline: none; }")
        .arg(rgba(color), rgba(withOpacity(Palette::accent(), 0.55)));
}

void setSemibold(QWidget *widget, bool semibold)
{
    QFont font = widget->font();
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    widget->setFont(font);
}

// The column's scroll bars lie on the sidebar's own colour, a quiet handle
// and no light groove, so they read as part of it rather than as a strip
// between it and the page.
QString scrollBarStyle()
{
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px;"
                          " margin: 2px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(rgba(withOpacity(Palette::ink(), 0.3)));
}

// The selected item's highlight is white at 0.65 opacity.
constexpr int highlightAlpha = 166;

QString navStyle(int alpha)
{
    return QStringLiteral("QPushButton { text-align: left; border: 2px solid transparent; border-radius: 9px;"
                          " padding: 8px; background: rgba(255, 255, 255, %1); color: %2; }"
                          "QPushButton:focus { border-color: %3; outline: none; }")
        .arg(QString::number(alpha), rgba(Palette::ink()), rgba(withOpacity(Palette::accent(), 0.55)));
}

// Moves an item's highlight towards its new state: ease-out over 0.15 s, or
// at once while motion is reduced.
void highlight(QPushButton *item, bool selected)
{
    const int target = selected ? highlightAlpha : 0;
    auto *running = item->findChild<QVariantAnimation *>(QStringLiteral("highlight"));
    if (running)
        running->stop();
    const int from = item->property("highlight").isValid() ? item->property("highlight").toInt() : target;
    const auto apply = [item](int alpha) {
        item->setProperty("highlight", alpha);
        item->setStyleSheet(navStyle(alpha));
    };
    if (reduceMotion() || from == target || !item->isVisible()) {
        apply(target);
        return;
    }
    if (!running) {
        running = new QVariantAnimation(item);
        running->setObjectName(QStringLiteral("highlight"));
        running->setDuration(150);
        running->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(running, &QVariantAnimation::valueChanged, item,
                         [apply](const QVariant &value) { apply(value.toInt()); });
    }
    running->setStartValue(from);
    running->setEndValue(target);
    running->start();
}

const QList<QPair<Section, QString>> &navigation()
{
    static const QList<QPair<Section, QString>> items = {
        {Section::day, QStringLiteral("sun.max")},
        {Section::week, QStringLiteral("rectangle.stack")},
        {Section::fetch, QStringLiteral("tray.and.arrow.down")},
        {Section::tasks, QStringLiteral("rectangle.split.3x1")},
        {Section::ideas, QStringLiteral("lightbulb")},
        {Section::projects, QStringLiteral("square.grid.2x2")},
        {Section::history, QStringLiteral("clock")},
        {Section::archive, QStringLiteral("archivebox")},
    };
    return items;
}

// The project list asks the column for the height it was given as its
// minimum, never for its rows' whole height: the column lays out what must
// stay in sight first, and the list takes whatever height is left.
class ProjectList : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), minimumHeight()}; }
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), minimumHeight()}; }
};

// A list row as a screen reader meets it: one choice of its list, named by
// its text, selected while chosen, pressed to choose it. Orca says whether a
// row is the chosen one as it arrives on it only for a radio button (of a
// list item it says so only through a selection interface, which Qt's Linux
// bridge lacks), so that is the role a choice takes.
class RowInterface : public QAccessibleWidget
{
public:
    explicit RowInterface(SidebarRow *row)
        : QAccessibleWidget(row, QAccessible::RadioButton)
    {
    }

    QAccessible::Role role() const override
    {
        return row()->isChoice() ? QAccessible::RadioButton : QAccessible::Button;
    }

    SidebarRow *row() const { return static_cast<SidebarRow *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && row()->accessibleName().isEmpty())
            return QString(row()->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = row()->isChoice();
        s.checked = row()->isChoice() && row()->isChosen();
        s.pressed = row()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (row()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() && row()->isEnabled())
            row()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *rowInterface(const QString &className, QObject *object)
{
    if (object && className == QLatin1String(SidebarRow::staticMetaObject.className()))
        return new RowInterface(static_cast<SidebarRow *>(object));
    return nullptr;
}

bool isListKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

SidebarRow::SidebarRow(QWidget *parent)
    : QPushButton(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(rowInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void SidebarRow::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

Sidebar::Sidebar(WindowState &state, const WindowServices &services, SheetPresenter &sheets, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_services(services)
    , m_sheets(sheets)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(width);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Palette::sidebar());
    setPalette(pal);
    setAutoFillBackground(true);

    // The foot (the guide, the journal menu and the footer) is pinned at the
    // bottom, always in view. Above it the project list scrolls on its own
    // while it has room for its least rows; in a window too low for that,
    // the section rows and the projects scroll together, as one.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("sidebarScroll"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    // Its items are the stops; the area itself would be a nameless one.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    // The area would make the column at least as high as its minimum, which
    // counts the wrapped profile line squeezed to its narrowest; its height
    // at the column's width is all it needs.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_scroller->setWidget(content);
    outer->addWidget(m_scroller, 1);

    auto *column = new QVBoxLayout(content);
    m_column = column;
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(16);

    auto *brand = new QHBoxLayout;
    brand->setSpacing(10);
    m_mark = new DogMark(30, this);
    brand->addWidget(m_mark);
    brand->addWidget(new PlainLabel(QStringLiteral("kesu"), serifFont(29, QFont::Medium), Palette::ink(), this));
    brand->addStretch(1);
    column->addLayout(brand);

    m_profile = new SymbolLabel(QStringLiteral("person.crop.circle"), QString(), TextStyle::callout, this);
    m_profile->setObjectName(QStringLiteral("profileName"));
    QFont profileFont = textFont(TextStyle::callout);
    profileFont.setWeight(QFont::Medium);
    m_profile->setTextFont(profileFont);
    m_profile->label()->setWordWrap(true);
    m_profile->label()->setMaximumLines(2);
    column->addWidget(m_profile);
    m_tagline = new PlainLabel(QStringLiteral("A quiet space for your work."), textFont(TextStyle::caption),
                               Palette::secondary(), this);
    m_tagline->setWordWrap(true);
    column->addWidget(m_tagline);

    // The section rows are one list to the keyboard and to a screen reader.
    m_sections = new QWidget(content);
    m_sections->setObjectName(QStringLiteral("sectionList"));
    m_sections->setAccessibleName(QStringLiteral("Sections"));
    setAccessibleRole(m_sections, QAccessible::List);
    auto *nav = new QVBoxLayout(m_sections);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(4);
    for (const auto &[section, symbol] : navigation())
        nav->addWidget(navItem(section, symbol, m_sections));
    column->addWidget(m_sections);

    column->addWidget(new Divider(this));
    auto *heading =
        new PlainLabel(QStringLiteral("PROJECTS"), systemFont(10, QFont::DemiBold), Palette::secondary(), this);
    QFont headingFont = heading->font();
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    heading->setFont(headingFont);
    column->addWidget(heading);

    auto *scroll = new ProjectList(this);
    m_list = scroll;
    scroll->setObjectName(QStringLiteral("projectList"));
    // Its rows are the stops; the area itself would be a nameless one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("projectRows"));
    m_rows->setAccessibleName(QStringLiteral("Projects"));
    setAccessibleRole(m_rows, QAccessible::List);
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(12);
    scroll->setWidget(m_rows);
    m_rows->installEventFilter(this);
    column->addWidget(scroll, 1);

    m_foot = new QWidget(this);
    m_foot->setObjectName(QStringLiteral("sidebarFoot"));
    auto *foot = new QVBoxLayout(m_foot);
    foot->setContentsMargins(24, 16, 24, 24);
    // Closer than the column's rows: the guide's own padding already sets it
    // apart, and a 700 px window keeps the section rows and three projects in view.
    foot->setSpacing(10);
    outer->addWidget(m_foot);
    m_guide = navItem(Section::guide, QStringLiteral("book.closed"), m_foot);
    foot->addWidget(m_guide);

    auto *menuButton = new QToolButton(m_foot);
    menuButton->setObjectName(QStringLiteral("journalMenu"));
    menuButton->setText(escapeMnemonic(QStringLiteral("Journal & settings")));
    menuButton->setAccessibleName(QStringLiteral("Journal & settings"));
    menuButton->setFocusPolicy(Qt::StrongFocus);
    openMenuByActions(menuButton);
    menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 6px;"
                                             " background: transparent; color: %1; padding: 1px 2px; }"
                                             "QToolButton:focus { border-color: %2; outline: none; }"
                                             "QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(rgba(Palette::ink()), rgba(withOpacity(Palette::accent(), 0.55))));
    auto *menu = new QMenu(menuButton);
    auto *backup = new BackupBar(services.store, services.files, m_foot);
    backup->setFocusReturn(menuButton);
    QAction *exporting = menu->addAction(QStringLiteral("Export backup…"));
    connect(exporting, &QAction::triggered, backup, &BackupBar::exportBackup);
    QAction *importing = menu->addAction(QStringLiteral("Import backup…"));
    connect(importing, &QAction::triggered, backup, &BackupBar::importBackup);
    connect(menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this, &Sidebar::settingsRequested);
    menuButton->setMenu(menu);
    menuButton->installEventFilter(this);
    foot->addWidget(menuButton, 0, Qt::AlignLeft);
    // One backup at a time; the foot grows by its progress while it runs.
    connect(backup, &BackupBar::runningChanged, this, [this, exporting, importing](bool running) {
        exporting->setEnabled(!running);
        importing->setEnabled(!running);
        fitList();
    });
    foot->addWidget(backup);

    auto *footer = new PlainLabel(QStringLiteral("On this computer. At your pace."), textFont(TextStyle::caption2),
                                  Palette::secondary(), m_foot);
    footer->setWordWrap(true);
    foot->addWidget(footer);
}

QPushButton *Sidebar::navItem(Section section, const QString &symbol, QWidget *parent)
{
    const QString title = sectionTitle(section);
    // The guide stands apart at the foot; the others are rows of one list.
    QPushButton *item = section == Section::guide ? new QPushButton(parent) : new SidebarRow(parent);
    item->setIcon(Symbols::icon(symbol, Palette::ink()));
    item->setText(title);
    item->setObjectName(QStringLiteral("nav"));
    item->setAccessibleName(title);
    item->setProperty("symbolName", symbol);
    item->setProperty("section", title);
    item->setFocusPolicy(Qt::StrongFocus);
    item->setAutoDefault(false);
    connect(item, &QPushButton::clicked, this, [this, section] { m_state.navigate(section); });
    item->installEventFilter(this);
    if (section != Section::guide)
        m_nav.append({section, item});
    return item;
}

SidebarRow *Sidebar::rowButton(const QString &text, const QString &accessibleName)
{
    auto *row = new SidebarRow(m_rows);
    row->setText(text);
    row->setAccessibleName(accessibleName);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setAutoDefault(false);
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->installEventFilter(this);
    m_rowsLayout->addWidget(row);
    return row;
}

namespace {

// What a project-list row stands for, the same for the row made again.
QString rowKey(const QWidget *row)
{
    const QString id = row->property("projectID").toString();
    return id.isEmpty() ? row->objectName() : id;
}

} // namespace

void Sidebar::rebuildProjects(const std::optional<QUuid> &made)
{
    // A row that goes with the focus must not let Qt walk it through the
    // window: the focus waits, and lands on the row made again, or on the
    // project just made, once the new rows show.
    std::optional<QString> land = made ? std::optional(uuidText(*made)) : std::nullopt;
    if (QWidget *focus = QApplication::focusWidget(); focus && m_rows->isAncestorOf(focus)) {
        if (!land)
            land = rowKey(focus);
        focus->clearFocus();
    }

    // Rows may be in the middle of their own signal: dispose of them later.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_projectRows.clear();

    m_allProjects = rowButton(QStringLiteral("All projects"), QStringLiteral("All projects"));
    m_allProjects->setObjectName(QStringLiteral("allProjects"));
    m_allProjects->setStyleSheet(plainRowStyle(Palette::ink()));
    connect(m_allProjects, &QPushButton::clicked, this, [this] { m_state.setProject(ProjectFilter()); });

    QPushButton *unsorted = rowButton(QStringLiteral("Unsorted"), QStringLiteral("Unsorted"));
    unsorted->setObjectName(QStringLiteral("unsorted"));
    unsorted->setStyleSheet(plainRowStyle(Palette::secondary()));
    connect(unsorted, &QPushButton::clicked, this, [this] { m_state.setProject(ProjectFilter::unsorted()); });

    for (const Project &project : m_services.store.projects()) {
        const QString id = uuidText(project.id);
        const QColor color = Palette::project(project.color);
        QPushButton *row = rowButton(escapeMnemonic(project.name), project.name);
        row->setObjectName(QStringLiteral("projectRow"));
        row->setStyleSheet(plainRowStyle(color));
        row->setIcon(Symbols::icon(project.symbol, color));
        row->setProperty("symbolName", project.symbol);
        row->setProperty("projectID", id);
        row->setProperty("fullName", project.name);
        row->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *edit = new QAction(QStringLiteral("Edit project && shortcuts…"), row);
        connect(edit, &QAction::triggered, this, [this, project] { m_sheets.editProject(project); });
        row->addAction(edit);
        connect(row, &QPushButton::clicked, this, [this, id] {
            m_state.setProject(id);
            m_state.setSection(Section::projects);
        });
        m_projectRows.append({id, row});
    }

    SidebarRow *create = rowButton(QStringLiteral("New project"), QStringLiteral("New project"));
    create->setObjectName(QStringLiteral("newProject"));
    create->setChoice(false);
    create->setIcon(Symbols::icon(QStringLiteral("plus"), Palette::secondary()));
    create->setProperty("symbolName", QStringLiteral("plus"));
    create->setStyleSheet(plainRowStyle(Palette::secondary()));
    connect(create, &QPushButton::clicked, this, [this] { m_sheets.createProject(); });
    m_rowsLayout->addStretch(1);

    // Tab follows the column from top to bottom: the rows come between
    // the navigation and the guide, though they are made later.
    QWidget *previous = m_nav.at(navigation().size() - 1).second;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget *row = m_rowsLayout->itemAt(i)->widget()) {
            setTabOrder(previous, row);
            previous = row;
        }
    }
    setTabOrder(previous, m_guide);
    updateStops();
    elideRows();
    fitList();

    if (land) {
        // Rows made just now show on the next turn.
        QMetaObject::invokeMethod(
            this,
            [this, key = *land, made = made.has_value()] {
                // A restored row yields to a focus the user has put elsewhere meanwhile.
                if (!made && window()->focusWidget())
                    return;
                const QList<QPushButton *> rows = projectListRows();
                for (QPushButton *row : rows) {
                    if (rowKey(row) == key && row->isVisible()) {
                        placeTabStop(rows, row);
                        focuskeeping::landOn(row, this);
                        return;
                    }
                }
            },
            Qt::QueuedConnection);
    }
}

void Sidebar::elideRows()
{
    for (const auto &[id, row] : std::as_const(m_projectRows)) {
        const QString name = row->property("fullName").toString();
        // What the row needs beside its text: icon, padding and border.
        const QFontMetrics metrics(row->font());
        const int chrome = row->sizeHint().width() - metrics.horizontalAdvance(row->text().replace(
                                                                   QStringLiteral("&&"), QStringLiteral("&")));
        const QString shown = metrics.elidedText(name, Qt::ElideRight, m_rows->width() - chrome);
        row->setText(escapeMnemonic(shown));
        row->setToolTip(shown != name ? name : QString());
    }
}

void Sidebar::fitList()
{
    QList<QWidget *> rows;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (QWidget *row = m_rowsLayout->itemAt(i)->widget())
            rows.append(row);
    const int spacing = m_rowsLayout->spacing();
    const auto rowsHeight = [&rows, spacing](qsizetype count) {
        int height = 0;
        for (qsizetype i = 0; i < count; ++i)
            height += rows.at(i)->sizeHint().height() + (i > 0 ? spacing : 0);
        return height;
    };
    const int all = rowsHeight(rows.size());
    const int least = rowsHeight(qMin<qsizetype>(rows.size(), leastRows));

    // The column above the foot without the list, at the sidebar's whole
    // width (no scroll bar beside it while the list scrolls on its own): the
    // list asks for exactly its minimum height.
    const int above = (m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width)
                                                      : m_column->totalSizeHint().height()) -
                      m_list->minimumHeight();
    const int foot = m_foot->hasHeightForWidth() ? m_foot->heightForWidth(width) : m_foot->sizeHint().height();
    const bool fits = above + least + foot <= height();
    // One scroll bar at most: the list's own, or the one of the column above the foot.
    m_scroller->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (fits)
        m_scroller->verticalScrollBar()->setValue(0);
    m_list->setMinimumHeight(fits ? least : all);
    m_list->updateGeometry();
}

void Sidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitList();
}

QList<QPushButton *> Sidebar::projectListRows() const
{
    QList<QPushButton *> rows;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto *row = qobject_cast<QPushButton *>(m_rowsLayout->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

QList<QPushButton *> Sidebar::listOf(const QObject *widget) const
{
    auto *w = qobject_cast<const QWidget *>(widget);
    if (!w || !qobject_cast<const SidebarRow *>(w))
        return {};
    if (w->parentWidget() == m_sections) {
        QList<QPushButton *> rows;
        for (const auto &[section, item] : m_nav)
            rows.append(item);
        return rows;
    }
    if (w->parentWidget() == m_rows)
        return projectListRows();
    return {};
}

void Sidebar::updateStops()
{
    QWidget *focus = QApplication::focusWidget();
    const auto stop = [focus](const QList<QPushButton *> &rows) -> QPushButton * {
        for (QPushButton *row : rows)
            if (row == focus)
                return row;
        for (QPushButton *row : rows)
            if (static_cast<SidebarRow *>(row)->isChosen())
                return row;
        // None chosen: the one that was the stop stays it.
        for (QPushButton *row : rows)
            if (row->focusPolicy() & Qt::TabFocus)
                return row;
        return rows.value(0);
    };
    QList<QPushButton *> sections;
    for (const auto &[section, item] : std::as_const(m_nav))
        sections.append(item);
    placeTabStop(sections, stop(sections));
    const QList<QPushButton *> projects = projectListRows();
    placeTabStop(projects, stop(projects));
}

bool Sidebar::moveInList(QPushButton *row, int key)
{
    const QList<QPushButton *> rows = listOf(row);
    const qsizetype at = rows.indexOf(row);
    if (at < 0)
        return false;
    qsizetype to = at;
    switch (key) {
    case Qt::Key_Up:
        to = std::max<qsizetype>(0, at - 1);
        break;
    case Qt::Key_Down:
        to = std::min<qsizetype>(rows.size() - 1, at + 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = rows.size() - 1;
        break;
    default:
        return false;
    }
    QPushButton *target = rows.at(to);
    placeTabStop(rows, target);
    if (target != row) {
        target->setFocus(Qt::OtherFocusReason);
        keepFocusInView(target);
    }
    return true;
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The rows' width changes with the list's scroll bar.
    if (watched == m_rows && event->type() == QEvent::Resize)
        elideRows();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier && isListKey(key->key()) && !listOf(watched).isEmpty())
            return moveInList(static_cast<QPushButton *>(watched), key->key());
        // Return opens a row as Space does.
        if (modifiers == Qt::NoModifier && isEnterKey(key->key()) && !listOf(watched).isEmpty()) {
            auto *row = static_cast<SidebarRow *>(watched);
            row->click();
            if (row->isChoice() && row->hasFocus())
                retellState(row);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // The row the focus comes to is its list's stop from now on.
        const QList<QPushButton *> rows = listOf(watched);
        if (!rows.isEmpty())
            placeTabStop(rows, static_cast<QPushButton *>(watched));
        // An item the keyboard reaches out of sight comes into view, also
        // from outside the column; a click or the window's first focus moves nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            keepFocusInView(static_cast<QWidget *>(watched));
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::focusSection(Section section)
{
    if (section == Section::guide) {
        m_guide->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (const auto &[shown, item] : std::as_const(m_nav))
        if (shown == section)
            item->setFocus(Qt::OtherFocusReason);
}

void Sidebar::focusSections()
{
    for (const auto &[section, item] : std::as_const(m_nav)) {
        if (item->focusPolicy() & Qt::TabFocus) {
            item->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

QWidget *Sidebar::projectRow(const QUuid &id)
{
    const QList<QPushButton *> rows = projectListRows();
    for (QPushButton *row : rows)
        if (row->property("projectID").toString() == uuidText(id)) {
            placeTabStop(rows, row);
            return row;
        }
    return nullptr;
}

void Sidebar::refresh()
{
    const Settings &settings = m_services.settings;
    const QString profile = settings.text(SettingKeys::profileName).trimmed();
    m_profile->setText(profile);
    m_profile->setVisible(!profile.isEmpty());
    m_tagline->setVisible(profile.isEmpty());
    m_mark->setVisible(settings.flag(SettingKeys::showFox));

    showSection();

    const ProjectFilter &filter = m_state.projectFilter();
    if (m_allProjects)
        setSemibold(m_allProjects, filter.isAll());
    for (QPushButton *row : projectListRows()) {
        const QVariant id = row->property("projectID");
        const bool chosen = row == m_allProjects                                 ? filter.isAll()
                            : row->objectName() == QLatin1String("unsorted")     ? filter.isUnsorted()
                            : id.isValid() ? filter.text() == id.toString() : false;
        static_cast<SidebarRow *>(row)->setChosen(chosen);
    }
    for (const auto &[id, row] : std::as_const(m_projectRows))
        setSemibold(row, filter.text() == id);
    updateStops();
    elideRows();
    // The profile line may have come or gone.
    fitList();
}

void Sidebar::showSection()
{
    QList<std::pair<Section, QPushButton *>> items = m_nav;
    items.append({Section::guide, m_guide});
    for (const auto &[section, item] : std::as_const(items)) {
        const bool selected = section == m_state.section();
        if (auto *row = qobject_cast<SidebarRow *>(item))
            row->setChosen(selected);
        if (item->property("selected").toBool() != selected || item->styleSheet().isEmpty()) {
            item->setProperty("selected", selected);
            highlight(item, selected);
        }
    }
    updateStops();
}

} // namespace kesu
