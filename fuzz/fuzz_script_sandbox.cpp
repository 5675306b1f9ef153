/*
 * Runs the input as a script in a sandbox with random numbers, print and one host function set up,
 * then calls into it and passes a table through save and load. Script errors are ignored; memory
 * above the limit aborts, and so does a saved table that the loader calls damaged.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "halvkit/script/sandbox.h"

// Any text runs within the sandbox's bounds: as a chunk, then its function f,
// then its table `state` saved and loaded again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hs = halvkit::script;
    constexpr hs::Limits kLimits{4 << 20, 200000};
    hs::Sandbox sandbox(kLimits);
    // Restarting from 1 for each input gives a script the same random numbers on every replay.
    std::uint32_t seed = 1;
    sandbox.set_random([&seed] { return seed = seed * 1664525u + 1013904223u; });
    sandbox.set_print([](std::string_view) {});
    const auto echo = [](std::span<const hs::Value> arguments) -> halvkit::core::Result<hs::Value> {
        return arguments.empty() ? hs::Value{} : arguments.front();
    };
    if (!sandbox.add_function("game", "echo", echo).ok()) std::abort();
    (void)sandbox.run("fuzz", std::string_view(reinterpret_cast<const char*>(data), size));
    if (sandbox.memory_used() > kLimits.memory) std::abort();
    if (sandbox.has_function("f")) {
        const hs::Value arguments[] = {hs::Value{std::int64_t{1}}, hs::Value{std::string("two")}};
        (void)sandbox.call("f", arguments);
    }
    if (sandbox.memory_used() > kLimits.memory) std::abort();
    auto saved = sandbox.save_table("state");
    // A script may leave no table that can be saved, which ends the input without a complaint.
    if (!saved.ok()) return 0;
    auto loaded = sandbox.load_table("state", saved.value());
    if (!loaded.ok() && loaded.error().message.find("damaged") != std::string::npos) std::abort();
    return 0;
}
