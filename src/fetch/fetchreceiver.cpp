#include "fetch/fetchreceiver.h"

#include "platform/threadgate.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kesu {

namespace {

struct Network
{
    asio::io_context context{1};
    std::mutex mutex;
    std::optional<std::thread> thread;
    bool stopped = false;
};

// The one network thread. It runs until the program ends it: a connection
// accepted by a listener that is gone still gets its answer, and a respond
// callback held past the end of the service can always post to it (after
// the end, into a queue nobody runs).
Network &networkThread()
{
    static Network *network = new Network;
    return *network;
}

// Starts the network thread unless it runs; false with the system's reason
// when it could not start (a later listener tries again).
bool networkRuns(QString *why)
{
    Network &n = networkThread();
    const std::lock_guard lock(n.mutex);
    if (n.thread || n.stopped)
        return n.thread.has_value();
    n.thread = startThread(
        "Kesu.Fetch",
        [&n] {
            auto work = asio::make_work_guard(n.context);
            for (;;) {
                try {
                    n.context.run();
                    return;
                } catch (...) {
                    // A handler that throws must not take the receiver down.
                }
            }
        },
        why);
    return n.thread.has_value();
}

asio::io_context &network()
{
    return networkThread().context;
}

// One accepted connection: reads one request within the limits, hands it
// over, answers once, then shuts its sending side and closes.
class FetchHTTPClient : public std::enable_shared_from_this<FetchHTTPClient>
{
public:
    FetchHTTPClient(asio::ip::tcp::socket socket, FetchHandler handler)
        : m_socket(std::move(socket))
        , m_timer(m_socket.get_executor())
        , m_handler(std::move(handler))
    {
        // Reading what has already arrived must never wait (takeArrived).
        asio::error_code ignored;
        m_socket.non_blocking(true, ignored);
    }

    // Still waiting for (the rest of) its request: nothing is owed to it.
    bool waiting() const { return !m_reader.finished(); }
    // Answered in full; only reading what the peer still sends is left.
    bool draining() const { return m_draining; }
    bool open() const { return m_socket.is_open(); }
    int descriptor() { return m_socket.native_handle(); }
    // When the peer last sent anything, or connected.
    std::chrono::steady_clock::time_point lastHeard() const { return m_lastHeard; }

    // Ends the connection unanswered.
    void drop()
    {
        m_reader.finish();
        asio::error_code ignored;
        m_socket.close(ignored);
        m_timer.cancel();
    }

    void start(std::chrono::milliseconds timeout)
    {
        m_timer.expires_after(timeout);
        m_timer.async_wait([weak = weak_from_this()](const asio::error_code &ec) {
            if (ec)
                return;
            if (const auto self = weak.lock(); self && !self->m_reader.finished())
                self->respond(408, QStringLiteral("Timeout"));
        });
        read();
    }

    // Takes in what the system holds for this connection now, without
    // waiting, so that a request already complete is served rather than
    // taken for an idle connection. The read still pending gets whatever
    // comes later.
    void takeArrived()
    {
        while (!m_reader.finished()) {
            asio::error_code ec;
            const std::size_t n = m_socket.read_some(asio::buffer(*m_chunk), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again)
                return;
            m_tookEarly = true;
            if (!take(ec, n))
                return;
        }
    }

    void respond(int status, const QString &message)
    {
        m_reader.finish();
        if (m_answered)
            return;
        m_answered = true;
        m_answer = FetchHTTP::response(status, message);
        asio::async_write(m_socket, asio::buffer(m_answer.constData(), size_t(m_answer.size())),
                          [self = shared_from_this()](const asio::error_code &, std::size_t) { self->close(); });
    }

private:
    void read()
    {
        m_socket.async_read_some(
            asio::buffer(*m_chunk),
            [self = shared_from_this()](const asio::error_code &ec, std::size_t n) { self->received(ec, n); });
    }

    void received(const asio::error_code &ec, std::size_t n)
    {
        if (m_reader.finished())
            return;
        if (take(ec, n))
            read();
        else if (m_reader.finished() && !m_tookEarly)
            // No read is pending into it any more.
            m_chunk.reset();
    }

    // Hands what arrived to the reader; true when more is needed.
    bool take(const asio::error_code &ec, std::size_t n)
    {
        if (n > 0)
            m_lastHeard = std::chrono::steady_clock::now();
        const bool peerDone = ec == asio::error::eof;
        const auto outcome = m_reader.receive(QByteArrayView(m_chunk->data(), qsizetype(n)), peerDone, ec && !peerDone);
        switch (outcome.kind) {
        case FetchHTTP::Outcome::ignore:
            return false;
        case FetchHTTP::Outcome::needMore:
            return true;
        case FetchHTTP::Outcome::answer:
            respond(outcome.status, outcome.message);
            return false;
        case FetchHTTP::Outcome::complete:
            m_handler(outcome.request, responder());
            return false;
        }
        return false;
    }

