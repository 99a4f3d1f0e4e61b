/*
 * Builds and reads the data a dragged card carries: the prefix and UUID text as UTF-8 under the
 * card format. On drop it is checked by format, then by decoding and prefix, then parsed into the
 * card's id.
 */
#include "tasks/taskdrag.h"

#include "journal/uuidtext.h"

#include <QMimeData>
#include <QStringDecoder>

namespace kesu {

QByteArray TaskDragPayload::bytes(const QUuid &cardID)
{
    return (prefix + uuidText(cardID)).toUtf8();
}

QMimeData *TaskDragPayload::provider(const QUuid &cardID)
{
    auto *data = new QMimeData;
    data->setData(type, bytes(cardID));
    return data;
}

bool TaskCardDrop::validate(const QMimeData *data)
{
    return data && data->hasFormat(TaskDragPayload::type);
}

std::optional<QString> TaskCardDrop::text(const QByteArray &data)
{
    if (data.isNull())
        return std::nullopt;
    // Stateless, so hasError reports bad UTF-8 in this one buffer; empty bytes decode to text
    // without the prefix and give none.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(data);
    if (decode.hasError() || !text.startsWith(TaskDragPayload::prefix))
        return std::nullopt;
    return text;
}

std::optional<QUuid> droppedCard(const QStringList &texts)
{
    if (texts.isEmpty())
        return std::nullopt;
    const QString &text = texts.first();
    if (!text.startsWith(TaskDragPayload::prefix))
        return std::nullopt;
    return parseUuid(QStringView(text).mid(TaskDragPayload::prefix.size()));
}

} // namespace kesu
