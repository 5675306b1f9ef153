// The Simulation's saved running state: what only the running game knows
// (clocks, speed, names still to give out, the parts' working state), saved as
// one byte string beside the World, and the state hash over the whole game.
#include <algorithm>
#include <array>
#include <string>

#include "halvkit/core/checksums.h"
#include "sim/save/frame.h"
#include "sim/save/map_section.h"
#include "sim/save/payload.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::ByteReader;
using halvkit::core::ByteWriter;
using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {

// Restore finds parts by these tags and not by position, so parts may stand in any order, but a
// changed tag makes the part unknown in every state already saved.
constexpr std::uint32_t kSimc = save::tag_code("SIMC");
constexpr std::uint32_t kLogi = save::tag_code("LOGI");
constexpr std::uint32_t kFlet = save::tag_code("FLET");
constexpr std::uint32_t kMili = save::tag_code("MILI");
constexpr std::uint32_t kAist = save::tag_code("AIST");
// restore_state reads SIMC in one fixed layout and refuses leftover bytes, so a field added to or
// taken from that frame needs a new number here and a reading path for the old one.
constexpr std::uint16_t kSimcVersion = 1;

// The five period counters, in their saved order, with their periods.
constexpr std::array<std::uint32_t, 5> kPeriods = {1000, 10000, 10000, 5000, 30000};

Error damaged(std::string text) {
    return Error{ErrorKind::damaged, "SIMU: " + std::move(text)};
}

// Writes a count, then each name with its length in front, which is the layout read_names expects.
// Both limits are applied here because read_names refuses a list that breaks them: surplus names
// are dropped and a long name is cut at kMaxNameBytes bytes, so a state written here can be read
// back.
void write_names(ByteWriter& out, const std::vector<std::string>& names) {
    const std::size_t count = std::min(names.size(), Simulation::kMaxNames);
    out.u32(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        out.string(std::string_view(names[i]).substr(0, Simulation::kMaxNameBytes));
    }
}

// False for a cut-off list, too many names or a name too long.
bool read_names(StateIn& in, std::vector<std::string>& names) {
    // The count is checked before the loop, so a damaged one cannot set off a huge run of reads.
    const std::uint32_t count = in.u32();
    if (!in.ok || count > Simulation::kMaxNames) {
        return false;
    }
    names.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = in.u32();
        if (!in.ok || length > Simulation::kMaxNameBytes) {
            return false;
        }
        const auto name = in.in.bytes(length);
        // The bytes are taken from the reader beneath StateIn, so a shortfall is tested on the
        // result here and not through in.ok. A length of zero is fine and gives an empty name.
        if (!name) {
            return false;
        }
        names.emplace_back(name->begin(), name->end());
    }
    return true;
}

// A clock has to be strictly below the period at the same index: for the first one 999 passes and
// 1000 is refused.
bool clocks_in_range(const std::array<std::uint32_t, 5>& clocks) {
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        if (clocks[i] >= kPeriods[i]) {
            return false;
        }
    }
    return true;
}

// What the Simulation itself keeps of a state, assigned only once every part
// was read.
struct OwnFields {
    // In the order production, cities, disasters, upkeep, islands, which has to match both
    // kPeriods and the order in which save_state writes them.
    std::array<std::uint32_t, 5> clocks{};
    // Set only by restore_legacy_state, for versions that carry names, so that a state without
    // them can be told from one whose lists are empty. The framed path leaves it false and assigns
    // the names regardless.
    bool names = false;
    std::vector<std::string> city_names;
    std::vector<std::string> ship_names;
    std::uint32_t speed = 1;
    std::uint8_t paused = 0;
};

