#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace kesu {

// One request as the receiver reads it off a loopback connection.
struct FetchHTTPRequest
{
    QString method;
    QString path; // as sent: not decoded, query kept
    std::optional<QString> authorization;
    std::optional<QString> origin;
    QByteArray body;

    friend bool operator==(const FetchHTTPRequest &, const FetchHTTPRequest &) = default;
};

// Answers a request once, from any thread.
using FetchRespond = std::function<void(int status, const QString &message)>;
using FetchHandler = std::function<void(const FetchHTTPRequest &request, FetchRespond respond)>;

namespace FetchHTTP {

inline constexpr qsizetype maxBuffered = 512000;
inline constexpr qsizetype maxHead = 8192;
inline constexpr qint64 maxContentLength = 500000;
inline constexpr qsizetype maxReceive = 65536;

struct Outcome
{
    // ignore: the connection already has its outcome; nothing more to do.
    enum Kind { needMore, answer, complete, ignore };
    Kind kind = needMore;
    int status = 0;
    QString message;
    FetchHTTPRequest request; // when complete
};

// Reads everything received so far on one connection, from its first byte:
// a request that is complete, a refusal with its status and message, or
// the need for more bytes. The size rule comes before any parsing.
Outcome parse(QByteArrayView buffer);

// One connection's reading: each receive brings bytes (possibly none),
// whether the peer has finished sending and whether the receive failed. The
// answer is needMore until one outcome is reached, and that outcome once;
// every later receive is ignored (needMore is never returned again, and
// `finished` stays true).
class Reader
{
public:
    Outcome receive(QByteArrayView bytes, bool peerDone, bool failed);
    bool finished() const { return m_finished; }
    void finish() { m_finished = true; }
    qsizetype buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    bool m_finished = false;
};

// The whole answer: status line, four headers and {"message":"…"}.
QByteArray response(int status, const QString &message);

// Content-Length as the receiver reads it: an optional sign and ASCII
// digits only, within 64 bits. None for anything else.
std::optional<qint64> parseLength(QStringView text);

// Space, tab and the other Unicode space separators trimmed from both ends;
// line breaks stay.
QStringView trimHeaderValue(QStringView text);

} // namespace FetchHTTP

} // namespace kesu
