// The pieces that the table-driven suites build their rows from: expected journals as lists of
// entries, numbers as the log prints them, groups of rows joined into one table, and a test name
// from a row's name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace vsn::testing {

using Entries = std::vector<std::string>;

template <typename... Parts>
Entries Join(const Parts&... parts) {
    Entries joined;
    (joined.insert(joined.end(), parts.begin(), parts.end()), ...);
    return joined;
}

inline std::string N(std::int64_t value) { return std::to_string(value); }
// As "%d" prints an unsigned 32-bit value.
inline std::string Signed(std::uint32_t value) { return N(static_cast<std::int32_t>(value)); }

// The rows of several groups, in order, as one table.
template <typename Row>
std::vector<Row> AllOf(std::initializer_list<std::vector<Row>> groups) {
    std::vector<Row> rows;
    for (const std::vector<Row>& group : groups) rows.insert(rows.end(), group.begin(), group.end());
    return rows;
}

// A test name from a row's name: letters and digits kept, "-" spelt out, the rest "_".
template <typename Row>
std::string TestName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (c == '-') name += "minus";
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

}  // namespace vsn::testing
