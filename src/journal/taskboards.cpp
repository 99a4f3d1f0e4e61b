/*
 * Carries out the task board operations on top of Store. Reads look up the project's board in
 * m_store.boards(). Each edit of an existing board runs as a lambda inside m_store.changeBoard,
 * and every lambda answers false only before it has changed anything. Cards in a list are ordered
 * by their order field: moves renumber the lists they touch from 0, while adding a card, restoring
 * one and removing a list place cards one past the highest order, and they refuse rather than
 * overflow. settleCompletion keeps completedAt in step with the marksDone flag of the card's list.
 */
#include "journal/taskboards.h"

#include "journal/store.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace kesu {

namespace {

// This is the highest order a card may hold; orderAfter and removeTaskColumn refuse rather than go
// past it.
constexpr qint64 maxOrder = std::numeric_limits<qint64>::max();
// Counted in grapheme clusters by firstGraphemes, not in UTF-16 units.
constexpr qsizetype noteTitleLength = 100;

// Answers the index of the project's first board, or -1; callers take any negative index as no
// board.
qsizetype boardIndex(const QList<TaskBoard> &boards, const QUuid &projectID)
{
    for (qsizetype i = 0; i < boards.size(); ++i) {
        if (boards.at(i).projectID == projectID)
            return i;
    }
    return -1;
}

bool hasProject(const QList<Project> &projects, const QUuid &id)
{
    return std::any_of(projects.cbegin(), projects.cend(), [&](const Project &p) { return p.id == id; });
}

// moveTask's renumber uses the result directly as an index, which works because every id it passes
// comes from liveCards of that same board.
qsizetype cardIndex(const TaskBoard &board, const QUuid &cardID)
{
    for (qsizetype i = 0; i < board.cards.size(); ++i) {
        if (board.cards.at(i).id == cardID)
            return i;
    }
    return -1;
}

// The pointer points into board.columns, so it only holds while that list is left unchanged;
// removeTaskColumn copies marksDone out before it removes a column.
const TaskColumn *findColumn(const TaskBoard &board, const QUuid &columnID)
{
    for (const TaskColumn &column : board.columns) {
        if (column.id == columnID)
            return &column;
    }
    return nullptr;
}

// The highest order in a list, or none when no card counts.
template <typename Counts>
std::optional<qint64> highestOrder(const TaskBoard &board, const QUuid &columnID, Counts counts)
{
    // Counts chooses which cards take part. For example, orders 3 and 7 plus an archived 9 give 9
    // when every card counts, and 7 when only live cards count.
    std::optional<qint64> highest;
    for (const TaskCard &card : board.cards) {
        if (card.columnID == columnID && counts(card))
            highest = highest ? std::max(*highest, card.order) : card.order;
    }
    return highest;
}

// One past the highest order, 0 for none; none when the next order does not
// fit in 64 bits (only a hand-edited file gets there), so nothing wraps.
std::optional<qint64> orderAfter(std::optional<qint64> highest)
{
    // For example, an empty list gives 0, and a highest order of 4 gives 5.
    if (!highest)
        return 0;
    if (*highest == maxOrder)
        return std::nullopt;
    return *highest + 1;
}

// completedAt follows the list: kept or set to now in a list that marks done,
// absent anywhere else.
void settleCompletion(TaskCard &card, bool marksDone, DateStamp now)
{
    // A card moved out of a done list loses its date, and a card moved back in gets now, not its
    // old date.
    if (!marksDone)
        card.completedAt.reset();
    else if (!card.completedAt)
        card.completedAt = now;
}

bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The first non-empty line; a line of spaces counts. CR LF is one break,
// which changes nothing here since empty lines are dropped anyway.
std::optional<QString> firstLine(const QString &text)
{
    qsizetype start = 0;
    // The loop runs one past the end so that the last line ends at i == size. For example,
    // "\n\nBuy milk\nsoon" moves start to 1 and then 2, and at i 10 it returns the 8 characters
    // from 2, "Buy milk".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isNewline(text.at(i))) {
            if (i > start)
                return text.mid(start, i - start);
            start = i + 1;
        }
    }
    // Only text that is empty or made of breaks alone gets here; taskFromNote then falls back to
    // the whole text.
    return std::nullopt;
}

