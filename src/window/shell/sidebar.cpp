#include "window/shell/sidebar.h"

#include "tasks/boardrules.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "ui/dogmark.h"
#include "ui/menubutton.h"
#include "ui/symbols.h"
#include "ui/widgets.h"
#include "window/shell/sheetpresenter.h"

#include <QAction>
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
                          "QPushButton:focus { border-color: %2; }")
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
                          "QPushButton:focus { border-color: %3; }")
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

} // namespace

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

    // Only in a window too low for the column with three project rows does
    // the whole column scroll, as one; otherwise the project list alone does.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("sidebarScroll"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    // Its items are the stops; the area itself would be a nameless one.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_scroller->setWidget(content);
    outer->addWidget(m_scroller);

    auto *column = new QVBoxLayout(content);
    m_column = column;
    column->setContentsMargins(24, 24, 24, 24);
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

    auto *nav = new QVBoxLayout;
    nav->setSpacing(4);
    for (const auto &[section, symbol] : navigation())
        nav->addWidget(navItem(section, symbol));
    column->addLayout(nav);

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
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(12);
    scroll->setWidget(m_rows);
    m_rows->installEventFilter(this);
    column->addWidget(scroll, 1);

    m_guide = navItem(Section::guide, QStringLiteral("book.closed"));
    column->addWidget(m_guide);

    auto *menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("journalMenu"));
    menuButton->setText(escapeMnemonic(QStringLiteral("Journal & settings")));
    menuButton->setAccessibleName(QStringLiteral("Journal & settings"));
    menuButton->setFocusPolicy(Qt::StrongFocus);
    openMenuByActions(menuButton);
    menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 6px;"
                                             " background: transparent; color: %1; padding: 1px 2px; }"
                                             "QToolButton:focus { border-color: %2; }"
                                             "QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(rgba(Palette::ink()), rgba(withOpacity(Palette::accent(), 0.55))));
    auto *menu = new QMenu(menuButton);
    Store &store = services.store;
    connect(menu->addAction(QStringLiteral("Export backup…")), &QAction::triggered, this,
            [&store] { store.exportBackup(); });
    connect(menu->addAction(QStringLiteral("Import backup…")), &QAction::triggered, this,
            [&store] { store.importBackup(); });
    connect(menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this, &Sidebar::settingsRequested);
    menuButton->setMenu(menu);
    menuButton->installEventFilter(this);
    column->addWidget(menuButton, 0, Qt::AlignLeft);

    auto *footer = new PlainLabel(QStringLiteral("On this computer. At your pace."), textFont(TextStyle::caption2),
                                  Palette::secondary(), this);
    // The column narrows by its scroll bar when the window is low.
    footer->setWordWrap(true);
    column->addWidget(footer);
}

QPushButton *Sidebar::navItem(Section section, const QString &symbol)
{
    const QString title = sectionTitle(section);
    auto *item = new QPushButton(Symbols::icon(symbol, Palette::ink()), title, this);
    item->setObjectName(QStringLiteral("nav"));
    item->setAccessibleName(title);
    item->setProperty("symbolName", symbol);
    item->setProperty("section", title);
    item->setFocusPolicy(Qt::StrongFocus);
    item->setAutoDefault(false);
    connect(item, &QPushButton::clicked, this, [this, section] { m_state.navigate(section); });
    item->installEventFilter(this);
    m_nav.append({section, item});
    return item;
}

QPushButton *Sidebar::rowButton(const QString &text, const QString &accessibleName)
{
    auto *row = new QPushButton(text, m_rows);
    row->setAccessibleName(accessibleName);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setAutoDefault(false);
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->installEventFilter(this);
    m_rowsLayout->addWidget(row);
    return row;
}

void Sidebar::rebuildProjects()
{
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

    QPushButton *create = rowButton(QStringLiteral("New project"), QStringLiteral("New project"));
    create->setObjectName(QStringLiteral("newProject"));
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
    elideRows();
    fitList();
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

    // The column without the list, at the sidebar's width: the list asks for
    // exactly its minimum height.
    const int rest = (m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width)
                                                     : m_column->totalSizeHint().height()) -
                     m_list->minimumHeight();
    const bool fits = rest + least <= height();
    m_list->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_list->setMinimumHeight(fits ? least : all);
    m_list->updateGeometry();
}

void Sidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitList();
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The rows' width changes with the list's scroll bar.
    if (watched == m_rows && event->type() == QEvent::Resize)
        elideRows();
    // An item the keyboard reaches out of sight comes into view, also from
    // outside the column; a click or the window's first focus moves nothing.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            keepFocusInView(static_cast<QWidget *>(watched));
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::focusSection(Section section)
{
    for (const auto &[shown, item] : std::as_const(m_nav))
        if (shown == section)
            item->setFocus(Qt::OtherFocusReason);
}

void Sidebar::refresh()
{
    const Settings &settings = m_services.settings;
    const QString profile = settings.text(SettingKeys::profileName).trimmed();
    m_profile->setText(profile);
    m_profile->setVisible(!profile.isEmpty());
    m_tagline->setVisible(profile.isEmpty());
    m_mark->setVisible(settings.flag(SettingKeys::showFox));

    for (const auto &[section, item] : std::as_const(m_nav)) {
        const bool selected = section == m_state.section();
        if (item->property("selected").toBool() != selected || item->styleSheet().isEmpty()) {
            item->setProperty("selected", selected);
            highlight(item, selected);
        }
    }

    const ProjectFilter &filter = m_state.projectFilter();
    if (m_allProjects)
        setSemibold(m_allProjects, filter.isAll());
    for (const auto &[id, row] : std::as_const(m_projectRows))
        setSemibold(row, filter.text() == id);
    elideRows();
    // The profile line may have come or gone.
    fitList();
}

} // namespace kesu