// Runs a part's loader over its payload; a failure, or bytes left unread,
// fails the restore.
template <typename Load>
Result<Ok> load_part(std::uint32_t tag, std::span<const std::uint8_t> payload, std::uint16_t version,
                     Load&& load) {
    // The reader covers this part's payload alone, so a loader that asks for too much runs out of
    // bytes and cannot stray into the next part.
    ByteReader in(payload);
    auto loaded = load(in, version);
    if (!loaded.ok()) {
        // Only the loader's message is kept; whatever kind its error had, the caller sees damaged.
        return damaged(std::move(loaded).error().message);
    }
    // Leftover bytes mean that loader and writer disagree about the layout, even though each
    // single read succeeded.
    if (in.remaining() != 0) {
        return damaged(save::tag_name(tag) + ": " + std::to_string(in.remaining()) + " bytes not read");
    }
    return Ok{};
}

}  // namespace

// Writes the state version, then one frame per part, each with its own tag and version so that a
// part's layout can change without touching the others. The fields inside SIMC have no markers of
// their own: restore_state must read them in exactly this order.
void Simulation::save_state(ByteWriter& out) const {
    out.u16(kStateVersion);
    save::write_frame(out, kSimc, kSimcVersion, save::kRequired, [&] {
        out.u32(production_clock);
        out.u32(cities_clock);
        out.u32(disasters_clock);
        out.u32(upkeep_clock);
        out.u32(islands_clock);
        write_names(out, city_names);
        write_names(out, fleet.ship_names);
        out.u32(speed);
        out.u8(paused);
    });
    save::write_frame(out, kLogi, Logistics::kStateVersion, save::kRequired, [&] { logistics.save(out); });
    // The fleet object is asked which version it writes, while restore_state accepts anything up
    // to Fleet::kMaxStateVersion. The computer players work the same way.
    save::write_frame(out, kFlet, fleet.state_version(), save::kRequired, [&] { fleet.save(out); });
    save::write_frame(out, kMili, Military::kStateVersion, save::kRequired, [&] { military.save(out); });
    // Optional: a state without it restores with fresh computer players.
    save::write_frame(out, kAist, computers.state_version(), 0, [&] { computers.save(out); });
}