// The first `count` user-perceived characters (grapheme clusters).
QString firstGraphemes(const QString &text, qsizetype count)
{
    // Cutting at grapheme boundaries keeps a surrogate pair, or a letter with its combining marks,
    // whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        // toNextBoundary answers -1 once no boundary is left, so text of fewer than count
        // graphemes comes back whole.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

std::optional<TaskBoard> TaskBoards::taskBoard(const QUuid &projectID) const
{
    const qsizetype index = boardIndex(m_store.boards(), projectID);
    if (index < 0)
        return std::nullopt;
    // The caller gets a copy of the board, so editing it changes nothing in the store.
    return m_store.boards().at(index);
}

bool TaskBoards::ensureTaskBoard(const QUuid &projectID)
{
    if (!hasProject(m_store.projects(), projectID))
        return false;
    // Read-only is checked before looking for an existing board, so a read-only store answers
    // false even for a project that already has one.
    if (m_store.readOnly())
        return false;
    if (boardIndex(m_store.boards(), projectID) >= 0)
        return true;
    // The new board is appended through m_store.change on the store's lists, since there is no
    // board yet for changeBoard to work on.
    return m_store.change([&](Store::Lists &lists) {
        lists.boards.append(TaskBoard::empty(projectID));
        return true;
    });
}

std::optional<QUuid> TaskBoards::addTask(const QUuid &projectID, const std::optional<QUuid> &columnID,
                                         const QString &title, const QString &details,
                                         const std::optional<QUuid> &sourceEntryID)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // ensureTaskBoard refuses unknown projects and read-only stores, so addTask refuses them as
    // well.
    if (!ensureTaskBoard(projectID))
        return std::nullopt;
    // The board is read back here because ensureTaskBoard may have just created it.
    const auto board = taskBoard(projectID);
    if (!board)
        return std::nullopt;

    if (sourceEntryID) {
        for (const TaskCard &card : board->cards) {
            // Only a live card blocks a new one; an archived card from the same entry does not.
            if (card.sourceEntryID == sourceEntryID && !card.archived)
                return card.id;
        }
    }

    const TaskColumn *column = columnID ? findColumn(*board, *columnID) : nullptr;
    if (!column && !board->columns.isEmpty())
        column = &board->columns.first();
    // Reaching this line means the board has no lists at all.
    if (!column)
        return std::nullopt;
    // Archived cards count too, so a new card goes after them. For example, live orders 0 and 1
    // plus an archived 5 give 6.
    const auto order = orderAfter(highestOrder(*board, column->id, [](const TaskCard &) { return true; }));
    if (!order)
        return std::nullopt;

    TaskCard card;
    card.id = QUuid::createUuid();
    card.title = trimmed;
    card.details = details;
    card.sourceEntryID = sourceEntryID;
    card.columnID = column->id;
    card.order = *order;
    card.createdAt = m_store.now();
    card.updatedAt = card.createdAt;
    // A card made straight into a list that marks done counts as completed from the moment it is
    // created.
    if (column->marksDone)
        card.completedAt = card.createdAt;

    // The card was built against a copy of the board; changeBoard appends it to the stored board.
    const bool added = m_store.changeBoard(projectID, [&](TaskBoard &b) {
        b.cards.append(card);
        return true;
    });
    return added ? std::optional(card.id) : std::nullopt;
}

std::optional<QUuid> TaskBoards::taskFromNote(const Entry &entry, const QUuid &projectID)
{
    // The stored entry is matched by id only; the title and details come from the entry passed in.
    const bool stored = std::any_of(m_store.entries().cbegin(), m_store.entries().cend(),
                                    [&](const Entry &e) { return e.id == entry.id; });
    if (!stored)
        return std::nullopt;
    const QString &text = entry.text;
    const QString title = firstGraphemes(firstLine(text).value_or(text), noteTitleLength);
    // For example, "Fix sink\nparts ordered" gives the title "Fix sink" with the whole note as
    // details, while a note of "Fix sink" alone gives no details.
    const QString details = text == title ? QString() : text;
    // A first line of spaces alone becomes empty once addTask trims it, so that note is refused.
    return addTask(projectID, std::nullopt, title, details, entry.id);
}

bool TaskBoards::editTask(const QUuid &projectID, const QUuid &cardID, const QString &title, const QString &details)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return false;
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        const qsizetype index = cardIndex(board, cardID);
        // For an unknown card the board is left exactly as it was.
        if (index < 0)
            return false;
        TaskCard &card = board.cards[index];
        card.title = trimmed;
        card.details = details;
        card.updatedAt = m_store.now();
        return true;
    });
}

bool TaskBoards::moveTask(const QUuid &projectID, const QUuid &cardID, const QUuid &columnID,
                          const std::optional<QUuid> &before)
{
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        const qsizetype index = cardIndex(board, cardID);
        if (index < 0)
            return false;
        const TaskColumn *target = findColumn(board, columnID);
        if (!target)
            return false;
        if (board.cards.at(index).archived)
            return false;
        if (before == cardID)
            return false;

        // sequence holds the target list's live cards without the moved card, so a move within one
        // list first takes the card out. For example, live cards A, B, C with C moved before A
        // give C, A, B, numbered 0, 1, 2.
        QList<QUuid> sequence;
        for (const TaskCard &live : board.liveCards(columnID)) {
            if (live.id != cardID)
                sequence.append(live.id);
        }
        qsizetype position = sequence.size();
        if (before) {
            // A before that is not a live card of the target list refuses the whole move.
            position = sequence.indexOf(*before);
            if (position < 0)
                return false;
        }
        sequence.insert(position, cardID);

        TaskCard &card = board.cards[index];
        const QUuid oldColumn = card.columnID;
        card.columnID = columnID;
        card.updatedAt = m_store.now();
        settleCompletion(card, target->marksDone, m_store.now());

        // Only the ids passed in are renumbered; archived cards keep their old orders.
        const auto renumber = [&board](const QList<QUuid> &ids) {
            for (qsizetype k = 0; k < ids.size(); ++k)
                board.cards[cardIndex(board, ids.at(k))].order = k;
        };
        renumber(sequence);
        // The old list is renumbered so that it has no gap. Its liveCards already leave out the
        // moved card, because that card's columnID was changed above.
        if (oldColumn != columnID) {
            QList<QUuid> rest;
            for (const TaskCard &live : board.liveCards(oldColumn))
                rest.append(live.id);
            renumber(rest);
        }
        return true;
    });
}

