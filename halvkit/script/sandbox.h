#pragma once

// One untrusted Lua program in a state of its own: its memory and the work of
// every call from the host are bounded, it sees only a safe part of the
// standard libraries, draws random numbers and prints only through the host,
// calls host functions with checked values, and keeps global tables that the
// host can save as bytes and load again.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/result.h"
#include "halvkit/script/value.h"

namespace halvkit::script {

struct Limits {
    std::uint64_t memory = 0;        // bytes the state may hold at any time; also the largest saved table
    std::uint64_t instructions = 0;  // Lua instructions one call from the host may run
};

// A function of the host that a script calls: the call's arguments in order.
using HostFunction = std::function<core::Result<Value>(std::span<const Value>)>;

class Sandbox {
public:
    struct State;

    // Throws std::bad_alloc when the state or its libraries cannot be made.
    explicit Sandbox(Limits limits);
    ~Sandbox();
    Sandbox(Sandbox&& other) noexcept;
    Sandbox& operator=(Sandbox&& other) noexcept;
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    void set_random(std::function<std::uint32_t()> random);
    void set_print(std::function<void(std::string_view)> print);

    // Makes the entry `name` of the global table `table` (created when
    // needed) a function that calls `function`, or the value.
    core::Result<core::Ok> add_function(std::string_view table, std::string_view name, HostFunction function);
    core::Result<core::Ok> add_value(std::string_view table, std::string_view name, const Value& value);

    // Loads the source text as a chunk named `name` and runs it; compile only
    // loads it (a syntax check).
    core::Result<core::Ok> run(std::string_view name, std::string_view text);
    core::Result<core::Ok> compile(std::string_view name, std::string_view text);

    bool has_function(std::string_view name) const;
    // Calls the global function `name`; a missing one is an error of kind
    // not_found, every other failure of kind script.
    core::Result<Value> call(std::string_view name, std::span<const Value> arguments);

    // The global table `name` as bytes; no bytes when it is not a table.
    core::Result<std::vector<std::uint8_t>> save_table(std::string_view name);
    // Makes the table in the bytes the global `name`; no bytes change nothing.
    core::Result<core::Ok> load_table(std::string_view name, std::span<const std::uint8_t> bytes);

    std::uint64_t memory_used() const;
    std::uint64_t instructions_used() const;

private:
    std::unique_ptr<State> state_;
};

}  // namespace halvkit::script
