/*
 * Holds the table of sides, built on first use by whichever initialiser runs first.
 */
#include "sides.h"

#include <vector>

namespace vsn::bench {
namespace {

std::vector<Side>& Table() {
    static std::vector<Side> table;
    return table;
}

}  // namespace

bool AddSide(const Side& side) {
    Table().push_back(side);
    return true;
}

const Side* Sides(std::size_t* count) {
    *count = Table().size();
    // Valid until the next AddSide, which may reallocate the array.
    return Table().data();
}

}  // namespace vsn::bench