bool TaskBoards::archiveTask(const QUuid &projectID, const QUuid &cardID, bool archived)
{
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        const qsizetype index = cardIndex(board, cardID);
        if (index < 0)
            return false;
        if (!archived) {
            const TaskCard &restored = board.cards.at(index);
            // The restored card goes one past the highest order among the other live cards of its
            // list; for example, live orders 0 and 2 give 3. Restoring a card that is already live
            // also moves it to the end, and archiving keeps the card's order.
            const auto order = orderAfter(highestOrder(
                board, restored.columnID, [&](const TaskCard &c) { return !c.archived && c.id != cardID; }));
            if (!order)
                return false;
            board.cards[index].order = *order;
        }
        TaskCard &card = board.cards[index];
        card.archived = archived;
        card.updatedAt = m_store.now();
        return true;
    });
}

bool TaskBoards::addTaskColumn(const QUuid &projectID, const QString &title, bool marksDone)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return false;
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        // The new list is appended, so it comes last.
        board.columns.append(TaskColumn{QUuid::createUuid(), trimmed, marksDone});
        return true;
    });
}

bool TaskBoards::editTaskColumn(const QUuid &projectID, const QUuid &columnID, const QString &title, bool marksDone)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return false;
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        auto column = std::find_if(board.columns.begin(), board.columns.end(),
                                   [&](const TaskColumn &c) { return c.id == columnID; });
        if (column == board.columns.end())
            return false;
        column->title = trimmed;
        column->marksDone = marksDone;
        // Every card of the list is settled, archived ones too: turning marksDone on stamps now on
        // cards that have no date, and turning it off clears every date.
        for (TaskCard &card : board.cards) {
            if (card.columnID == columnID)
                settleCompletion(card, marksDone, m_store.now());
        }
        return true;
    });
}

bool TaskBoards::reorderTaskColumn(const QUuid &projectID, const QUuid &columnID, qint64 offset)
{
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        qsizetype i = 0;
        while (i < board.columns.size() && board.columns.at(i).id != columnID)
            ++i;
        // For example, with three lists and the column at index 1, offsets -1 and 1 pass while -2
        // and 2 refuse; an offset of 0 swaps the list with itself and answers true.
        const qint64 count = board.columns.size();
        if (i == count)
            return false;
        // Compared before adding, so no offset can overflow.
        if (offset < -qint64(i) || offset >= count - qint64(i))
            return false;
        // This swaps rather than moves, so an offset of 2 exchanges two lists and leaves the list
        // between them in place.
        board.columns.swapItemsAt(i, qsizetype(i + offset));
        return true;
    });
}

bool TaskBoards::removeTaskColumn(const QUuid &projectID, const QUuid &columnID, const QUuid &moveTo)
{
    return m_store.changeBoard(projectID, [&](TaskBoard &board) {
        // This call never leaves a board without a list.
        if (board.columns.size() < 2)
            return false;
        if (columnID == moveTo)
            return false;
        const TaskColumn *receiving = findColumn(board, moveTo);
        if (!receiving)
            return false;
        const qsizetype removed = std::find_if(board.columns.cbegin(), board.columns.cend(),
                                               [&](const TaskColumn &c) { return c.id == columnID; }) -
                                  board.columns.cbegin();
        if (removed == board.columns.size())
            return false;

        // Archived cards are counted as well, since every card of the list moves.
        const qint64 moving = std::count_if(board.cards.cbegin(), board.cards.cend(),
                                            [&](const TaskCard &c) { return c.columnID == columnID; });
        const auto highest = highestOrder(board, moveTo, [](const TaskCard &) { return true; });
        // For example, a highest order of maxOrder - 1 with 2 cards moving is refused, because the
        // last card would need maxOrder + 1.
        if (moving > 0 && highest && *highest > maxOrder - moving)
            return false;
        // The last card may take the very largest order; nothing is counted past it.
        const qint64 first = (moving > 0 && highest) ? *highest + 1 : 0;
        // moved counts up in board card order, so the cards keep their creation order; for
        // example, a highest order of 4 and three cards give 5, 6 and 7. When moveTo has no cards,
        // they start at 0.
        qint64 moved = 0;
        const bool marksDone = receiving->marksDone;
        for (TaskCard &card : board.cards) {
            if (card.columnID != columnID)
                continue;
            card.columnID = moveTo;
            card.order = first + moved++;
            settleCompletion(card, marksDone, m_store.now());
        }
        // Columns are not changed between the search and this line, so removed is still the list's
        // index.
        board.columns.removeAt(removed);
        return true;
    });
}

} // namespace kesu