    // Holds the client until the answer is queued here; dropped unanswered,
    // it lets the client go on the network thread, where the client lives.
    FetchRespond responder()
    {
        struct Hold
        {
            std::shared_ptr<FetchHTTPClient> client;
            ~Hold()
            {
                if (client)
                    asio::post(network(), [c = std::move(client)] {});
            }
        };
        auto hold = std::make_shared<Hold>(Hold{shared_from_this()});
        return [hold](int status, const QString &message) {
            auto client = std::move(hold->client);
            if (!client)
                return;
            asio::post(network(), [client, status, message] { client->respond(status, message); });
        };
    }

    // The answer is followed by the end of the stream. Whatever the peer
    // still sends is read and dropped until it closes too (for a short
    // while at most): closing a socket with unread bytes makes the system
    // reset the connection, and a peer still sending a refused request
    // would then lose the answer.
    void close()
    {
        m_draining = true;
        asio::error_code ignored;
        m_socket.shutdown(asio::socket_base::shutdown_send, ignored);
        m_timer.expires_after(std::chrono::seconds(2));
        m_timer.async_wait([weak = weak_from_this()](const asio::error_code &ec) {
            if (const auto self = weak.lock(); self && !ec)
                self->drop();
        });
        drain();
    }

    void drain()
    {
        if (!m_chunk)
            m_chunk = std::make_unique<std::array<char, FetchHTTP::maxReceive>>();
        m_socket.async_read_some(asio::buffer(*m_chunk),
                                 [self = shared_from_this()](const asio::error_code &ec, std::size_t n) {
                                     self->m_drained += n;
                                     if (ec || self->m_drained > 4 * FetchHTTP::maxBuffered)
                                         self->drop();
                                     else
                                         self->drain();
                                 });
    }

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    FetchHandler m_handler;
    FetchHTTP::Reader m_reader;
    std::unique_ptr<std::array<char, FetchHTTP::maxReceive>> m_chunk =
        std::make_unique<std::array<char, FetchHTTP::maxReceive>>();
    QByteArray m_answer;
    bool m_answered = false;
    bool m_draining = false;
    // Something was read outside the pending read, which may still use the chunk.
    bool m_tookEarly = false;
    qint64 m_drained = 0;
    std::chrono::steady_clock::time_point m_lastHeard = std::chrono::steady_clock::now();
};

class AsioListener : public FetchListener, public std::enable_shared_from_this<AsioListener>
{
public:
    AsioListener(std::chrono::milliseconds timeout, FetchHandler handler, std::function<void(const Report &)> report)
        : m_acceptor(network())
        , m_retry(network())
        , m_timeout(timeout)
        , m_handler(std::move(handler))
        , m_report(std::move(report))
    {
    }

    void open(quint16 port)
    {
        if (m_cancelled)
            return;
        asio::error_code ec;
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
        // Close-on-exec from the start: a program started meanwhile would
        // otherwise keep the port open, holding connections nobody answers
        // long after the receiver stopped.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            ec = asio::error_code(errno, asio::system_category());
        else
            m_acceptor.assign(endpoint.protocol(), fd, ec);
        if (fd >= 0 && ec)
            ::close(fd);
        if (!ec)
            m_acceptor.non_blocking(true, ec);
        // Lets a new listener bind while connections of an old one linger
        // in TIME_WAIT; a port someone else listens on stays refused.
        if (!ec)
            m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            m_acceptor.bind(endpoint, ec);
        if (!ec)
            m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
        quint16 bound = 0;
        if (!ec)
            bound = m_acceptor.local_endpoint(ec).port();
        if (ec) {
            asio::error_code ignored;
            m_acceptor.close(ignored);
            m_report({false, 0, QString::fromStdString(ec.message())});
            return;
        }
        m_report({true, bound, {}});
        accept();
    }

