// The demo's transport across processes, on loopback: records from the host reach each receiver
// whole and in order, requests come back, and a receiver that sends garbage or goes away is
// dropped with a line while the host goes on serving the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/link/record_link.h"
#include "demo/view/record_text.h"
#include "support/deadline.h"

namespace vsn::demo {
namespace {

using namespace std::chrono_literals;

// What arrives on a transport's thread, waited for on the test's.
class Arrivals {
public:
    // Copies the record under the lock, then wakes the waiting test, whose predicate counts again.
    // The copy keeps a record usable after the callback has returned.
    void Record(const WireRecord& record) {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        changed_.notify_all();
    }
    // Shares one condition variable with Record, so a line also wakes a test that waits for
    // records; that is harmless, since the predicate looks at its own list and goes back to sleep.
    void Line(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    // Waits until `count` records have come; false past the limit against a hang.
    bool WaitForRecords(std::size_t count) {
        // A unique_lock, because wait_for has to release the mutex while it sleeps. Records that
        // came before the call count too, and more than `count` also satisfies it, so callers that
        // need an exact number must check the size themselves.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, vsn::testing::kArrivalLimit, [&] { return records_.size() >= count; });
    }
    // Waits for a line that contains `text`.
    bool WaitForLine(const std::string& text) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, vsn::testing::kArrivalLimit, [&] {
            // Searches the lines from the start, and nothing removes them, so a line that came
            // before the call is found at once. Waiting twice for the same text therefore doesn't
            // wait for a second line.
            for (const std::string& line : lines_) {
                if (line.find(text) != std::string::npos) return true;
            }
            return false;
        });
    }
    // Returns a copy made under the lock, so the test can index and sort it while the transport's
    // thread goes on appending.
    std::vector<WireRecord> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<WireRecord> records_;
    std::vector<std::string> lines_;
};

// The braces zero the fields not set here, so two samples of the same value compare equal byte for
// byte and the value alone tells samples apart.
WireRecord Sample(std::int64_t value) {
    SensorMsg msg{};
    msg.handle = 1;
    msg.type = AccelerometerEvent;
    msg.values[0] = value;
    return WireBytes(msg);
}

// The order of members matters: `server` is declared last and so destroyed first, while the
// `requests` its callbacks write to still exists. The callbacks hold `this`, so a Host must stay
// where it was built.
struct Host {
    Arrivals requests;  // requests as records, lines as lines
    std::unique_ptr<RecordServer> server;

    Host() {
        std::string error;
        // Port 0 lets the system pick a free port, so tests don't collide over a fixed one;
        // receivers learn the real port from tcpEndpoint().
        server = RecordServer::Start({kLoopback, 0}, std::nullopt,
                                     {[this](const WireRecord& request) { requests.Record(request); },
                                      [this](const std::string& line) { requests.Line(line); }},
                                     error);
        // An ASSERT can't be used in a constructor, as it returns from the function. The tests
        // assert the pointer again before they use it.
        EXPECT_NE(server, nullptr) << error;
    }
};

// As in Host, the client is declared after the arrivals its callbacks fill, and is destroyed
// before them. The reason for closing is kept as a line that starts with "closed: ", so
// WaitForLine can wait for the end of a connection.
struct Receiver {
    Arrivals arrivals;
    std::unique_ptr<RecordClient> client;

