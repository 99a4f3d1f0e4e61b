#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QMimeData;

namespace kesu {

// What a dragged card carries: one format of the program's own holding
// "kesu-task:" and the card's upper-case UUID as 46 UTF-8 bytes, and no text
// form, so other programs never read a card as text.
namespace TaskDragPayload {

inline const QString type = QStringLiteral("application/vnd.kesu.task-card");
inline const QString prefix = QStringLiteral("kesu-task:");

QByteArray bytes(const QUuid &cardID);
// A new drag item for the card, for QDrag to own.
QMimeData *provider(const QUuid &cardID);

} // namespace TaskDragPayload

// The steps of a drop that need no widget.
namespace TaskCardDrop {

// Whether a drag may drop here at all: it carries the card format.
bool validate(const QMimeData *data);
// The text to hand to the receiving list, read from the dropped bytes: none
// when they are not UTF-8 or lack the prefix (the drop is then accepted and
// dropped silently).
std::optional<QString> text(const QByteArray &data);

} // namespace TaskCardDrop

// The card a receiving list is asked to move: only the first text counts,
// and it must be the prefix followed by exactly one UUID in its 36-character
// form, either case, nothing around it.
std::optional<QUuid> droppedCard(const QStringList &texts);

} // namespace kesu
