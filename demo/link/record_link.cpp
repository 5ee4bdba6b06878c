/*
 * Carries fixed-size records between a host and its receivers over TCP, with a server that sends
 * to many sessions and a client that holds one connection. Each side runs its sockets, queues and
 * session state on one io thread; Send posts to that thread, so callers need no lock for them.
 * Bytes read go through a stream that cuts them into records, which are handed to the callbacks.
 * Destruction drains what was queued, for a limited time, and then joins the thread.
 */
#include "demo/link/record_link.h"

#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "demo/link/record_link_sessions.h"
#include "demo/view/record_text.h"

namespace vsn::demo {

std::optional<Endpoint> ParseEndpoint(const std::string& text, const char* defaultAddress, std::string& error) {
    std::string address;
    std::string port = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos) {
            error = "'" + text + "' is not [ADDRESS]:PORT";
            return std::nullopt;
        }
        // For "[::1]:7000" `close` is 4: three characters from 1 give "::1", and the port starts
        // at 6, past the two characters found.
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (address.empty()) {
        if (defaultAddress == nullptr) {
            error = "'" + text + "' names no address: ADDRESS:PORT";
            return std::nullopt;
        }
        address = defaultAddress;
    }
    boost::system::error_code invalid;
    link::net::ip::make_address(address, invalid);
    if (invalid) {
        error = "'" + address + "' is not a numeric IP address";
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so the check of `end` is what
    // refuses "80x". A number too large for `unsigned` comes back as a failure, and one such as
    // 70000 is caught by the last test.
    if (port.empty() || failure != std::errc{} || end != port.data() + port.size() || value > 65535) {
        error = "'" + port + "' is not a port from 0 to 65535";
        return std::nullopt;
    }
    return Endpoint{address, static_cast<std::uint16_t>(value)};
}

// An IPv6 address is put in brackets so that its own colons stay apart from the port's;
// ParseEndpoint reads the result back.
std::string EndpointText(const Endpoint& endpoint) {
    const bool v6 = endpoint.address.find(':') != std::string::npos;
    return (v6 ? "[" + endpoint.address + "]" : endpoint.address) + ":" + std::to_string(endpoint.port);
}

namespace link {

// Feeds received bytes to the stream, which keeps an unfinished record for the next call, and
// passes each request to the hub. False means the peer sent something that is not a request, with
// `refusal` saying what; requests that came before it in the same bytes have already been passed
// on.
bool TakeRequests(VsnRecvStream& stream, const void* bytes, std::size_t size, Hub& hub, std::string& refusal) {
    // The stream takes a plain function and a context pointer, so the lambda can capture nothing
    // and reaches both references through this struct.
    struct Taking {
        Hub& hub;
        std::string& refusal;
    } taking{hub, refusal};
    refusal.clear();
    VsnRecvStreamFeed(
        &stream, bytes, size,
        [](void* context, const unsigned char record[36]) {
            auto& taking = *static_cast<Taking*>(context);
            // Returning does not stop the feed: it goes on calling for the rest of the bytes, and
            // a non-empty refusal makes those calls do nothing.
            if (!taking.refusal.empty()) return;  // the receiver is being dropped
            VsnRecvEvent decoded;
            // Wrong direction is the good answer here: the decoder expects records sent to a
            // receiver, and a request travels the other way. A record that decodes properly is
            // therefore the one to refuse.
            if (VsnRecvDecode(record, VSN_RECV_RECORD_BYTES, &decoded) != VSN_RECV_WRONG_DIRECTION) {
                const char* name = TypeName(decoded.type);
                taking.refusal = "sent a record of type " + std::to_string(decoded.type) +
                                 (name != nullptr ? std::string(" (") + name + ")" : std::string()) +
                                 ", which is not a request";
                return;
            }
            WireRecord request;
            std::copy(record, record + request.size(), request.begin());
            taking.hub.Request(request);
        },
        &taking);
    return refusal.empty();
}

std::string EndReason(const boost::system::error_code& error) {
    if (error == net::error::eof) return "it closed the connection";
    return error.message();
}

std::string PeerText(const tcp::socket& socket) {
    boost::system::error_code error;
    // This fails when the peer has already gone, and the connection is then still noted, without
    // its address.
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return "an unknown address";
    return EndpointText({peer.address().to_string(), peer.port()});
}

namespace {

// A receiver over TCP: records out as they come, requests in as a byte stream.
class TcpSession final : public Session, public std::enable_shared_from_this<TcpSession> {
public:
    TcpSession(tcp::socket socket, Hub& hub) : socket_(std::move(socket)), hub_(hub), number_(hub.NextNumber()) {
        VsnRecvStreamInit(&stream_);
    }

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // session. It joins the hub before the first read, so that an early end finds it in the hub's
    // list.
    void Start() {
        boost::system::error_code ignored;
        socket_.set_option(tcp::no_delay(true), ignored);  // each record as it comes, not batched by the kernel
        hub_.Note("receiver " + std::to_string(number_) + " connected from " + PeerText(socket_));
        hub_.Joined(shared_from_this());
        Read();
    }