// Works in stages: check the version, index the frames, read SIMC into a local OwnFields, load the
// parts, and only then assign the Simulation's own fields. After the last load nothing can fail
// any more.
Result<Ok> Simulation::restore_state(const std::vector<std::uint8_t>& bytes) {
    // The version takes two bytes, so this check is what allows the unchecked dereference below.
    if (bytes.size() < 2) {
        return damaged("empty");
    }
    ByteReader in(bytes);
    const std::uint16_t version = *in.u16();
    // Lower versions have no frames, and the reader is handed over already past the version.
    // Version 0 is not taken as an old state; it falls through and is refused as unsupported.
    if (version >= 1 && version < kStateVersion) {
        return restore_legacy_state(in, version);
    }
    if (version != kStateVersion) {
        return Error{ErrorKind::unsupported,
                     "SIMU: version " + std::to_string(version) + " needs a newer Tavrolan"};
    }

    // What this build can read of one part, and what the frame walk found for it. The payload is a
    // view and not a copy, so it holds only as long as the bytes it points into.
    struct Known {
        std::uint32_t tag;
        std::uint16_t highest;
        bool seen = false;
        std::uint16_t version = 0;
        std::span<const std::uint8_t> payload;
    };
    std::array<Known, 5> parts = {{
        {kSimc, kSimcVersion, false, 0, {}},
        {kLogi, Logistics::kStateVersion, false, 0, {}},
        {kFlet, Fleet::kMaxStateVersion, false, 0, {}},
        {kMili, Military::kStateVersion, false, 0, {}},
        {kAist, ComputerPlayers::max_state_version(), false, 0, {}},
    }};
    // These names are references into the array, so what the loop marks through `known` shows up
    // here. Their order has to follow the initializer above.
    auto& [simc, logi, flet, mili, aist] = parts;

    while (in.remaining() > 0) {
        const auto frame = save::read_frame(in);
        if (!frame) {
            return damaged("a part's header is cut off");
        }
        const auto known =
            std::find_if(parts.begin(), parts.end(), [&](const Known& k) { return k.tag == frame->tag; });
        // A known tag with version 0 or one above the highest is treated like an unknown tag:
        // refused if the frame is required, skipped if not. An AIST frame one version too new is
        // therefore passed over, stays unseen, and the computer players are reset further down.
        if (known != parts.end() && frame->version >= 1 && frame->version <= known->highest) {
            if (known->seen) {
                return damaged(save::tag_name(frame->tag) + " twice");
            }
            known->seen = true;
            known->version = frame->version;
            known->payload = frame->payload;
        } else if ((frame->flags & save::kRequired) != 0) {
            return Error{ErrorKind::unsupported, "SIMU: " + save::tag_name(frame->tag) + " (version " +
                                                     std::to_string(frame->version) +
                                                     ") needs a newer Tavrolan"};
        }
    }
    // AIST is left out because its absence is allowed.
    if (!simc.seen || !logi.seen || !flet.seen || !mili.seen) {
        return damaged("a part is missing");
    }

    OwnFields own;
    // SIMC is read and checked before any part is loaded, so damage in it is reported while the
    // parts still hold their old state.
    ByteReader simc_bytes(simc.payload);
    StateIn simc_in(simc_bytes);
    for (std::uint32_t& clock : own.clocks) {
        clock = simc_in.u32();
    }
    const bool names = read_names(simc_in, own.city_names) && read_names(simc_in, own.ship_names);
    // If a name list failed, these two reads start at the wrong place; that does no harm, since
    // the test below refuses the state before the values are used.
    own.speed = simc_in.u32();
    own.paused = simc_in.u8();
    if (!names || !simc_in.ok || simc_in.remaining() != 0 || own.paused > 1) {
        return damaged("SIMC cut off or out of range");
    }
    if (!clocks_in_range(own.clocks)) {
        return damaged("SIMC: a clock past its period");
    }

    // The parts load directly into the members, in the order they are saved, while the values in
    // `own` wait until the last one has succeeded.
    HALVKIT_TRY(std::ignore, load_part(kLogi, logi.payload, logi.version,
                                       [&](ByteReader& r, std::uint16_t v) { return logistics.load(r, v); }));
    HALVKIT_TRY(std::ignore, load_part(kFlet, flet.payload, flet.version,
                                       [&](ByteReader& r, std::uint16_t v) { return fleet.load(r, v); }));
    HALVKIT_TRY(std::ignore, load_part(kMili, mili.payload, mili.version,
                                       [&](ByteReader& r, std::uint16_t v) { return military.load(r, v); }));
    if (aist.seen) {
        HALVKIT_TRY(std::ignore,
                    load_part(kAist, aist.payload, aist.version,
                              [&](ByteReader& r, std::uint16_t v) { return computers.load(r, v); }));
    } else {
        computers.reset();
    }

    production_clock = own.clocks[0];
    cities_clock = own.clocks[1];
    disasters_clock = own.clocks[2];
    upkeep_clock = own.clocks[3];
    islands_clock = own.clocks[4];
    city_names = std::move(own.city_names);
    fleet.set_ship_names(std::move(own.ship_names));
    // A speed above the present limit is lowered and not refused, unlike a paused value above 1.
    speed = std::min(own.speed, highest_speed());
    paused = own.paused;
    return Ok{};
}

