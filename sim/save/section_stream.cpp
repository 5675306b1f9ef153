/*
 * Turns a World, with or without a running Simulation, into one stream of framed sections.
 * encode_sections goes through them in order, mostly by way of section, which puts a frame around
 * what a section writer or a local helper produces. Small predicates decide whether a section
 * appears, and version functions pick its layout from the content. The tile mode chooses between
 * the full map and a TILE section made with `original`, and the origin keeps some sections out of
 * a state hash. The World is only read; the bytes are appended to `out`.
 */
#include "sim/save/section_stream.h"

#include <algorithm>

#include "assets/chunk_file.h"
#include "sim/save/army_section.h"
#include "sim/save/balance_sections.h"
#include "sim/save/building_sections.h"
#include "sim/save/city_sections.h"
#include "sim/save/class_sections.h"
#include "sim/save/climate_section.h"
#include "sim/save/computer_sections.h"
#include "sim/save/diplomacy_section.h"
#include "sim/save/epoch_section.h"
#include "sim/save/explored_section.h"
#include "sim/save/faction_section.h"
#include "sim/save/fleet_section.h"
#include "sim/save/frame.h"
#include "sim/save/goods_sections.h"
#include "sim/save/island_section.h"
#include "sim/save/ledger_section.h"
#include "sim/save/map_section.h"
#include "sim/save/mission_section.h"
#include "sim/save/package_sections.h"
#include "sim/save/payload.h"
#include "sim/save/plan_section.h"
#include "sim/save/player_section.h"
#include "sim/save/player_state_section.h"
#include "sim/save/queue_sections.h"
#include "sim/save/rules_section.h"
#include "sim/save/save_info.h"
#include "sim/save/scenario_sections.h"
#include "sim/save/score_section.h"
#include "sim/save/section_sizes.h"
#include "sim/save/ship_section.h"
#include "sim/save/tile_section.h"
#include "sim/save/wild_sections.h"
#include "sim/save/world_section.h"
#include "sim/script_host.h"
#include "sim/simulation.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

constexpr std::uint16_t kSimuVersion = 2;
constexpr std::uint16_t kLegacySimuVersion = 1;

// Kept running-state bytes are of the current layout when they begin with
// its version.
std::uint16_t kept_state_version(const std::vector<std::uint8_t>& bytes) {
    const bool current = halvkit::core::ByteReader(bytes).u16_at(0) == Simulation::kStateVersion;
    return current ? kSimuVersion : kLegacySimuVersion;
}

void write_script_states(Writer& out, const std::vector<ScriptState>& states, std::uint16_t version) {
    // The smallest entry is two 64-bit numbers, 16 bytes, and 8 more for an empty package name and
    // an empty state.
    out.list(states, kScriptStateSize, [&](const ScriptState& state) {
        out.string(state.package);
        out.u64(state.random_state);
        // Setting the lowest bit changes nothing in an odd increment, and turns an even one such
        // as 0 into 1.
        out.u64(state.random_increment | 1);  // odd, as every generator's
        out.u8s(state.state);
        // In version 2 every entry carries this field, also a script whose campaign bytes are
        // empty, so that all entries have one layout.
        if (version >= 2) out.u8s(state.campaign);
    });
}

// One script with campaign bytes is enough for version 2. Without any, the list keeps the shorter
// layout of version 1.
std::uint16_t script_states_version(const std::vector<ScriptState>& states) {
    const bool campaign =
        std::any_of(states.begin(), states.end(), [](const ScriptState& s) { return !s.campaign.empty(); });
    return campaign ? 2 : 1;
}

void write_plan(Writer& out, const PlannedIslands& planned) {
    const assets::ScenarioPlan& plan = planned.plan;
    // Written first because the table itself comes last: this byte tells a reader whether more
    // values follow the islands.
    out.u8(planned.random_table ? 1 : 0);
    for (const std::uint32_t value :
         {plan.value_64, plan.value_68, plan.value_96, plan.value_104, plan.value_108}) {
        out.u32(value);
    }
    // The goods go out without a count, so their number is part of the layout, and so is the order
    // of the five values before them.
    for (const assets::PlanGood& good : plan.goods) {
        out.u32(good.good);
        out.u16(good.extra);
        out.u32(good.amount);
    }
    // Each island takes 14 bytes: four single bytes, a 16-bit template number and two 32-bit
    // coordinates.
    out.list(plan.islands, kPlanIslandSize, [&](const assets::ScenarioPlan::Island& island) {
        out.u8(island.climate);
        out.u8(island.size_class);
        out.u8(island.flags);
        out.u8(island.number);
        out.u16(island.template_number);
        out.u32(island.x);
        out.u32(island.y);
    });
    if (planned.random_table) {
        // No count here either; a reader has to know the table's length.
        for (const std::uint16_t value : *planned.random_table) out.u16(value);
    }
}