    // Runs on the io thread. The limit counts the records waiting in queue_, not those already
    // moved to output_, and a receiver that reaches it is dropped, so a slow reader cannot make
    // the queue grow without end.
    void Deliver(const WireRecord& record) override {
        if (ended_) return;
        if (queue_.size() >= kMostQueued) {
            return End("too slow: " + std::to_string(queue_.size()) + " records waiting for it");
        }
        queue_.push_back(record);
        if (!writing_) Write();
    }

    // With a write under way the closing is left to its handler, which first sends what has queued
    // up since. In the other cases `done` runs before this returns, even for a session that had
    // already ended.
    void Finish(std::function<void()> done) override {
        finished_ = std::move(done);
        if (ended_ || !writing_) Close();
    }

private:
    void Read() {
        // The handler holds a shared_ptr, so the session lives until the read completes even if
        // the hub has let go of it.
        socket_.async_read_some(net::buffer(input_),
                                [self = shared_from_this()](boost::system::error_code error, std::size_t size) {
                                    if (self->ended_) return;
                                    if (error == net::error::eof) return self->End("it closed the connection", "left");
                                    if (error) return self->End(EndReason(error));
                                    std::string refusal;
                                    if (!TakeRequests(self->stream_, self->input_.data(), size, self->hub_, refusal)) {
                                        return self->End(refusal);
                                    }
                                    // The next read starts only after these bytes are used, so
                                    // input_ is never filled while it is being parsed.
                                    self->Read();
                                });
    }

    // Everything queued goes in one write.
    void Write() {
        // output_ must stay as it is until the write completes. writing_ sees to that: records
        // that come meanwhile collect in queue_ and go out together in the next write.
        output_.clear();
        for (const WireRecord& record : queue_) output_.insert(output_.end(), record.begin(), record.end());
        queue_.clear();
        writing_ = true;
        net::async_write(socket_, net::buffer(output_),
                         [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                             self->writing_ = false;
                             if (self->ended_) return self->Close();
                             if (error) return self->End(EndReason(error));
                             // The queue is looked at before finished_, so a session asked to
                             // finish empties it before closing.
                             if (!self->queue_.empty()) return self->Write();
                             if (self->finished_) self->Close();
                         });
    }

    // "receiver 2 left: ...", "receiver 2 dropped: ...".
    void End(const std::string& reason, const char* how = "dropped") {
        // The first reason wins: closing the socket makes pending operations fail, and their
        // handlers must not report a second end.
        if (ended_) return;
        hub_.Note("receiver " + std::to_string(number_) + " " + how + ": " + reason);
        Close();
        // Last, because the hub drops its reference here; the caller's own shared_ptr keeps the
        // object alive until the call returns.
        hub_.Left(this);
    }

    // What was written reaches the receiver before the end of the stream.
    void Close() {
        // Set before the socket is closed, so handlers that complete afterwards see the end and
        // stop.
        ended_ = true;
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        // May be reached more than once: the exchange empties finished_ before calling it, so the
        // function runs a single time.
        if (finished_) std::exchange(finished_, nullptr)();
    }

    tcp::socket socket_;
    Hub& hub_;
    const unsigned number_;
    VsnRecvStream stream_;
    std::array<std::uint8_t, 1024> input_{};
    std::deque<WireRecord> queue_;
    std::vector<std::uint8_t> output_;
    bool writing_ = false;
    bool ended_ = false;
    std::function<void()> finished_;  // set by Finish
};

// The io_context and the thread that runs it.
class IoThread {
public:
    IoThread() = default;
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;
    ~IoThread() { Join(); }

