// Numbers as the viewer writes them (CSV rows, SVG coordinates, the status block): fixed
// decimals, '.' as the decimal point whatever the C or C++ locale, no allocation.
//
// Threads: none of its own; the functions keep no state.
#pragma once

#include <cstddef>
#include <string>

namespace vsn::demo {

// Room for any value WriteFixed writes with up to 9 decimals, a sign included.
inline constexpr std::size_t kFixedNumberChars = 330;

// Writes `value` with `decimals` (0 to 9) digits after the point into [first, last) and returns
// the end of what it wrote, or `first`, writing nothing, when it does not fit. A value that
// rounds to zero has no minus sign; with `plus`, the others that are not negative get '+'. NaN
// and the infinities are "nan", "inf", "-inf" ("+inf" with `plus`).
char* WriteFixed(char* first, char* last, double value, int decimals, bool plus = false);

// "1 sample", "2 samples": `count` and the noun that goes with it.
std::string CountOf(long long count, const char* one, const char* many);

// WriteFixed's text appended to `out`, right-aligned in `width` characters (never cut).
void AppendFixed(std::string& out, double value, int decimals, bool plus = false, std::size_t width = 0);

}  // namespace vsn::demo