// The source file's chunks anew, without Halvoria's island layers.
void write_source(Writer& out, const assets::ChunkFile& source) {
    // The chunks are copied one by one into a new file in their old order, so the source held by
    // the World stays as it is.
    assets::ChunkWriter chunks;
    for (const assets::Chunk& chunk : source.chunks) {
        if (chunk.name == "INSELHAUS") continue;
        chunks.add(chunk.name, source.payload(chunk));
    }
    out.out.append(chunks.bytes);
}

bool has_random_fertility(const World& world) {
    return std::any_of(world.islands.begin(), world.islands.end(),
                       [](const WorldIsland& island) { return island.random_fertility; });
}

// Only the numbers of the marked islands are stored; an island that is not in the list is not
// marked.
void write_random_fertility(Writer& out, const World& world) {
    std::vector<std::uint16_t> numbers;
    for (const WorldIsland& island : world.islands) {
        if (island.random_fertility) numbers.push_back(island.number);
    }
    out.list(numbers, kIslandNumberSize, [&](std::uint16_t number) { out.u16(number); });
}

bool has_claims(const WorldIsland& island) {
    // Widened before multiplying, so that the product is computed in size_t.
    const std::size_t area = static_cast<std::size_t>(island.map.width) * island.map.height;
    // Claims whose number differs from the map's area count as none. This keeps write_claims to
    // islands where each index is a tile of the map and can be split by the width.
    return area != 0 && island.claims.size() == area &&
           std::any_of(island.claims.begin(), island.claims.end(),
                       [](std::uint8_t claim) { return claim != kNoCity; });
}

void write_claims(Writer& out, const World& world) {
    // Collected first, because the list needs its number of islands before the first one is
    // written. The pointers lead into `world`, which does not change meanwhile.
    std::vector<const WorldIsland*> claimed;
    for (const WorldIsland& island : world.islands) {
        if (has_claims(island)) claimed.push_back(&island);
    }
    out.list(claimed, kClaimedIslandSize, [&](const WorldIsland* island) {
        out.u16(island->number);
        const std::uint32_t width = island->map.width;
        // Counted with the same test that the loop below uses to skip tiles. The count sizes the
        // buffer, so the two tests must stay alike, or records would run past its end or leave a
        // gap.
        const auto tiles = std::count_if(island->claims.begin(), island->claims.end(),
                                         [](std::uint8_t claim) { return claim != kNoCity; });
        out.u32(static_cast<std::uint32_t>(tiles));
        // Room for every claimed tile at once, then each record put in its
        // place: an island claims thousands of tiles, and the state hash
        // writes them all on every call.
        std::vector<std::uint8_t>& bytes = out.out.bytes;
        const std::size_t start = bytes.size();
        bytes.resize(start + static_cast<std::size_t>(tiles) * kClaimedTileSize);
        // Taken only after the resize, which may move the buffer and would leave an earlier
        // pointer dangling.
        std::uint8_t* record = bytes.data() + start;
        for (std::size_t i = 0; i < island->claims.size(); ++i) {
            if (island->claims[i] == kNoCity) continue;
            // Tiles lie row by row. On an island 500 wide, index 1300 is x 300 and y 2.
            const auto x = static_cast<std::uint16_t>(i % width);
            const auto y = static_cast<std::uint16_t>(i / width);
            // Low byte first: x 300 is stored as 44 and 1, y 2 as 2 and 0, and then the claiming
            // city's number.
            record[0] = static_cast<std::uint8_t>(x);
            record[1] = static_cast<std::uint8_t>(x >> 8);
            record[2] = static_cast<std::uint8_t>(y);
            record[3] = static_cast<std::uint8_t>(y >> 8);
            record[4] = island->claims[i];
            record += kClaimedTileSize;
        }
    });
}

// Groups that exist but are all empty do not count, so a World without members gets no section.
bool has_group_members(const World& world) {
    return std::any_of(world.unit_groups.begin(), world.unit_groups.end(), [](const UnitGroups& groups) {
        return std::any_of(groups.begin(), groups.end(), [](const auto& group) { return !group.empty(); });
    });
}