    void Run() {
        thread_ = std::thread([this] { io_.run(); });
    }
    // Runs `drain` on the io thread, which finishes what it has to write and calls the function
    // it is given; then, or after kDrainTime at the latest, the thread drops what is still under
    // way (a connection half set up, a peer that reads nothing) and is joined.
    template <typename Drain>
    void Finish(Drain drain) {
        // The thread was never started, as after a failed Listen or connect: nothing would run a
        // posted drain.
        if (!thread_.joinable()) return;
        // Posted, so that the timer and the drain touch the sockets on the io thread, behind the
        // sends posted earlier.
        net::post(io_, [this, drain = std::move(drain)]() mutable {
            timer_.expires_after(kDrainTime);
            timer_.async_wait([this](boost::system::error_code error) {
                // Whichever comes first stops the context, the timer or the drain. An error here
                // means that the wait was cancelled, not that the time ran out.
                if (!error) io_.stop();
            });
            drain([this] { io_.stop(); });
        });
        Join();
    }
    net::io_context& io() { return io_; }

private:
    static constexpr std::chrono::seconds kDrainTime{5};

    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    net::io_context io_;
    // Keeps run() from returning while no operation is pending, which is why Finish has to call
    // stop().
    net::executor_work_guard<net::io_context::executor_type> work_ = net::make_work_guard(io_);
    net::steady_timer timer_{io_};
    std::thread thread_;
};

// This make_address throws on text that is not a numeric address, so the endpoint should be one
// that ParseEndpoint accepts.
tcp::endpoint ToAsio(const Endpoint& endpoint) { return {net::ip::make_address(endpoint.address), endpoint.port}; }

// A step runs only if those before it succeeded, so the message carries the first failure.
bool Listen(tcp::acceptor& acceptor, const Endpoint& endpoint, std::string& error) {
    boost::system::error_code failure;
    const tcp::endpoint where = ToAsio(endpoint);
    acceptor.open(where.protocol(), failure);
    if (!failure) acceptor.set_option(tcp::acceptor::reuse_address(true), failure);
    if (!failure) acceptor.bind(where, failure);
    if (!failure) acceptor.listen(net::socket_base::max_listen_connections, failure);
    if (failure) error = "cannot listen on " + EndpointText(endpoint) + ": " + failure.message();
    return !failure;
}

// Asked once the socket is bound: for port 0 it gives the port the system chose.
Endpoint LocalEndpoint(const tcp::acceptor& acceptor) {
    boost::system::error_code ignored;
    const tcp::endpoint local = acceptor.local_endpoint(ignored);
    return {local.address().to_string(), local.port()};
}

// Accepts receivers and fans records out to them, and is the hub its sessions report back to. The
// sessions' map belongs to the io thread; other threads see only count_, a copy of its size under
// a mutex.
class Server final : public RecordServer, public Hub {
public:
    explicit Server(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}
    // Every receiver gets what was sent to it before.
    ~Server() override {
        thread_.Finish([this](std::function<void()> drained) {
            // Closing an acceptor ends its pending accept with operation_aborted, on which Accept
            // does not start another.
            tcp_.close();
            http_.close();
            // Taken out of the member first: a session that ends meanwhile calls Left, which would
            // otherwise erase from the map this loop walks.
            auto sessions = std::exchange(sessions_, {});
            // Set to the full number before a session is asked to finish, because some answer at
            // once. With two sessions it goes 2, 1, 0, and only the last answer reports the drain
            // as done.
            auto left = std::make_shared<std::size_t>(sessions.size());
            if (*left == 0) return drained();
            for (auto& [key, session] : sessions) {
                session->Finish([left, drained] {
                    if (--*left == 0) drained();
                });
            }
        });
    }

    // The thread starts last, so the endpoints are in place and the first accept is set up before
    // a handler can run. A false return leaves the thread unstarted, and the destructor then has
    // nothing to drain.
    bool Start(const Endpoint& tcp, const std::optional<Endpoint>& http, std::string& error) {
        if (!Listen(tcp_, tcp, error)) return false;
        if (http && !Listen(http_, *http, error)) return false;
        tcpEndpoint_ = LocalEndpoint(tcp_);
        if (http) {
            httpEndpoint_ = LocalEndpoint(http_);
            ServeWeb(http_, *this);
        }
        Accept();
        thread_.Run();
        return true;
    }

    void Send(const WireRecord& record) override {
        // The record is copied into the handler, so the caller's may go at once. With one thread
        // running the context, records reach the sessions in the order they were posted.
        net::post(thread_.io(), [this, record] {
            // A session that ends while it takes the record leaves the map.
            std::vector<std::shared_ptr<Session>> now;
            now.reserve(sessions_.size());
            for (auto& [key, session] : sessions_) now.push_back(session);
            for (const auto& session : now) session->Deliver(record);
        });
    }

    Endpoint tcpEndpoint() const override { return tcpEndpoint_; }
    std::optional<Endpoint> httpEndpoint() const override { return httpEndpoint_; }
    std::size_t receivers() const override {
        std::lock_guard lock(countMutex_);
        return count_;
    }

private:
    void Accept() {
        tcp_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
            if (error == net::error::operation_aborted) return;
            // A failed accept makes no session but does not end the accepting, so one bad
            // connection leaves the server open to others.
            if (!error) std::make_shared<TcpSession>(std::move(socket), *this)->Start();
            Accept();
        });
    }

