#pragma once

// Helpers of the sandbox's tests: the game's limits, running a chunk and
// reading its error, and evaluating an expression through a call.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/script/sandbox.h"

namespace halvkit::script::testing {

inline constexpr Limits kGameLimits{33554432, 10000000};
inline const std::string kTooLong = "the script ran too long (more than 10000000 instructions)";
inline const std::string kNoMemory = "the script needs more than 33554432 bytes of memory";

// The chunk's error message, or "" when it ran.
inline std::string run_error(Sandbox& sandbox, std::string_view text) {
    auto result = sandbox.run("test", text);
    return result.ok() ? std::string() : result.error().message;
}

// The value of the expression (evaluated by a call of a function made for it).
inline core::Result<Value> evaluate(Sandbox& sandbox, std::string_view expression) {
    auto defined = sandbox.run("eval", "function evaluated() return " + std::string(expression) + " end");
    if (!defined.ok()) return std::move(defined).error();
    return sandbox.call("evaluated", {});
}

// The text a string expression gives, or the error message.
inline std::string evaluate_text(Sandbox& sandbox, std::string_view expression) {
    auto value = evaluate(sandbox, expression);
    if (!value.ok()) return "error: " + value.error().message;
    if (const auto* text = std::get_if<std::string>(&value.value())) return *text;
    return "not a string";
}

inline std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

}  // namespace halvkit::script::testing
