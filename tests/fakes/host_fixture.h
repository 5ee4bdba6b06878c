// A test with the fake sensor service registered, log lines going to the journal, and the
// host state back to what it is at load when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_sensor_service.h"
#include "vsn/platform.h"

namespace vsn::testing {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The process server count, read through the platform's own pair of calls.
    static ULONG ServerCount();
    // The line that HResultText gives for `status` in a "Cannot ...: %s" line.
    static std::string Text(HRESULT status);

    FakeSensorService& service() { return *service_; }
    // A fresh service and host state within one test, for table-driven cases.
    void Restart();
    // Each 16-digit hexadecimal run (a "%p") becomes "<p>", and `status`'s text becomes "{E}".
    static std::vector<std::string> Masked(const std::vector<std::string>& lines, HRESULT status = E_FAIL);

private:
    HRESULT joined_ = E_FAIL;
    std::unique_ptr<FakeSensorService> service_;
};

}  // namespace vsn::testing
