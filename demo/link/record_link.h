// The demo's transport across processes: the host's side (RecordServer: receivers over TCP and,
// with an HTTP endpoint, browsers over a WebSocket) and the receiver's (RecordClient). Records
// go as they are, 36 bytes each, with no framing of their own: over TCP one after another, over
// the WebSocket one binary message each. Both run their sockets on a thread of their own (Boost.Asio).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "demo/view/wire_format.h"

namespace vsn::demo {

struct Endpoint {
    std::string address;  // numeric, IPv4 or IPv6
    std::uint16_t port = 0;
};

// The loopback address, where the demo listens unless told otherwise.
inline constexpr const char* kLoopback = "127.0.0.1";

// "[ADDR:]PORT", or "[IPv6]:PORT". Without an address, `defaultAddress`, or an error when it is
// null. The address must be numeric; the port from 0 to 65535 (0 for any free port, to listen).
std::optional<Endpoint> ParseEndpoint(const std::string& text, const char* defaultAddress, std::string& error);

// "127.0.0.1:5000", "[::1]:5000".
std::string EndpointText(const Endpoint& endpoint);

class RecordServer {
public:
    struct Callbacks {
        // A receiver's request, on the server's thread.
        std::function<void(const WireRecord&)> request;
        // One line for a receiver that came or went, or that was dropped; on the server's thread.
        std::function<void(const std::string&)> note;
    };

    // Listens on `tcp` and, when given, on `http` (the page, the receiver module and the
    // WebSocket endpoint /records); null with `error` set when it cannot.
    static std::unique_ptr<RecordServer> Start(const Endpoint& tcp, const std::optional<Endpoint>& http,
                                               Callbacks callbacks, std::string& error);
    virtual ~RecordServer() = default;

    // To every receiver connected now; from any thread, without waiting for the network. A
    // receiver that falls far behind is dropped.
    virtual void Send(const WireRecord& record) = 0;
    // Where it listens (the port chosen when 0 was asked).
    virtual Endpoint tcpEndpoint() const = 0;
    virtual std::optional<Endpoint> httpEndpoint() const = 0;
    // The receivers connected now.
    virtual std::size_t receivers() const = 0;
};

class RecordClient {
public:
    struct Callbacks {
        // Each record from the host, whole, in order, on the client's thread.
        std::function<void(const WireRecord&)> record;
        // The connection ended (the host closed it, or it failed): the reason, once.
        std::function<void(const std::string&)> closed;
    };

    // Connects to a host's RecordServer; null with `error` set when it cannot.
    static std::unique_ptr<RecordClient> Connect(const Endpoint& host, Callbacks callbacks, std::string& error);
    virtual ~RecordClient() = default;

    // A request to the host; from any thread.
    virtual void Send(const WireRecord& request) = 0;
};

}  // namespace vsn::demo
