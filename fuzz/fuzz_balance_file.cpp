#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/balance.h"

namespace ts = tavro::sim;

namespace balance_file_fuzz {

constexpr std::string_view kLabel = "harbour/balance.toml";

bool located(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        if (!warning.starts_with(kLabel)) return false;
    }
    return true;
}

}  // namespace balance_file_fuzz

// Any text on the default balance: the numbers stay in their ranges, the
// values sorted and in theirs, and every warning names the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ts::Balance balance;
    std::vector<std::string> warnings;
    ts::apply_balance_file(balance, "harbour", text, warnings);
    if (!ts::valid(balance) || !balance_file_fuzz::located(warnings)) std::abort();
    if (!balance.figure_values.empty()) std::abort();
    return 0;
}
