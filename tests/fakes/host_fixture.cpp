/*
 * Brackets each test with COM, the journal and a fake service, so that none of their state passes
 * to the next test. The order matters: host state is reset while the fakes still live,
 * over-releases are checked next, and the service goes before COM is left.
 */
#include "fakes/host_fixture.h"

#include "host/host_state_testing.h"
#include "log/log_line.h"
#include "log/status_text.h"
#include "support/journal.h"

namespace vsn::testing {

void HostTest::SetUp() {
    joined_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    TheJournal().Clear();
    SetLogCallback(JournalLogCallback);
    service_ = std::make_unique<FakeSensorService>();
}

void HostTest::TearDown() {
    ResetHostStateForTesting();
    EXPECT_TRUE(service_->OverReleased().empty())
        << "released more often than referenced: " << ::testing::PrintToString(service_->OverReleased());
    service_.reset();
    SetLogCallback(nullptr);
    // S_FALSE (already joined) also needs its CoUninitialize; a failed join such as
    // RPC_E_CHANGED_MODE must not have one.
    if (SUCCEEDED(joined_)) CoUninitialize();
}

void HostTest::Restart() {
    ResetHostStateForTesting();
    EXPECT_TRUE(service_->OverReleased().empty())
        << "released more often than referenced: " << ::testing::PrintToString(service_->OverReleased());
    service_.reset();
    service_ = std::make_unique<FakeSensorService>();
    // Cleared last, so that a case's journal holds nothing from the reset or the rebuild.
    TheJournal().Clear();
}

std::vector<std::string> HostTest::Masked(const std::vector<std::string>& lines, HRESULT status) {
    const std::string text = Text(status);
    std::vector<std::string> masked = MaskPointers(lines);
    // An empty text would match everywhere without end, hence the guard. The search resumes 3
    // characters on, past the "{E}" just written.
    for (std::string& line : masked)
        for (std::size_t at = line.find(text); !text.empty() && at != std::string::npos; at = line.find(text, at + 3))
            line.replace(at, text.size(), "{E}");
    return masked;
}

ULONG HostTest::ServerCount() {
    const ULONG count = CoAddRefServerProcess();
    CoReleaseServerProcess();
    // Takes off the reference added here: with 2 held, the add returns 3 and the result is 2.
    return count - 1;
}

std::string HostTest::Text(HRESULT status) {
    const StatusText text = HResultText(status);
    // A std::string must not be built from null.
    return text.get() != nullptr ? text.get() : "(null)";
}

}  // namespace vsn::testing