void write_unit_groups(Writer& out, const World& world) {
    out.list(world.unit_groups, kGroupsSize, [&](const UnitGroups& groups) {
        // Empty groups are written too, as empty lists, since a group is known only by its place
        // in the order.
        for (const std::vector<GroupMember>& group : groups) {
            // A member takes 9 bytes: the kind, a 32-bit id and two 16-bit offsets.
            out.list(group, kMemberSize, [&](const GroupMember& member) {
                out.u8(member.kind == GroupMember::Kind::ship ? 1 : 0);
                out.u32(member.id);
                // A negative offset keeps its sign through the bits of the word: -3 goes out as
                // 65533.
                out.u16(static_cast<std::uint16_t>(member.offset_x));
                out.u16(static_cast<std::uint16_t>(member.offset_y));
            });
        }
    });
}

void write_blueprints(Writer& out, const World& world) {
    // The 17 bytes of a blueprint are three single bytes, a 16-bit island and three 32-bit
    // numbers.
    out.list(world.blueprints, kBlueprintSize, [&](const Blueprint& blueprint) {
        out.u8(blueprint.player);
        out.u16(blueprint.island);
        out.u32(blueprint.building);
        out.i32(blueprint.x);
        out.i32(blueprint.y);
        out.u8(blueprint.rotation);
        out.u8(blueprint.animation);
    });
    // A second list in the same payload. It is written even when it is empty, so that the layout
    // does not depend on which of the two lists has entries.
    out.list(world.blueprint_auto, kAutomaticSize, [&](const BlueprintAuto& city) {
        out.u8(city.player);
        out.u16(city.island);
        out.u8(city.city);
    });
}

// One section: its frame around what `payload` writes through a Writer.
template <typename Payload>
void section(halvkit::core::ByteWriter& out, const char (&tag)[5], std::uint16_t version, std::uint16_t flags,
             const Payload& payload) {
    // The array type of `tag` admits only literals of four characters and the closing zero. The
    // payload runs inside write_frame's callback, so the frame encloses all that it writes.
    write_frame(out, tag_code(tag), version, flags, [&] {
        Writer writer{out};
        payload(writer);
    });
}

// What the packages and rule switches gave the game, from the balance to
// the packages themselves.
void write_package_content(halvkit::core::ByteWriter& out, const World& world) {
    const Balance& balance = world.balance;
    // This test covers BALA alone. The lists below are tested one by one, so a balance with its
    // original numbers can still bring, say, building values.
    if (!original_numbers(balance)) {
        // Computed once and given to both the frame and the writer. A reader learns the payload's
        // layout from the frame, so the two must not differ.
        const std::uint16_t version = balance_version(balance);
        section(out, "BALA", version, kRequired, [&](Writer& w) { write_balance(w, balance, version); });
    }
    if (!balance.building_values.empty()) {
        section(out, "BLDV", 1, kRequired, [&](Writer& w) { write_building_values(w, balance); });
    }
    if (!balance.figure_values.empty()) {
        section(out, "FIGV", 1, kRequired, [&](Writer& w) { write_figure_values(w, balance); });
    }
    if (!balance.computer_orders.empty()) {
        section(out, "AIOR", 1, kRequired,
                [&](Writer& w) { write_computer_orders(w, balance.computer_orders); });
    }
    if (!balance.computer_producers.empty()) {
        section(out, "AIPR", 1, kRequired,
                [&](Writer& w) { write_computer_producers(w, balance.computer_producers); });
    }
    if (!balance.computer_slots.empty()) {
        const std::uint16_t version = slot_section_version(balance.computer_slots);
        section(out, "SLOT", version, kRequired,
                [&](Writer& w) { write_computer_slots(w, balance.computer_slots, version); });
    }
    if (!balance.climates.empty()) {
        const std::uint16_t version = climates_version(world);
        section(out, "CLIM", version, kRequired, [&](Writer& w) { write_climates(w, world, version); });
    }
    if (!world.goods.own_goods.empty()) {
        section(out, "GOOD", 1, kRequired, [&](Writer& w) { write_goods(w, world.goods); });
        // Nested, so that pictures are never stored without the goods they belong to. The public
        // buildings of the classes and the messages of the levels follow the same pattern.
        if (has_good_pictures(world.goods)) {
            section(out, "GPIC", 1, 0, [&](Writer& w) { write_good_pictures(w, world.goods); });
        }
    }
    if (!world.resident_classes.empty()) {
        section(out, "CLAS", 1, kRequired, [&](Writer& w) { write_classes(w, world); });
        if (has_class_public_buildings(world)) {
            const std::uint16_t version = class_public_buildings_version(world);
            section(out, "CPUB", version, kRequired,
                    [&](Writer& w) { write_class_public_buildings(w, world, version); });
        }
    }
    if (!world.levels.empty()) {
        section(out, "LEVL", 1, kRequired, [&](Writer& w) { write_levels(w, world); });
        if (has_level_messages(world)) {
            section(out, "LMSG", 1, 0, [&](Writer& w) { write_level_messages(w, world); });
        }
    }
    if (has_unlocks(world)) {
        section(out, "UNLK", 1, kRequired, [&](Writer& w) { write_unlocks(w, world); });
    }
    if (!world.own_buildings.empty()) {
        section(out, "OWNB", 1, kRequired, [&](Writer& w) { write_own_buildings(w, world.own_buildings); });
    }
    if (!world.own_figures.empty()) {
        section(out, "OWNF", 1, kRequired, [&](Writer& w) { write_own_figures(w, world.own_figures); });
    }
    // Tests whether there is a list at all, not whether it has entries: a list that is present but
    // empty still gets its section.
    if (world.packages) {
        section(out, "PACK", 1, 0, [&](Writer& w) { write_packages(w, *world.packages); });
    }
}

}  // namespace

