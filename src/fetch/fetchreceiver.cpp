#include "fetch/fetchreceiver.h"

#include <asio.hpp>

#include <array>
#include <cerrno>
#include <list>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kesu {

namespace {

struct Network
{
    asio::io_context context{1};
    std::thread thread;
};

// The one network thread. It runs until the program ends it: a connection
// accepted by a listener that is gone still gets its answer, and a respond
// callback held past the end of the service can always post to it (after
// the end, into a queue nobody runs).
Network &networkThread()
{
    static Network *network = [] {
        auto *n = new Network;
        n->thread = std::thread([n] {
            pthread_setname_np(pthread_self(), "Kesu.Fetch");
            auto work = asio::make_work_guard(n->context);
            for (;;) {
                try {
                    n->context.run();
                    return;
                } catch (...) {
                    // A handler that throws must not take the receiver down.
                }
            }
        });
        return n;
    }();
    return *network;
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
    }

    // Still waiting for (the rest of) its request: nothing is owed to it.
    bool waiting() const { return !m_reader.finished(); }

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
        const bool peerDone = ec == asio::error::eof;
        const auto outcome = m_reader.receive(QByteArrayView(m_chunk->data(), qsizetype(n)), peerDone, ec && !peerDone);
        switch (outcome.kind) {
        case FetchHTTP::Outcome::ignore:
            return;
        case FetchHTTP::Outcome::needMore:
            read();
            return;
        case FetchHTTP::Outcome::answer:
            respond(outcome.status, outcome.message);
            return;
        case FetchHTTP::Outcome::complete:
            m_chunk.reset();
            m_handler(outcome.request, responder());
            return;
        }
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
    qint64 m_drained = 0;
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
        switch (takeWaiting()) {
        case Taken::all:
            accept();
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

    enum class Taken { all, full, failed };

    // Serves every connection waiting on the listener. Taken with
    // close-on-exec set at once, for the same reason as the listener.
    Taken takeWaiting()
    {
        for (;;) {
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
        makeRoom();
        auto client = std::make_shared<FetchHTTPClient>(std::move(socket), m_handler);
        m_clients.push_back(client);
        client->start(m_timeout);
    }

    void fail(int code)
    {
        asio::error_code ignored;
        m_acceptor.close(ignored);
        m_report({false, 0, QString::fromStdString(asio::error_code(code, asio::system_category()).message())});
    }

    // Keeps the open connections below the bound, closing the oldest that
    // still wait for their request; connections being answered finish on
    // their own within moments.
    void makeRoom()
    {
        m_clients.remove_if([](const std::weak_ptr<FetchHTTPClient> &c) { return c.expired(); });
        for (auto it = m_clients.begin(); it != m_clients.end() && m_clients.size() >= maxConnections;) {
            const auto client = it->lock();
            if (client && !client->waiting()) {
                ++it;
                continue;
            }
            if (client)
                client->drop();
            it = m_clients.erase(it);
        }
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
    n.context.stop();
    if (n.thread.joinable() && n.thread.get_id() != std::this_thread::get_id())
        n.thread.join();
}

std::shared_ptr<FetchListener> FetchListener::start(quint16 port, std::chrono::milliseconds timeout,
                                                    FetchHandler handler, std::function<void(const Report &)> report)
{
    auto listener = std::make_shared<AsioListener>(timeout, std::move(handler), std::move(report));
    asio::post(network(), [listener, port] { listener->open(port); });
    return listener;
}

} // namespace kesu
