#pragma once

#include "window/model/weeksections.h"
#include "window/shell/windowpage.h"

#include <QPointer>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace kesu {

class DogMark;
class EntryListing;
class PlainLabel;

// The window's page for "Your week": the week's entries by kind, its tasks
// done and still open, and the week copied as Markdown. Made once; a
// refresh changes the sections and their cards in place.
class WeekView : public WindowPage
{
    Q_OBJECT

public:
    WeekView(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override;
    EntryCard *cardFor(const QUuid &id) override;
    // Puts the week, as filtered now, on the clipboard as plain text.
    void copyMarkdown();

    // Sections made so far; the rest wait until the page scrolls near them.
    int builtSections() const { return int(m_built); }
    int sectionCount() const { return int(m_sections.size()); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A section made: its title and its cards.
    struct Shown
    {
        PlainLabel *title = nullptr;
        EntryListing *listing = nullptr;
    };

    void build();
    void buildSection();
    void showSection(qsizetype index, Shown shown);
    void fillViewport();
    void attach();

    QList<WeekSection> m_sections;
    QList<Shown> m_shown;
    qsizetype m_built = 0;
    QPointer<DogMark> m_fox;
    QHBoxLayout *m_header = nullptr;
    QWidget *m_copy = nullptr;
    PlainLabel *m_empty = nullptr;
    QPointer<QWidget> m_box;
    QPointer<QVBoxLayout> m_rows;
    QPointer<QScrollArea> m_scroll;
};

} // namespace kesu