// The sections in their fixed order, each only when its condition holds.
void encode_sections(halvkit::core::ByteWriter& out, const World& world,
                     const assets::BuildingTable& buildings, const Simulation* simulation, TileMode tiles,
                     std::span<const std::uint8_t> original, Origin origin,
                     std::vector<std::vector<BlockHash>>* block_hashes) {
    // Decides between two kinds of stream. A full one holds META, the map, the scenario's
    // description and the editor's state; the other holds TILE and SHIP in their place.
    const bool full = tiles == TileMode::FullMap;
    const bool hashed = origin == Origin::StateHash;
    const ScenarioInfo* info = world.scenario_info ? &*world.scenario_info : nullptr;
    if (full) {
        // Has to stay the first section: read_meta gives up when the stream begins with another
        // tag.
        section(out, "META", 1, 0, [&](Writer& w) { write_meta(w, world, buildings); });
    }
    // EDTD, SRUL and SCNI must follow META directly and in this order. read_meta stops at the
    // first tag it does not expect, so a section put between them would hide the scenario from
    // save lists.
    if (full && world.edited) {
        section(out, "EDTD", 1, 0, [](Writer& w) { w.u8(1); });
    }
    // The scenario's rules travel apart from SCNI, which does not write them, and come before it
    // because read_meta attaches them when it reaches SCNI.
    if (full && info != nullptr && info->rules) {
        section(out, "SRUL", 1, 0, [&](Writer& w) { write_rules(w, *info->rules); });
    }
    if (full && info != nullptr) {
        section(out, "SCNI", 1, 0, [&](Writer& w) { write_scenario_info(w, *info); });
    }
    if (full) {
        section(out, "MAPW", 2, kRequired, [&](Writer& w) {
            // With `block_hashes` given, a fingerprint takes the map's place under the same tag
            // and version. The overload that returns a vector passes null, so savegames hold the
            // map itself.
            if (block_hashes != nullptr) {
                write_map_fingerprint(w, world, buildings, *block_hashes);
            } else {
                write_map(w, world, buildings);
            }
        });
    }
    // The rules of a running game win over those the scenario set. With neither there is no RULE
    // section at all.
    const Rules* rules = simulation != nullptr              ? &simulation->rules
                         : world.scenario_rules.has_value() ? &*world.scenario_rules
                                                            : nullptr;
    if (rules != nullptr) {
        section(out, "RULE", 1, kRequired, [&](Writer& w) { write_rules(w, *rules); });
    }
    section(out, "WRLD", 1, kRequired, [&](Writer& w) { write_world(w, world); });
    if (full) {
        section(out, "WRL2", 1, kRequired, [&](Writer& w) { w.u32(world.scenario_value); });
    }
    if (world.tutorial != 0) {
        // Any value other than 0 is stored as 1, so only the fact survives, not the number.
        section(out, "TUTR", 1, 0, [](Writer& w) { w.u8(1); });
    }
    // As with the other versions below, the content picks the layout, and the same number goes to
    // the frame and to the writer.
    const std::uint16_t islands = islands_version(world);
    section(out, "ISLE", islands, kRequired, [&](Writer& w) { write_islands(w, world, islands); });
    if (!full) {
        // The only section that uses `original`; a full stream ignores it, which is why
        // encode_game can pass an empty span.
        section(out, "TILE", 1, kRequired, [&](Writer& w) { write_tiles(w, world, buildings, original); });
    }
    section(out, "PLAY", 1, kRequired, [&](Writer& w) { write_players(w, world); });
    if (has_own_factions(world)) {
        const std::uint16_t factions = factions_version(world);
        // The section is marked required from version 2 on or when there is a neutral player;
        // otherwise it goes out without the flag.
        const std::uint16_t flags = factions >= 2 || has_neutral_player(world) ? kRequired : 0;
        section(out, "FACT", factions, flags, [&](Writer& w) { write_factions(w, world, factions); });
    }
    write_package_content(out, world);
    const std::uint16_t states = player_state_version(world);
    section(out, "PSTA", states, kRequired, [&](Writer& w) { write_player_state(w, world, states); });
    section(out, "MISN", 1, kRequired, [&](Writer& w) { write_missions(w, world); });
    section(out, "CITY", 1, kRequired, [&](Writer& w) { write_cities(w, world); });
    section(out, "CSTA", 1, kRequired, [&](Writer& w) { write_city_state(w, world); });
    section(out, "MLCK", 1, kRequired, [&](Writer& w) { write_material_clocks(w, world); });
    section(out, "CPOP", 1, kRequired, [&](Writer& w) { write_population_marks(w, world); });
    // Left out when there is nothing to store, like the ledgers behind it, while most city
    // sections are written even for a World without cities.
    if (has_give_up_counts(world)) {
        section(out, "CGUP", 1, 0, [&](Writer& w) { write_give_up_counts(w, world); });
    }
    if (has_ledgers(world)) {
        const std::uint16_t ledgers = ledgers_version(world);
        section(out, "GLDG", ledgers, 0, [&](Writer& w) { write_ledgers(w, world, ledgers); });
    }
    const std::uint16_t scores = scores_version(world);
    section(out, "SCOR", scores, kRequired, [&](Writer& w) { write_scores(w, world, scores); });
    section(out, "PROD", 1, kRequired, [&](Writer& w) { write_productions(w, world); });
    const std::uint16_t houses = houses_version(world);
    section(out, "HOUS", houses, kRequired, [&](Writer& w) { write_houses(w, world, houses); });
    section(out, "GROW", 1, kRequired, [&](Writer& w) { write_growth(w, world); });
    section(out, "COST", 1, kRequired, [&](Writer& w) { write_costs(w, world); });
    if (!full) {
        section(out, "SHIP", 1, 0, [&](Writer& w) { write_ships(w, world); });
    }
    section(out, "ANIM", 1, kRequired, [&](Writer& w) { write_animals(w, world); });
    section(out, "DISA", 1, kRequired, [&](Writer& w) { write_disasters(w, world); });
    const std::uint16_t volcanoes = volcanoes_version(world);
    section(out, "VOLC", volcanoes, kRequired, [&](Writer& w) { write_volcanoes(w, world, volcanoes); });
    const std::uint16_t fleet = fleet_version(world);
    section(out, "FLEE", fleet, kRequired, [&](Writer& w) { write_fleet(w, world, fleet); });
    const std::uint16_t epochs = epochs_version(world);
    section(out, "EPOC", epochs, kRequired, [&](Writer& w) { write_epochs(w, world, epochs); });
    section(out, "ARMY", 1, kRequired, [&](Writer& w) { write_army(w, world); });
    const std::uint16_t diplomacy = diplomacy_version(world);
    section(out, "DIPL", diplomacy, kRequired, [&](Writer& w) { write_diplomacy(w, world, diplomacy); });
    const std::uint16_t explored = explored_version(world);
    section(out, "XPLR", explored, kRequired, [&](Writer& w) { write_explored(w, world, explored); });
    section(out, "QUEU", 1, kRequired, [&](Writer& w) { write_queues(w, world); });
    section(out, "STNC", 1, kRequired, [&](Writer& w) { write_stances(w, world); });
    // The source file's chunks go only into full streams that are not hashed, so Worlds that
    // differ in nothing but their source give the same hash.
    if (!hashed && full && world.source) {
        section(out, "ORIG", 1, 0, [&](Writer& w) { write_source(w, *world.source); });
    }
    // The scripts are asked once for their states, which the hash reads too.
    const std::vector<ScriptState> scripts = simulation != nullptr && simulation->script_host != nullptr
                                                 ? simulation->script_host->save_states()
                                                 : std::vector<ScriptState>{};
    // A reference to one of two vectors that both outlive it, so nothing is copied. When a script
    // host runs, its answer counts even if it is empty; the World's kept states are not used in
    // its stead.
    const std::vector<ScriptState>& kept =
        simulation != nullptr && simulation->script_host != nullptr ? scripts : world.scripts;
    if (!kept.empty()) {
        const std::uint16_t version = script_states_version(kept);
        section(out, "SCRP", version, 0, [&](Writer& w) { write_script_states(w, kept, version); });
    }
    if (!world.package_scenario.empty()) {
        section(out, "SCEN", 1, 0, [&](Writer& w) { w.string(world.package_scenario); });
    }
    // The campaign's id, the part's number and the bytes carried over belong together and are
    // stored only when the World is part of a campaign.
    if (world.campaign_part) {
        section(out, "CAMP", 1, 0, [&](Writer& w) {
            w.string(world.campaign_part->campaign);
            w.u8(world.campaign_part->part);
            w.u8s(world.campaign_part->carried_bytes);
        });
    }
    if (!world.markers.empty()) {
        section(out, "MARK", 1, 0, [&](Writer& w) { write_markers(w, world.markers); });
    }
    if (!world.scenario_script.empty()) {
        section(out, "SLUA", 1, kRequired, [&](Writer& w) { w.string(world.scenario_script); });
    }
    // Editor state goes into full streams only. Unlike ORIG it is not held back from a hash, so a
    // change to it changes the hash of a full stream.
    if (full && !world.editor_state.empty()) {
        section(out, "EDIT", 1, 0, [&](Writer& w) { w.u8s(world.editor_state); });
    }
    if (world.planned_islands) {
        section(out, "PLAN", 1, kRequired, [&](Writer& w) { write_plan(w, *world.planned_islands); });
    }
    if (has_random_fertility(world)) {
        section(out, "RFRT", 1, 0, [&](Writer& w) { write_random_fertility(w, world); });
    }
    // The same predicate that write_claims filters by, so the section never holds an empty list.
    if (std::any_of(world.islands.begin(), world.islands.end(), has_claims)) {
        section(out, "CLMD", 1, 0, [&](Writer& w) { write_claims(w, world); });
    }
    // Unit groups stay out of the state hash: two games that differ only in their groups hash
    // alike. Blueprints, right below, do count.
    if (!hashed && has_group_members(world)) {
        section(out, "UGRP", 1, 0, [&](Writer& w) { write_unit_groups(w, world); });
    }
    // One list with entries is enough to write both.
    if (!world.blueprints.empty() || !world.blueprint_auto.empty()) {
        section(out, "BLUE", 1, 0, [&](Writer& w) { write_blueprints(w, world); });
    }
    // A running simulation writes its present state. Without one, the bytes the World kept are
    // copied unchanged, so a game that is loaded and saved again without running does not lose its
    // state. A World with neither gets no SIMU section.
    if (simulation != nullptr) {
        write_frame(out, tag_code("SIMU"), kSimuVersion, kRequired, [&] { simulation->save_state(out); });
    } else if (!world.simulation_state.empty()) {
        // Kept bytes may be of an older layout, so their version is taken from the bytes and is
        // not simply the current one.
        write_frame(out, tag_code("SIMU"), kept_state_version(world.simulation_state), kRequired,
                    [&] { out.append(world.simulation_state); });
    }
}

std::vector<std::uint8_t> encode_sections(const World& world, const assets::BuildingTable& buildings,
                                          const Simulation* simulation, TileMode tiles,
                                          std::span<const std::uint8_t> original, Origin origin) {
    halvkit::core::ByteWriter out;
    // Passes no block hashes, so a full stream made this way holds the whole map.
    encode_sections(out, world, buildings, simulation, tiles, original, origin, nullptr);
    return std::move(out.bytes);
}

}  // namespace tavro::sim::save
