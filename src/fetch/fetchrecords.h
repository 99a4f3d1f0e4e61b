#pragma once

#include "journal/referencedate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kesu {

// The body of one delivery, as the browser extension or the coding agent's
// hook posts it. Only ever decoded.
struct FetchPayload
{
    struct Message
    {
        QString role;
        QString text;
    };

    QString source;
    QString url;
    QString title;
    QList<Message> messages;
    std::optional<QUuid> projectID;
    std::optional<QString> projectName;

    // Strict: a JSON object with every required key of its type, each
    // message an object with a text "role" and "text"; a "projectID" that is
    // present (and not null) must be canonical UUID text. Unknown keys are
    // ignored. None on any failure.
    static std::optional<FetchPayload> decode(const QByteArray &json);
};

// One fetched excerpt in the inbox. `state` is kept as read: "pending",
// "accepted", "dismissed", or any other word a file holds.
struct FetchedIdea
{
    QString id;
    QString source;
    QString sourceURL;
    QString title;
    QString text;
    DateStamp capturedAt = 0;
    QString state = QStringLiteral("pending");
    std::optional<QUuid> projectID;
    std::optional<QString> role;

    friend bool operator==(const FetchedIdea &, const FetchedIdea &) = default;
};

// The inbox file: a JSON array of records. One record that fails to decode
// fails the whole file; *error then says where.
std::optional<QList<FetchedIdea>> decodeInbox(const QByteArray &json, QString *error = nullptr);
// Compact JSON, optionals left out, UUIDs upper case, "/" written as "\/".
// None (with *error) when a date is not a finite number.
std::optional<QByteArray> encodeInbox(const QList<FetchedIdea> &ideas, QString *error = nullptr);

} // namespace kesu