// Reads the unframed layouts, where each version adds fields to the end of the one before: 1 has
// the clocks and logistics, 2 adds the fleet, 3 the military, 4 the computer players, 5 the names,
// 6 speed and paused. With no frames to skip by, every step must consume exactly its own bytes or
// all later ones are misread.
Result<Ok> Simulation::restore_legacy_state(ByteReader& in, std::uint16_t version) {
    // Adds the prefix but keeps the kind of the part's error, where load_part turns it into
    // damaged.
    const auto prefixed = [](Error error) {
        error.message = "SIMU: " + error.message;
        return error;
    };
    OwnFields own;
    // Stands for states before version 6, which hold no speed: 1, or less if the limit is lower.
    own.speed = std::min<std::uint32_t>(1, highest_speed());
    for (std::uint32_t& clock : own.clocks) {
        const auto read = in.u32();
        if (!read) {
            return damaged("cut off");
        }
        clock = *read;
    }
    if (!clocks_in_range(own.clocks)) {
        return damaged("a clock past its period");
    }
    if (auto loaded = logistics.load(in, version == 1 ? 1 : 2); !loaded.ok()) {
        return prefixed(std::move(loaded).error());
    }
    if (version >= 2) {
        const auto fleet_version = in.u16();
        if (!fleet_version) {
            return damaged("FLET cut off");
        }
        if (auto loaded = fleet.load(in, *fleet_version); !loaded.ok()) {
            return prefixed(std::move(loaded).error());
        }
    }
    if (version >= 3) {
        std::uint16_t military_version = 3;
        if (version == 3) {
            // Those states did not say their military version; their length does.
            const std::uint64_t left = in.remaining();
            // The military is the last thing in a version 3 state, so all remaining bytes are its
            // own. Fewer than 8 bytes give version 1, 8 to 11 give 2 (11 / 4 = 2), and 12 or more
            // give 3. The separate case below 4 keeps the division from yielding version 0.
            military_version = left < 4 ? 1 : left < 12 ? static_cast<std::uint16_t>(left / 4) : 3;
        }
        if (auto loaded = military.load(in, military_version); !loaded.ok()) {
            return prefixed(std::move(loaded).error());
        }
    }
    if (version >= 4) {
        const auto computers_version = in.u32();
        // The version is stored in 32 bits but handed on in 16; without the upper bound 65537
        // would be cut to 1 and pass for a valid version.
        if (!computers_version || *computers_version > 0xFFFF) {
            return damaged("AIST cut off");
        }
        if (auto loaded = computers.load(in, static_cast<std::uint16_t>(*computers_version)); !loaded.ok()) {
            return prefixed(std::move(loaded).error());
        }
    }
    if (version >= 5) {
        StateIn names_in(in);
        if (!read_names(names_in, own.city_names) || !read_names(names_in, own.ship_names)) {
            return damaged("names cut off");
        }
        own.names = true;
    }
    if (version >= 6) {
        const auto saved_speed = in.u32();
        const auto saved_paused = in.u8();
        if (!saved_speed || !saved_paused || *saved_paused > 1) {
            return damaged("speed cut off or out of range");
        }
        own.speed = std::min(*saved_speed, highest_speed());
        own.paused = *saved_paused;
    }

    // States up to version 3 have no computer players to load. The reset waits until all reading
    // has succeeded.
    if (version <= 3) {
        computers.reset();
    }
    production_clock = own.clocks[0];
    cities_clock = own.clocks[1];
    disasters_clock = own.clocks[2];
    upkeep_clock = own.clocks[3];
    islands_clock = own.clocks[4];
    // For versions below 5 the present name lists stay as they are and are not overwritten with
    // empty ones.
    if (own.names) {
        city_names = std::move(own.city_names);
        fleet.set_ship_names(std::move(own.ship_names));
    }
    speed = own.speed;
    paused = own.paused;
    return Ok{};
}

// Tries the whole restore on a throwaway Simulation over the same World, then undoes what that did
// to the World, so only the result remains. A World without a saved state counts as readable.
// Whatever else a constructor or loader comes to write into the World must be saved and put back
// here too.
Result<Ok> Simulation::state_readable(World& world, const assets::BuildingTable& buildings,
                                      const assets::FigureTable& figures) {
    if (world.simulation_state.empty()) {
        return Ok{};
    }
    // What making the scratch Simulation writes into the World, put back after.
    const RuleCopy rule_copy = world.rule_copy;
    const std::int32_t max_cities = world.max_cities_per_island;
    // A state without the computers' part has them made anew, which draws.
    const auto random = world.random;
    // The fleet fixes up the ships and the saved part marks the exploring ones.
    std::vector<Ship> ships = world.ships;
    // Kept by index, which relies on the trial leaving the number and order of the cities
    // unchanged.
    std::vector<std::vector<std::uint32_t>> goodwill;
    std::vector<std::uint32_t> capacities;
    goodwill.reserve(world.cities.size());
    capacities.reserve(world.cities.size());
    for (const City& city : world.cities) {
        goodwill.push_back(city.goodwill);
        capacities.push_back(city.capacity);
    }

    Result<Ok> readable = Ok{};
    {
        Simulation scratch(world, buildings, figures, Rules{}, Parts{});
        // The result is held and not returned at once, because the World has to be put back after
        // a failure as well.
        readable = scratch.restore_state(world.simulation_state);
    }

    world.rule_copy = rule_copy;
    world.max_cities_per_island = max_cities;
    world.random = random;
    world.ships = std::move(ships);
    for (std::size_t i = 0; i < world.cities.size(); ++i) {
        world.cities[i].goodwill = std::move(goodwill[i]);
        world.cities[i].capacity = capacities[i];
    }
    return readable;
}

