// The insides of record_link.cpp and web_link.cpp: a receiver's session on the host's side, and
// what a session needs of its server. Everything here runs on the server's thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "demo/view/wire_format.h"
#include "vexa_sensor_receiver.h"

namespace vsn::demo::link {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Records waiting for one receiver; past this it is dropped as too slow (10 s of samples at 1 ms).
inline constexpr std::size_t kMostQueued = 10000;

class Session {
public:
    virtual ~Session() = default;
    // A record for this receiver; queued while earlier ones are still being written.
    virtual void Deliver(const WireRecord& record) = 0;
    // Writes what is queued, then closes the connection with no line (the server is stopping),
    // and calls `done`; at once when the session has already ended.
    virtual void Finish(std::function<void()> done) = 0;
};

class Hub {
public:
    // One line about a receiver.
    virtual void Note(const std::string& line) = 0;
    // A receiver's request, whole.
    virtual void Request(const WireRecord& request) = 0;
    // A session joins the receivers records go to, and leaves them.
    virtual void Joined(std::shared_ptr<Session> session) = 0;
    virtual void Left(Session* session) = 0;
    // The number of the next receiver, for its lines.
    virtual unsigned NextNumber() = 0;

protected:
    ~Hub() = default;
};

// The records a receiver sent in `bytes`, cut by `stream`, each handed to `hub` when it is a
// request; false, with `refusal` set, at the first that is not.
bool TakeRequests(VsnRecvStream& stream, const void* bytes, std::size_t size, Hub& hub, std::string& refusal);

// Why a connection ended, in a few words.
std::string EndReason(const boost::system::error_code& error);

// "127.0.0.1:5000" of a connected socket's far end.
std::string PeerText(const tcp::socket& socket);

// Serves the page, the receiver module and the WebSocket endpoint to every connection `acceptor`
// takes (web_link.cpp).
void ServeWeb(tcp::acceptor& acceptor, Hub& hub);

}  // namespace vsn::demo::link
