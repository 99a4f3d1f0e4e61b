/*
 * Shows a board's archived cards as rows that are made anew at every rebuild. rebuild takes a
 * FocusKeeper from rowFocus, holds the focus, swaps the old rows container for a new one and then
 * restores the focus by row key. Each row's object name is its card's UUID text, so a row for the
 * same card is found again among the new rows.
 */
#include "tasks/view/archivedtasks.h"

#include "journal/store.h"
#include "journal/taskboards.h"
#include "journal/uuidtext.h"
#include "ui/focuskeeper.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

ArchivedTasksView::ArchivedTasksView(Store &store, QWidget *fallback, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_fallback(fallback)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(new PlainLabel(QStringLiteral("Archived tasks"), serifFont(24), Palette::ink()));
}

FocusKeeper<QString> ArchivedTasksView::rowFocus()
{
    FocusKeeper<QString>::Items items;
    items.keyOf = [this](QWidget *w) -> std::optional<QString> {
        // Only named direct children of the current rows container are rows; the empty-list label
        // has no name and is never a key.
        if (!m_rows || w->parentWidget() != m_rows || w->objectName().isEmpty())
            return std::nullopt;
        return w->objectName();
    };
    items.order = [](QWidget *row) {
        QStringList rows;
        // The named siblings in child order, which is the order the rows were added in.
        for (QObject *child : row->parentWidget()->children()) {
            auto *other = qobject_cast<QWidget *>(child);
            if (other && !other->objectName().isEmpty())
                rows.append(other->objectName());
        }
        return rows;
    };
    items.shown = [this](const QString &row) -> QWidget * {
        return m_rows ? m_rows->findChild<QWidget *>(row, Qt::FindDirectChildrenOnly) : nullptr;
    };
    items.controls = [](QWidget *row) { return QList<QWidget *>{row->findChild<QPushButton *>()}; };
    return FocusKeeper<QString>(this, std::move(items), m_fallback);
}

void ArchivedTasksView::rebuild(const TaskBoard &board)
{
    const FocusKeeper<QString> keeper = rowFocus();
    const auto held = keeper.hold();
    if (m_rows) {
        m_layout->removeWidget(m_rows);
        // While this flag is set, focusNextPrevChild claims the move as done, so hiding the old
        // rows does not push the focus onward.
        m_holdingFocus = true;
        m_rows->hide();
        m_holdingFocus = false;
        // Already out of the layout and hidden, it is deleted later by the event loop instead of
        // at once.
        m_rows->deleteLater();
    }
    m_rows = new QWidget;
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    bool any = false;
    const QUuid projectID = board.projectID;
    for (const TaskCard &card : board.cards) {
        if (!card.archived)
            continue;
        any = true;
        auto *row = new RoundedBox;
        row->setFill(QColor(255, 255, 255, 178));
        row->setRadius(10);
        row->setObjectName(uuidText(card.id));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 16, 16, 16);
        line->addWidget(new PlainLabel(card.title, textFont(TextStyle::body), Palette::ink()), 1);
        auto *restore = new QPushButton(QStringLiteral("Restore"));
        styleButton(restore, ButtonStyle::bordered);
        // Each row's button says which task it brings back.
        restore->setAccessibleName(QStringLiteral("Restore “%1”").arg(card.title));
        // The lambda copies both ids, as card refers into the board passed in, which need not
        // outlive the row.
        const QUuid cardID = card.id;
        connect(restore, &QPushButton::clicked, this,
                [this, projectID, cardID] { TaskBoards(m_store).archiveTask(projectID, cardID, false); });
        line->addWidget(restore);
        rows->addWidget(row);
    }
    // With no archived cards the container holds only the unnamed label, so no held row key can
    // match.
    if (!any)
        rows->addWidget(
            new PlainLabel(QStringLiteral("Nothing archived yet."), textFont(TextStyle::body), Palette::secondary()));
    m_layout->addWidget(m_rows);
    m_rows->show();

    keeper.restore(held);
}

bool ArchivedTasksView::focusNextPrevChild(bool next)
{
    // Returning true claims the focus move as done without moving the focus.
    return m_holdingFocus || QWidget::focusNextPrevChild(next);
}

} // namespace kesu