    explicit Receiver(const Endpoint& host) {
        std::string error;
        client = RecordClient::Connect(host,
                                       {[this](const WireRecord& record) { arrivals.Record(record); },
                                        [this](const std::string& reason) { arrivals.Line("closed: " + reason); }},
                                       error);
        EXPECT_NE(client, nullptr) << error;
    }
};

// Records sent before a receiver has joined go nowhere: wait until the host has it.
void WaitForReceivers(const RecordServer& server, std::size_t count) {
    // Polls against a deadline on the steady clock, which a change of the system time doesn't
    // move. The test is for a different count, not a smaller one, so the same helper waits for
    // receivers to leave, down to 0.
    const auto limit = std::chrono::steady_clock::now() + vsn::testing::kArrivalLimit;
    while (server.receivers() != count && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(server.receivers(), count);
}

TEST(RecordLink, RecordsReachEveryReceiverWholeAndInOrderAndRequestsComeBack) {
    Host host;
    ASSERT_NE(host.server, nullptr);
    Receiver first(host.server->tcpEndpoint());
    Receiver second(host.server->tcpEndpoint());
    WaitForReceivers(*host.server, 2);
    // The values run from 0 down to -1999 and differ from one another, so a lost, repeated or
    // swapped record shows at the first index where it happens.
    for (std::int64_t value = 0; value < 2000; ++value) host.server->Send(Sample(-value));
    for (Receiver* receiver : {&first, &second}) {
        // This must hold before the loop below indexes 2000 records.
        ASSERT_TRUE(receiver->arrivals.WaitForRecords(2000));
        const std::vector<WireRecord> records = receiver->arrivals.records();
        for (std::int64_t value = 0; value < 2000; ++value) {
            ASSERT_EQ(records[static_cast<std::size_t>(value)], Sample(-value)) << value;
        }
    }

    first.client->Send(PeriodRequest(1, 16));
    second.client->Send(EnableRequest(1));
    ASSERT_TRUE(host.requests.WaitForRecords(2));
    std::vector<WireRecord> requests = host.requests.records();
    // The two requests travel on separate connections, so either may arrive first. Sorting both
    // lists compares what came without regard to order.
    std::sort(requests.begin(), requests.end());
    std::vector<WireRecord> expected = {PeriodRequest(1, 16), EnableRequest(1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(requests, expected);
    // The text stops at the colon because the receiver's own port differs from run to run.
    EXPECT_TRUE(host.requests.WaitForLine("receiver 1 connected from 127.0.0.1:"));
    EXPECT_TRUE(host.requests.WaitForLine("receiver 2 connected from 127.0.0.1:"));
}

TEST(RecordLink, AReceiverThatSendsGarbageOrGoesAwayIsDroppedAndTheHostServesTheNext) {
    Host host;
    ASSERT_NE(host.server, nullptr);
    {
        Receiver rude(host.server->tcpEndpoint());
        WaitForReceivers(*host.server, 1);
        rude.client->Send(Sample(5));  // a sample goes to receivers, not from them
        EXPECT_TRUE(host.requests.WaitForLine(
            "receiver 1 dropped: sent a record of type 1 (AccelerometerEvent), which is not a request"));
        // The same drop seen from the other end: the client's close callback must report it too.
        EXPECT_TRUE(rude.arrivals.WaitForLine("closed: "));
    }
    {
        Receiver leaving(host.server->tcpEndpoint());
        // Waits for the host to count the receiver before the scope ends and destroys it, so the
        // host sees a receiver leave that had really joined.
        WaitForReceivers(*host.server, 1);
    }  // gone without a word
    EXPECT_TRUE(host.requests.WaitForLine("receiver 2 left: it closed the connection"));
    // The count must be back to 0 before the next Send, or the sample might still be addressed to
    // the receiver that left.
    WaitForReceivers(*host.server, 0);
    host.server->Send(Sample(1));  // to no one

    Receiver next(host.server->tcpEndpoint());
    WaitForReceivers(*host.server, 1);
    host.server->Send(Sample(7));
    ASSERT_TRUE(next.arrivals.WaitForRecords(1));
    // Being first, this record also shows that Sample(1), sent while no one was connected, was not
    // kept for a later receiver.
    EXPECT_EQ(next.arrivals.records().front(), Sample(7));
    next.client->Send(DisableRequest(1));
    ASSERT_TRUE(host.requests.WaitForRecords(1));
    // The first request recorded is this one, so the sample that got receiver 1 dropped was not
    // passed on as a request.
    EXPECT_EQ(host.requests.records().front(), DisableRequest(1));
}

TEST(RecordLink, TheHostGoingAwayEndsTheReceiversConnection) {
    // Held by pointer so that the host can be destroyed while the receiver still lives.
    auto host = std::make_unique<Host>();
    ASSERT_NE(host->server, nullptr);
    Receiver receiver(host->server->tcpEndpoint());
    WaitForReceivers(*host->server, 1);
    host.reset();
    EXPECT_TRUE(receiver.arrivals.WaitForLine("closed: "));
}

TEST(RecordLink, ConnectingWhereNoHostListensFailsWithALine) {
    Endpoint nowhere;
    {
        Host host;  // a port that was free a moment ago
        ASSERT_NE(host.server, nullptr);
        // Copied out while the server runs; after the scope ends, the port has no listener.
        nowhere = host.server->tcpEndpoint();
    }
    std::string error;
    EXPECT_EQ(RecordClient::Connect(nowhere, {[](const WireRecord&) {}, [](const std::string&) {}}, error), nullptr);
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(error.rfind("cannot connect to " + EndpointText(nowhere) + ": ", 0), 0u) << error;
}

TEST(Endpoints, ParseAddressesAndPortsAndRefuseTheRest) {
    // A null defaultAddress makes the address compulsory: "5000" parses with a default and is
    // refused without one. In "host:-1" both halves are bad and the error names the address, so
    // that is the complaint that wins.
    const struct {
        const char* text;
        const char* defaultAddress;
        const char* parsed;  // EndpointText of the result, or the error
    } rows[] = {
        {"5000", kLoopback, "127.0.0.1:5000"},
        {"0", kLoopback, "127.0.0.1:0"},
        {"0.0.0.0:65535", kLoopback, "0.0.0.0:65535"},
        {"[::1]:80", kLoopback, "[::1]:80"},
        {"10.1.2.3:7", nullptr, "10.1.2.3:7"},
        {"5000", nullptr, "'5000' names no address: ADDRESS:PORT"},
        {"65536", kLoopback, "'65536' is not a port from 0 to 65535"},
        {"host:-1", kLoopback, "'host' is not a numeric IP address"},
        {"127.0.0.1:", kLoopback, "'' is not a port from 0 to 65535"},
        {"127.0.0.1:12x", kLoopback, "'12x' is not a port from 0 to 65535"},
        {"[::1]80", kLoopback, "'[::1]80' is not [ADDRESS]:PORT"},
        {"localhost:80", kLoopback, "'localhost' is not a numeric IP address"},
    };
    for (const auto& row : rows) {
        std::string error;
        const std::optional<Endpoint> endpoint = ParseEndpoint(row.text, row.defaultAddress, error);
        EXPECT_EQ(endpoint ? EndpointText(*endpoint) : error, row.parsed) << row.text;
    }
}

}  // namespace
}  // namespace vsn::demo