    void cancel() override
    {
        asio::post(network(), [self = shared_from_this()] {
            self->m_cancelled = true;
            // Connections the system completed before the stop are owed an
            // answer as much as those already taken; closing the listener
            // would reset them.
            if (self->m_acceptor.is_open())
                self->takeWaiting();
            asio::error_code ignored;
            self->m_acceptor.close(ignored);
            self->m_retry.cancel();
        });
    }

private:
    void accept()
    {
        m_acceptor.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](const asio::error_code &ec) {
            self->readable(ec);
        });
    }

    void readable(const asio::error_code &ec)
    {
        if (m_cancelled || ec == asio::error::operation_aborted)
            return;
        if (ec) {
            fail(ec.value());
            return;
        }
        switch (takeWaiting(acceptsPerTurn)) {
        case Taken::all:
            accept();
            return;
        case Taken::some:
            // Answers, reads and closings get their turn before the next
            // batch: a flood of connections must not starve them.
            asio::post(network(), [self = shared_from_this()] {
                if (!self->m_cancelled)
                    self->readable({});
            });
            return;
        case Taken::full:
            // Out of descriptors or memory: the waiting connection stays
            // queued; try again once some connection may have closed.
            m_retry.expires_after(std::chrono::milliseconds(50));
            m_retry.async_wait([self = shared_from_this()](const asio::error_code &waited) {
                if (!waited && !self->m_cancelled)
                    self->accept();
            });
            return;
        case Taken::failed:
            return;
        }
    }

    enum class Taken { all, some, full, failed };
    static constexpr int acceptsPerTurn = 64;

    // Serves the connections waiting on the listener, up to most of them
    // (some when more wait). Taken with close-on-exec set at once, for the
    // same reason as the listener.
    Taken takeWaiting(int most = std::numeric_limits<int>::max())
    {
        for (int taken = 0;; ++taken) {
            if (taken == most)
                return Taken::some;
            const int fd = ::accept4(m_acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                serve(fd);
                continue;
            }
            const int code = errno;
            if (code == EAGAIN || code == EWOULDBLOCK)
                return Taken::all;
            if (code == ECONNABORTED || code == EINTR || code == EPROTO || code == EPERM)
                continue;
            if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM)
                return Taken::full;
            if (!m_cancelled)
                fail(code);
            return Taken::failed;
        }
    }

    void serve(int fd)
    {
        asio::ip::tcp::socket socket(network());
        asio::error_code ec;
        socket.assign(asio::ip::tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            return;
        }
        auto client = std::make_shared<FetchHTTPClient>(std::move(socket), m_handler);
        m_clients.push_back(client);
        client->start(m_timeout);
        makeRoom();
    }

    void fail(int code)
    {
        asio::error_code ignored;
        m_acceptor.close(ignored);
        m_report({false, 0, QString::fromStdString(asio::error_code(code, asio::system_category()).message())});
    }

    // Keeps the open connections within the bound. What has arrived is
    // read first, so that no request already sent in full is taken for an
    // idle connection (the listener takes a batch of connections before any
    // is read). Then the first to close are those already answered, which
    // only wait for their peer to close; then those that have sent nothing
    // for longest. A connection whose request is being answered is never
    // closed.
    void makeRoom()
    {
        const auto gone = [](const std::weak_ptr<FetchHTTPClient> &c) {
            const auto client = c.lock();
            return !client || !client->open();
        };
        m_clients.remove_if(gone);
        if (m_clients.size() <= maxConnections)
            return;
        std::vector<std::shared_ptr<FetchHTTPClient>> answered;
        std::vector<std::shared_ptr<FetchHTTPClient>> waiting;
        std::vector<pollfd> arrived;
        for (const auto &weak : m_clients) {
            const auto client = weak.lock();
            if (client && client->draining()) {
                answered.push_back(client);
            } else if (client && client->waiting()) {
                waiting.push_back(client);
                arrived.push_back({client->descriptor(), POLLIN, 0});
            }
        }
        // One look at them all: most have nothing to read.
        if (::poll(arrived.data(), nfds_t(arrived.size()), 0) > 0) {
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                if (arrived[i].revents != 0)
                    waiting[i]->takeArrived();
            }
        }
        std::erase_if(waiting, [](const auto &client) { return !client->waiting() || !client->open(); });
        // Oldest first where they tie, as the list is.
        std::stable_sort(waiting.begin(), waiting.end(),
                         [](const auto &a, const auto &b) { return a->lastHeard() < b->lastHeard(); });
        std::size_t open = m_clients.size();
        for (const auto *group : {&answered, &waiting}) {
            for (const auto &client : *group) {
                if (open <= maxConnections)
                    break;
                client->drop();
                --open;
            }
        }
        m_clients.remove_if(gone);
    }

    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_retry;
    // Every connection accepted and not yet closed, oldest first.
    std::list<std::weak_ptr<FetchHTTPClient>> m_clients;
    std::chrono::milliseconds m_timeout;
    FetchHandler m_handler;
    std::function<void(const Report &)> m_report;
    bool m_cancelled = false;
};

} // namespace

void FetchListener::stopNetwork()
{
    Network &n = networkThread();
    const std::lock_guard lock(n.mutex);
    n.stopped = true;
    n.context.stop();
    if (n.thread && n.thread->joinable() && n.thread->get_id() != std::this_thread::get_id())
        n.thread->join();
}

std::shared_ptr<FetchListener> FetchListener::start(quint16 port, std::chrono::milliseconds timeout,
                                                    FetchHandler handler, std::function<void(const Report &)> report)
{
    QString why;
    if (!networkRuns(&why)) {
        report({false, 0, why, Report::Failure::start});
        return std::make_shared<AsioListener>(timeout, std::move(handler), [](const Report &) {});
    }
    auto listener = std::make_shared<AsioListener>(timeout, std::move(handler), std::move(report));
    asio::post(network(), [listener, port] { listener->open(port); });
    return listener;
}

} // namespace kesu