// Encodes the whole game, this running state included, and hashes the bytes with seed 0. Although
// const, it rewrites hash_buffer_ and hash_cache_, so two threads must not call it on the same
// Simulation at once.
std::uint64_t Simulation::state_hash() const {
    ByteWriter out;
    // Moving the buffer out and clearing it keeps its capacity, so repeated hashes need not
    // allocate the stream again.
    out.bytes = std::move(hash_buffer_);
    out.bytes.clear();
    save::encode_sections(out, world, buildings, this, save::TileMode::FullMap, {}, save::Origin::StateHash,
                          &hash_cache_);
    hash_buffer_ = std::move(out.bytes);
    return halvkit::core::xxh64(hash_buffer_, 0);
}

// Gives the same hash without relying on kept blocks: the cache starts empty, so each map block is
// computed, and hash_cache_ is left alone. A result different from state_hash points to a stale
// kept block.
std::uint64_t Simulation::state_hash_anew() const {
    ByteWriter out;
    // As long as the kept stream, so that the buffer is not grown and copied
    // again and again on the way.
    out.bytes.reserve(hash_buffer_.size());
    std::vector<std::vector<BlockHash>> cache;
    save::encode_sections(out, world, buildings, this, save::TileMode::FullMap, {}, save::Origin::StateHash,
                          &cache);
    return halvkit::core::xxh64(out.bytes, 0);
}

namespace {

// The map's fingerprint into `blocks`: those kept are taken where their
// revision still holds, and all are made where `blocks` starts empty.
void map_blocks(const World& world, const assets::BuildingTable& buildings,
                std::vector<std::vector<BlockHash>>& blocks) {
    // The bytes written here are thrown away; the caller wants only what lands in `blocks`.
    ByteWriter scratch;
    save::Writer writer{scratch};
    save::write_map_fingerprint(writer, world, buildings, blocks);
}

}  // namespace

Simulation::CheckedHash Simulation::state_hash_checked() const {
    CheckedHash checked;
    // Has to come first: it brings hash_cache_ up to date, so a difference found below means a
    // block whose content changed while its revision did not.
    checked.hash = state_hash();
    // Only the map's blocks are taken from what was kept; the rest of the
    // stream was written anew by the walk above.
    std::vector<std::vector<BlockHash>> fresh;
    map_blocks(world, buildings, fresh);
    checked.blocks_in_step = fresh == hash_cache_;
    return checked;
}

// The same comparison without computing the hash. The kept blocks are refreshed first, since
// otherwise ordinary changes since the last hash would count as a mismatch.
bool Simulation::block_hashes_in_step() const {
    map_blocks(world, buildings, hash_cache_);
    std::vector<std::vector<BlockHash>> fresh;
    map_blocks(world, buildings, fresh);
    return fresh == hash_cache_;
}

void Simulation::offer_names(std::vector<std::string> cities, std::vector<std::string> ships) {
    // One list with names left is enough to turn down both offers, so names from a restored state
    // are not mixed with new ones.
    if (!city_names.empty() || !fleet.ship_names.empty()) {
        return;
    }
    city_names = std::move(cities);
    fleet.set_ship_names(std::move(ships));
    fleet.name_unnamed_ships();
}

}  // namespace tavro::sim
