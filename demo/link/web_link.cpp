// The host's HTTP endpoint (Boost.Beast): the browser receiver's page, the receiver module it
// imports, and the WebSocket endpoint /records, where each record goes as one binary message
// and the page's requests come back the same way.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "demo/link/record_link_sessions.h"
#include "demo/link/web_assets.h"

namespace vsn::demo::link {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// A request is a line and a few headers; a browser's fit in far less.
constexpr std::size_t kMostRequestBytes = 16 * 1024;
// A receiver's message is a record or a few.
constexpr std::size_t kMostMessageBytes = 64 * 1024;
// A connection that sends no whole request in this long is closed.
constexpr std::chrono::seconds kRequestTime{30};

class WebSocketSession final : public Session, public std::enable_shared_from_this<WebSocketSession> {
public:
    WebSocketSession(tcp::socket socket, Hub& hub)
        : peer_(PeerText(socket)), socket_(std::move(socket)), hub_(hub), number_(hub.NextNumber()) {
        VsnRecvStreamInit(&stream_);
    }

    void Accept(http::request<http::empty_body> request) {
        socket_.binary(true);
        socket_.read_message_max(kMostMessageBytes);
        socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (error) return;  // not a receiver yet: nothing to say
            self->hub_.Note("browser receiver " + std::to_string(self->number_) + " connected from " + self->peer_);
            self->hub_.Joined(self);
            self->Read();
        });
    }

    void Deliver(const WireRecord& record) override {
        if (ended_) return;
        if (queue_.size() >= kMostQueued) {
            return End("too slow: " + std::to_string(queue_.size()) + " records waiting for it");
        }
        queue_.push_back(record);
        if (!writing_) Write();
    }

    void Finish(std::function<void()> done) override {
        finished_ = std::move(done);
        if (ended_) return Close();
        if (!writing_) CloseNormally();
    }

private:
    void Read() {
        socket_.async_read(input_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (self->ended_) return;
            if (error == websocket::error::closed) return self->End("it closed the connection", "left");
            if (error) return self->End(EndReason(error));
            std::string refusal;
            const auto message = self->input_.data();
            if (!TakeRequests(self->stream_, message.data(), message.size(), self->hub_, refusal)) {
                return self->End(refusal);
            }
            self->input_.consume(self->input_.size());
            self->Read();
        });
    }

    // One message per record; the deque keeps the one being written in place.
    void Write() {
        writing_ = true;
        socket_.async_write(net::buffer(queue_.front()),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                self->writing_ = false;
                                self->queue_.pop_front();
                                if (self->ended_) return self->Close();
                                if (error) return self->End(EndReason(error));
                                if (!self->queue_.empty()) return self->Write();
                                if (self->finished_) self->CloseNormally();
                            });
    }

    // "browser receiver 2 left: ...", "browser receiver 2 dropped: ...".
    void End(const std::string& reason, const char* how = "dropped") {
        if (ended_) return;
        hub_.Note("browser receiver " + std::to_string(number_) + " " + how + ": " + reason);
        Close();
        hub_.Left(this);
    }

    // The WebSocket's closing handshake, which tells the page the host has gone on purpose.
    void CloseNormally() {
        ended_ = true;
        socket_.async_close(websocket::close_code::going_away,
                            [self = shared_from_this()](beast::error_code) { self->Close(); });
    }

    void Close() {
        ended_ = true;
        beast::error_code ignored;
        beast::get_lowest_layer(socket_).close(ignored);
        if (finished_) std::exchange(finished_, nullptr)();
    }

    const std::string peer_;
    websocket::stream<tcp::socket> socket_;
    Hub& hub_;
    const unsigned number_;
    VsnRecvStream stream_;
    beast::flat_buffer input_;
    std::deque<WireRecord> queue_;
    bool writing_ = false;
    bool ended_ = false;
    std::function<void()> finished_;  // set by Finish
};

// One request: the page or the module, or the upgrade to a WebSocket. The connection then closes
// (or becomes the WebSocket's).
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, Hub& hub) : stream_(std::move(socket)), hub_(hub) {
        parser_.header_limit(kMostRequestBytes);
        parser_.body_limit(0);
    }

    void Start() {
        stream_.expires_after(kRequestTime);
        http::async_read(stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->Answer();
        });
    }

private:
    void Answer() {
        http::request<http::empty_body> request = parser_.release();
        const std::string_view refusal = Refusal(request);
        if (refusal.empty() && websocket::is_upgrade(request) && request.target() == "/records") {
            stream_.expires_never();
            std::make_shared<WebSocketSession>(stream_.release_socket(), hub_)->Accept(std::move(request));
            return;
        }
        const WebAsset* asset = request.method() == http::verb::get || request.method() == http::verb::head
                                    ? FindWebAsset(request.target())
                                    : nullptr;
        response_.version(request.version());
        response_.keep_alive(false);
        response_.set(http::field::server, "vexa-sensor-demo");
        response_.set(http::field::cache_control, "no-store");
        if (!refusal.empty()) {
            hub_.Note("a browser's request refused: " + std::string(refusal));
            response_.result(http::status::forbidden);
            response_.set(http::field::content_type, "text/plain; charset=utf-8");
            response_.body() = std::string(refusal) + "\n";
        } else if (asset == nullptr) {
            response_.result(http::status::not_found);
            response_.set(http::field::content_type, "text/plain; charset=utf-8");
            response_.body() = "not found\n";
        } else {
            response_.result(http::status::ok);
            response_.set(http::field::content_type, asset->contentType);
            if (request.method() == http::verb::get) response_.body() = asset->content;
        }
        response_.prepare_payload();
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    // Only the page this endpoint serves may reach the sensor: a request must name the host by
    // its address or as localhost (a page of another site that a name was made to point here,
    // DNS rebinding, names it otherwise), and a WebSocket must come from a page of this same
    // origin (another site's page in the user's browser sends its own). Empty when it may.
    std::string_view Refusal(const http::request<http::empty_body>& request) const {
        const std::string_view host = request[http::field::host];
        const auto colon = host.rfind(':');
        const std::string_view name = host.substr(0, colon);
        boost::system::error_code numeric;
        if (name != "localhost") {
            const bool v6 = name.size() > 1 && name.front() == '[' && name.back() == ']';
            net::ip::make_address(v6 ? name.substr(1, name.size() - 2) : name, numeric);
        }
        if (host.empty() || colon == std::string_view::npos || numeric) return "the Host is not this host's address";
        const std::string_view origin = request[http::field::origin];
        if (websocket::is_upgrade(request) && origin != std::string("http://").append(host)) {
            return "the WebSocket does not come from this host's page";
        }
        return {};
    }

    beast::tcp_stream stream_;
    Hub& hub_;
    beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> parser_;
    http::response<http::string_body> response_;
};

void AcceptWeb(tcp::acceptor& acceptor, Hub& hub) {
    acceptor.async_accept([&acceptor, &hub](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (!error) std::make_shared<HttpSession>(std::move(socket), hub)->Start();
        AcceptWeb(acceptor, hub);
    });
}

}  // namespace

void ServeWeb(tcp::acceptor& acceptor, Hub& hub) { AcceptWeb(acceptor, hub); }

}  // namespace vsn::demo::link