    void Note(const std::string& line) override { callbacks_.note(line); }
    void Request(const WireRecord& request) override { callbacks_.request(request); }
    void Joined(std::shared_ptr<Session> session) override {
        // Read before the move, which leaves `session` empty.
        Session* const key = session.get();
        sessions_.emplace(key, std::move(session));
        std::lock_guard lock(countMutex_);
        count_ = sessions_.size();
    }
    void Left(Session* session) override {
        sessions_.erase(session);
        std::lock_guard lock(countMutex_);
        count_ = sessions_.size();
    }
    unsigned NextNumber() override { return ++numbers_; }

    Callbacks callbacks_;
    // Declared before the acceptors, which are built on its io_context and must be destroyed
    // before it.
    IoThread thread_;
    tcp::acceptor tcp_{thread_.io()};
    tcp::acceptor http_{thread_.io()};
    Endpoint tcpEndpoint_;
    std::optional<Endpoint> httpEndpoint_;
    std::map<Session*, std::shared_ptr<Session>> sessions_;  // on the io thread only
    unsigned numbers_ = 0;
    mutable std::mutex countMutex_;
    std::size_t count_ = 0;
};

// The handlers hold a bare `this`, unlike those of TcpSession: the destructor joins the io thread
// while the members still exist, so no handler outlives them.
class Client final : public RecordClient {
public:
    explicit Client(Callbacks callbacks) : callbacks_(std::move(callbacks)) { VsnRecvStreamInit(&stream_); }
    // The requests sent before reach the host.
    ~Client() override {
        thread_.Finish([this](std::function<void()> drained) {
            finished_ = std::move(drained);
            // Requests posted before destruction are already queued or being written by now. If a
            // write is under way, its handler goes on until the queue is empty and then closes.
            if (ended_ || !writing_) Close();
        });
    }

    // Connects on the calling thread and blocks until that succeeds or fails. The first read is
    // set up before the thread runs, so its handler cannot race with this function.
    bool Connect(const Endpoint& host, std::string& error) {
        boost::system::error_code failure;
        socket_.connect(ToAsio(host), failure);
        if (failure) {
            error = "cannot connect to " + EndpointText(host) + ": " + failure.message();
            return false;
        }
        socket_.set_option(tcp::no_delay(true), failure);
        Read();
        thread_.Run();
        return true;
    }

    void Send(const WireRecord& request) override {
        net::post(thread_.io(), [this, request] {
            if (ended_) return;
            queue_.push_back(request);
            if (!writing_) Write();
        });
    }

private:
    void Read() {
        socket_.async_read_some(net::buffer(input_), [this](boost::system::error_code error, std::size_t size) {
            if (ended_) return;
            if (error) return End(EndReason(error));
            VsnRecvStreamFeed(
                &stream_, input_.data(), size,
                [](void* context, const unsigned char record[36]) {
                    WireRecord whole;
                    std::copy(record, record + whole.size(), whole.begin());
                    static_cast<Client*>(context)->callbacks_.record(whole);
                },
                this);
            Read();
        });
    }

    void Write() {
        writing_ = true;
        // The record is written straight from the queue and must stay at the front until the
        // handler removes it. Send may append meanwhile, since adding to the end of a deque does
        // not move its elements.
        net::async_write(socket_, net::buffer(queue_.front()), [this](boost::system::error_code error, std::size_t) {
            writing_ = false;
            queue_.pop_front();
            if (ended_) return Close();
            if (error) return End(EndReason(error));
            if (!queue_.empty()) return Write();
            if (finished_) Close();
        });
    }

    // Reports an end the client did not ask for, on the io thread and at most once. An orderly
    // finish goes directly to Close and calls no callback of the owner's.
    void End(const std::string& reason) {
        if (ended_) return;
        Close();
        callbacks_.closed(reason);
    }

    void Close() {
        ended_ = true;
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        if (finished_) std::exchange(finished_, nullptr)();
    }

    Callbacks callbacks_;
    IoThread thread_;
    tcp::socket socket_{thread_.io()};
    VsnRecvStream stream_;
    std::array<std::uint8_t, 4096> input_{};
    std::deque<WireRecord> queue_;
    bool writing_ = false;
    bool ended_ = false;
    std::function<void()> finished_;  // set on destruction
};

}  // namespace
}  // namespace link

std::unique_ptr<RecordServer> RecordServer::Start(const Endpoint& tcp, const std::optional<Endpoint>& http,
                                                  Callbacks callbacks, std::string& error) {
    auto server = std::make_unique<link::Server>(std::move(callbacks));
    // On failure the server is destroyed here, and the caller gets null with the reason in
    // `error`.
    if (!server->Start(tcp, http, error)) return nullptr;
    return server;
}

std::unique_ptr<RecordClient> RecordClient::Connect(const Endpoint& host, Callbacks callbacks, std::string& error) {
    auto client = std::make_unique<link::Client>(std::move(callbacks));
    if (!client->Connect(host, error)) return nullptr;
    return client;
}

}  // namespace vsn::demo
