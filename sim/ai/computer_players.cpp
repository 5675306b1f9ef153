/*
 * Forwards the program's calls to the AI engine and keeps the saved state that the engine works
 * on. Both are made together, the engine holding on to the state object, so that object must stay
 * in place for as long as the engine lives. Loading therefore checks a separate copy first and
 * then moves its contents into the existing object. Viewing copies selected fields out, so callers
 * can keep the result without touching the state.
 */
#include "sim/ai/computer_players.h"

#include <string>
#include <utility>

#include "sim/ai/ai_state.h"
#include "sim/ai/ai_state_io.h"
#include "sim/ai/engine.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

ComputerPlayers::ComputerPlayers(Simulation& simulation)
    : state(std::make_unique<ai::State>()), engine(std::make_unique<ai::Engine>(simulation, *state)) {}

// Defined here because the header only forward-declares both types, and a unique_ptr needs the
// complete type to delete its object.
ComputerPlayers::~ComputerPlayers() {
    engine.reset();
    state.reset();
}

void ComputerPlayers::tick(std::uint32_t ms) {
    engine->tick(ms);
}

void ComputerPlayers::reset() {
    engine->reset();
}

void ComputerPlayers::table_replaced() {
    engine->table_replaced();
}

void ComputerPlayers::delay_first_step(std::uint32_t ticks) {
    engine->first_step_delay = ticks;
}

bool ComputerPlayers::directs(std::uint32_t ship) const {
    return engine->directs(ship);
}

std::uint32_t ComputerPlayers::city_limit() const {
    return engine->city_limit();
}

void ComputerPlayers::city_founded(std::uint16_t island, std::uint8_t city) {
    engine->city_founded(island, city);
}

void ComputerPlayers::land_freed(std::uint16_t island) {
    engine->land_freed(island);
}

void ComputerPlayers::founding_query(std::uint8_t player, std::uint16_t island) {
    engine->founding_query(player, island);
}

std::vector<ComputerPlayers::View> ComputerPlayers::view() const {
    const std::size_t slots = ai::kBuiltInSlots + engine->package_need_list.size();
    std::vector<View> views;
    views.reserve(state->players.size());
    for (const ai::AiPlayer& p : state->players) {
        View& v = views.emplace_back();
        v.player = p.player;
        v.city_count = p.city_count;
        v.top_stage = p.top_stage;
        v.era = p.era;
        v.settling = p.settlement.active;
        v.exploring = p.settlement.exploring;
        v.tasks = p.tasks;
        v.settled = p.settled;
        v.character = p.character;
        v.goal = p.goal;
        v.stances = p.stances;
        v.cities.reserve(p.plans.size());
        for (const ai::CityPlan& plan : p.plans) {
            View::City& c = v.cities.emplace_back();
            c.island = plan.island;
            c.number = plan.number;
            c.stage = plan.stage;
            c.flags = plan.flags;
            c.slots.reserve(slots);
            // The package list may be longer than a plan's slot array, so the index is held below
            // both limits.
            for (std::size_t i = 0; i < slots && i < ai::kSlotIds; ++i) {
                const ai::SlotState& s = plan.slots[i];
                c.slots.push_back({s.built, s.fails, s.strikes});
            }
        }
    }
    return views;
}

std::uint16_t ComputerPlayers::state_version() const {
    return ai::state_version(*state);
}

std::uint16_t ComputerPlayers::max_state_version() {
    return ai::kMaxStateVersion;
}

void ComputerPlayers::save(halvkit::core::ByteWriter& out) const {
    ai::write_state(out, *state, state_version());
}

Result<Ok> ComputerPlayers::load(halvkit::core::ByteReader& in, std::uint16_t version) {
    // The version is checked before any byte is read, so an unsupported one leaves the reader
    // where it was.
    if (version < 1 || version > max_state_version()) {
        return Error{ErrorKind::unsupported, "AIST: version " + std::to_string(version)};
    }
    // Read into a local state, so that a cut-off stream or one that does not fit the world leaves
    // the current state as it was. Moving into *state at the end replaces the contents but not the
    // object, and the engine's reference stays valid.
    ai::State loaded;
    if (!ai::read_state(in, version, loaded)) {
        return Error{ErrorKind::damaged, "AIST: cut off"};
    }
    if (!engine->accepts(loaded)) {
        return Error{ErrorKind::damaged, "AIST: the computers' state does not fit the world"};
    }
    *state = std::move(loaded);
    return Ok{};
}

}  // namespace tavro::sim
