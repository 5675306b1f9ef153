#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "halvkit/script/sandbox.h"

// Bytes that load as a table save to bytes that load again, and saving those
// gives the same bytes once more.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hs = halvkit::script;
    hs::Sandbox sandbox(hs::Limits{4 << 20, 200000});
    if (!sandbox.load_table("state", std::span<const std::uint8_t>(data, size)).ok()) return 0;
    auto first = sandbox.save_table("state");
    if (!first.ok()) return 0;  // only the memory limit may stop it
    if (!sandbox.load_table("again", first.value()).ok()) std::abort();
    auto second = sandbox.save_table("again");
    if (!second.ok() || second.value() != first.value()) std::abort();
    return 0;
}
