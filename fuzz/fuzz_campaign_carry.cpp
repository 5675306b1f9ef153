#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "assets/package_scenarios.h"

namespace ta = tavro::assets;

// Any bytes: a record that reads writes back to the same bytes and reads
// back equal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto carry = ta::read_campaign_carry(bytes);
    if (!carry) return 0;
    const std::vector<std::uint8_t> written = ta::write_campaign_carry(*carry);
    if (!std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) std::abort();
    if (ta::read_campaign_carry(written) != carry) std::abort();
    return 0;
}
