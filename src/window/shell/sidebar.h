#pragma once

#include "window/model/windowstate.h"
#include "window/shell/windowparts.h"

#include <QList>
#include <QPair>
#include <QWidget>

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
    void rebuildProjects();
    // Shows the window's section, project filter and the profile settings.
    void refresh();
    // Gives the keyboard focus to the navigation item of a section.
    void focusSection(Section section);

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
    QPushButton *navItem(Section section, const QString &symbol);
    QPushButton *rowButton(const QString &text, const QString &accessibleName);

    WindowState &m_state;
    const WindowServices m_services;
    SheetPresenter &m_sheets;
    DogMark *m_mark = nullptr;
    SymbolLabel *m_profile = nullptr;
    PlainLabel *m_tagline = nullptr;
    QList<std::pair<Section, QPushButton *>> m_nav;
    QPushButton *m_guide = nullptr;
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
