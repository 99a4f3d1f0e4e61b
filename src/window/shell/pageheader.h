#pragma once

#include <QWidget>

class QBoxLayout;
class QLineEdit;

namespace kesu {

class DateField;
class PlainLabel;
class Store;
class WindowState;

// The top of the page column: the section's title over the filtered
// project's name, the date picker on the day-based sections, and the
// search field. It writes the window's date and search text.
class PageHeader : public QWidget
{
    Q_OBJECT

public:
    PageHeader(WindowState &state, const Store &store, QWidget *parent = nullptr);

    static QString defaultSubtitle();

    // Stacks the title block over the date picker.
    void setCompact(bool compact);
    // Shows the window's section, project and date; the search field is
    // the user's and is never rewritten, so it keeps focus and cursor.
    void refresh();
    // The search field, the header's last control in Tab order.
    QWidget *lastControl() const;

private:
    void pickDate();

    WindowState &m_state;
    const Store &m_store;
    QBoxLayout *m_row;
    PlainLabel *m_title;
    PlainLabel *m_subtitle;
    DateField *m_date;
    QLineEdit *m_search;
};

} // namespace kesu
