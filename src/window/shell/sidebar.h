#pragma once

#include "window/model/windowstate.h"
#include "window/shell/windowparts.h"

#include <QList>
#include <QPair>
#include <QPushButton>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kesu {

class DogMark;
class SheetPresenter;
class PlainLabel;
class SymbolLabel;

// A row of one of the sidebar's lists (the sections, the projects): a
// button, heard as one choice of its list, selected while it is the chosen
// one; or, for a row that does something rather than choose ("New
// project"), as a button.
class SidebarRow : public QPushButton
{
    Q_OBJECT

public:
    explicit SidebarRow(QWidget *parent = nullptr);

    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool isChoice() const { return m_choice; }
    void setChoice(bool choice) { m_choice = choice; }

private:
    bool m_chosen = false;
    bool m_choice = true;
};

// The window's left column: brand, profile line, navigation, the project
// filter with its rows, the guide, the journal menu and a footer. It keeps
// nothing of its own; every value it shows or writes is the window's state.
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 210;

    Sidebar(WindowState &state, const WindowServices &services, SheetPresenter &sheets, QWidget *parent = nullptr);

    // Remakes the project rows from the store's projects.
    // Makes the project rows again; the focus on a row, or made, when given
    // (a project just created), lands on its row once it shows.
    void rebuildProjects(const std::optional<QUuid> &made = std::nullopt);
    // Shows the window's section, project filter and the profile settings.
    void refresh();
    // Shows the window's section alone, where nothing else changed.
    void showSection();
    // Gives the keyboard focus to the navigation item of a section.
    void focusSection(Section section);
    // Gives the keyboard focus to the section list's current row, where the
    // keyboard lands in the sidebar from elsewhere.
    void focusSections();
    // The project's row becomes its list's stop; null when it has none.
    QWidget *projectRow(const QUuid &id);

Q_SIGNALS:
    // "Settings…" in the journal menu.
    void settingsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The project list keeps at least this many rows in sight.
    static constexpr int leastRows = 3;

    // Gives the project list the height the column leaves, or, where the
    // window is too low for its least rows, all its rows in a column that
    // scrolls as one.
    void fitList();
    // Fits each project's name to the rows' width, ending in "…" when cut.
    void elideRows();
    QPushButton *navItem(Section section, const QString &symbol, QWidget *parent);
    // The rows of the list that holds the widget, top to bottom; empty when none does.
    QList<QPushButton *> listOf(const QObject *widget) const;
    QList<QPushButton *> projectListRows() const;
    // Each list is one Tab stop: its current row, the focused one while the
    // focus is in it, else the chosen one.
    void updateStops();
    // Up, Down, Home and End within a list.
    bool moveInList(QPushButton *row, int key);
    SidebarRow *rowButton(const QString &text, const QString &accessibleName);

    WindowState &m_state;
    const WindowServices m_services;
    SheetPresenter &m_sheets;
    DogMark *m_mark = nullptr;
    SymbolLabel *m_profile = nullptr;
    PlainLabel *m_tagline = nullptr;
    QList<std::pair<Section, QPushButton *>> m_nav;
    QPushButton *m_guide = nullptr;
    QWidget *m_sections = nullptr;
    QWidget *m_foot = nullptr;
    QScrollArea *m_scroller = nullptr;
    QVBoxLayout *m_column = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_allProjects = nullptr;
    // Each project row with its project's id text.
    QList<QPair<QString, QPushButton *>> m_projectRows;
};

} // namespace kesu
