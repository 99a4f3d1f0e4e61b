#pragma once

#include "fetch/fetchhttp.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace kesu {

// The loopback listener of Fetch. Everything of the receiver (the listener,
// each connection, its time-out) runs on one network thread that lives for
// the whole process, so a connection can still be answered after the
// listener or the service that accepted it are gone. Each accepted
// connection reads one request (FetchHTTP::Reader) and hands it to the
// handler on the network thread; the handler answers later, from any
// thread, through the respond callback.
class FetchListener
{
public:
    struct Report
    {
        bool ready = false; // else failed
        quint16 port = 0;   // the bound port when ready
        QString description;
        // What failed, when it did: listening, or starting the network thread.
        enum class Failure { listen, start } failure = Failure::listen;
    };

    // Open connections a listener keeps at most. Past it, the oldest one
    // still waiting for its request is closed for the new one, so idle
    // connections can neither use up the process's files nor keep a
    // delivery from being answered.
    static constexpr std::size_t maxConnections = 256;

    // Binds 127.0.0.1:port (0: any free port) and starts accepting. Reports
    // arrive on the network thread: ready once listening, failed on any
    // bind or listen error, or when accepting fails for good. When the
    // network thread cannot start, the one report (failed to start) comes
    // at once, on the calling thread.
    static std::shared_ptr<FetchListener> start(quint16 port, std::chrono::milliseconds timeout, FetchHandler handler,
                                                std::function<void(const Report &)> report);

    // Ends the network thread once the handler running now returns: no
    // connection is served and no handler runs after it. For the end of the
    // program, before the services and the application go; nothing here
    // works again afterwards.
    static void stopNetwork();

    virtual ~FetchListener() = default;
    // Stops accepting; connections already accepted go on. Any thread.
    virtual void cancel() = 0;
};

} // namespace kesu
