#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/package_scenarios.h"
#include "halvkit/core/random.h"
#include "halvkit/script/sandbox.h"
#include "sim/script_host.h"

namespace tavro::sim {
struct World;
}  // namespace tavro::sim

namespace tavro::script {

// What one game script may hold and do in one call from the game.
inline constexpr halvkit::script::Limits kGameLimits{33554432, 10000000};

// The source of one script: a package's "script.lua" or a package scenario's script.
struct PackageScript {
    std::string package;   // the package that brings it
    std::string text;      // UTF-8, without a byte order mark
    std::string scenario;  // the scenario's id for a scenario's script; else empty

    // The name of the script in its notes, chunk and saved state.
    const std::string& id() const { return scenario.empty() ? package : scenario; }
    friend bool operator==(const PackageScript&, const PackageScript&) = default;
};

// The "script.lua" of each package that has one, in order; a file that
// cannot be read is a problem line.
std::vector<PackageScript> read_package_scripts(std::span<const assets::ModPackage> packages,
                                                std::vector<std::string>& problems);
// The scenario's script, when it names one.
std::optional<PackageScript> read_scenario_script(const assets::PackageScenario& scenario,
                                                  std::vector<std::string>& problems);

// A line for the player from a script: printed text, or an error.
struct ScriptNote {
    std::string package;  // the script's id
    std::string text;     // UTF-8
    bool error = false;
    friend bool operator==(const ScriptNote&, const ScriptNote&) = default;
};

// A message of the message table that a script posts.
struct ScriptMessage {
    std::string id;
    std::vector<std::pair<std::string, std::string>> values;  // placeholder, value (UTF-8)
    std::uint8_t player = 255;                                // who sees it; 255 everybody
    std::uint8_t about = 255;                                 // the player it is about; 255 none
    friend bool operator==(const ScriptMessage&, const ScriptMessage&) = default;
};

// The content id of a ware number: a package good's full name, else
// "halvoria:" and the ware's name or number.
std::string good_id(const sim::World& world, std::uint8_t ware);

// The scripts of a running game, each in a sandbox of its own, called after
// every tick with its events. Everything runs on the main thread.
class GameScripts : public sim::ScriptHost {
public:
    struct Package {
        std::string package;
        std::string id;
        halvkit::script::Sandbox sandbox;
        halvkit::core::Random random;
        bool started = false;  // on_start was sent, or the script was restored
        bool stopped = false;  // runs no more for the rest of the game
        bool campaign = false;
        std::uint64_t errors = 0;

        Package(std::string package, std::string id, halvkit::script::Limits limits)
            : package(std::move(package)), id(std::move(id)), sandbox(limits) {}
    };

    static constexpr std::size_t kMostPending = 256;
    static constexpr std::uint64_t kErrorsToStop = 10;

    // Runs each script's chunk and restores the World's saved states. Throws
    // std::bad_alloc when a sandbox cannot be made.
    GameScripts(std::vector<PackageScript> scripts, const sim::World& world,
                halvkit::script::Limits limits = kGameLimits);
    ~GameScripts() override;
    GameScripts(const GameScripts&) = delete;
    GameScripts& operator=(const GameScripts&) = delete;

    void after_tick(sim::Simulation& simulation, const sim::TickEvents& events) override;
    std::vector<sim::ScriptState> save_states() override;

    // Everything pending, oldest first.
    std::vector<ScriptMessage> take_messages();
    std::vector<ScriptNote> take_notes() { return std::exchange(notes_, {}); }
    // The scripts' ids, in order.
    std::vector<std::string> packages() const;
    // The game that the scripts read.
    const sim::World& world() const { return world_; }
    // The running game, only while the scripts handle a tick's events; the
    // functions that change the game act through it.
    sim::Simulation* simulation() const { return simulation_; }

    // Adds a note while fewer than 256 are pending.
    void report(ScriptNote note);
    // Posts a message; at 256 pending the oldest goes.
    void show(ScriptMessage message);

private:
    void add_api(Package& package);
    void fail(Package& package, const std::string& message);
    void call(Package& package, std::string_view name, std::span<const halvkit::script::Value> arguments);
    void dispatch(Package& package, const sim::TickEvents& events);
    void dispatch_more(Package& package, const sim::TickEvents& events);

    const sim::World& world_;
    sim::Simulation* simulation_ = nullptr;  // only while after_tick runs
    std::vector<std::unique_ptr<Package>> packages_;
    std::vector<ScriptMessage> messages_;
    // With 256 pending, the slot of the oldest, which the next message takes.
    std::size_t oldest_message_ = 0;
    std::vector<ScriptNote> notes_;
};

}  // namespace tavro::script
