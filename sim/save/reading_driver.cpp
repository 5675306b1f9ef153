/*
 * Turns a stream of tagged sections into a World in passes that all run through walk_sections,
 * which checks headers, repeats and versions and hands each supported section to a callback.
 * world_from_sections makes the base World from the map; apply_sections then gathers the other
 * sections in a Decoded and applies them in one step at the end. packages_from_sections is a pass
 * of its own that only wants the package list. No section is decoded with the help of another
 * one's result in the same pass, so their order in the stream does not matter.
 */
#include "sim/save/reading_driver.h"

#include <algorithm>
#include <array>
#include <optional>

#include "assets/building_table.h"
#include "sim/save/apply.h"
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
#include "sim/save/scenario_sections.h"
#include "sim/save/score_section.h"
#include "sim/save/section_sizes.h"
#include "sim/save/ship_section.h"
#include "sim/save/tile_section.h"
#include "sim/save/wild_sections.h"
#include "sim/save/world_section.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace hc = halvkit::core;

namespace {

// One row of the table that decides what is read. A version above `highest` is treated just like a
// tag that has no row.
struct KnownTag {
    std::uint32_t tag;
    std::uint16_t highest;  // the highest version read
    bool read;              // this build has its reader
};

// Every tag a save may hold. A tag whose reader is still to come is skipped as of a
// newer program (refused when required), so that no save is read in part as
// if it were whole.
constexpr std::array<KnownTag, 68> kTags = {{
    {tag_code("META"), 1, true}, {tag_code("EDTD"), 1, true}, {tag_code("SRUL"), 1, true},
    {tag_code("SCNI"), 1, true}, {tag_code("MAPW"), 2, true}, {tag_code("RULE"), 1, true},
    {tag_code("WRLD"), 1, true}, {tag_code("WRL2"), 1, true}, {tag_code("TUTR"), 1, true},
    {tag_code("ISLE"), 3, true}, {tag_code("TILE"), 1, true}, {tag_code("PLAY"), 1, true},
    {tag_code("FACT"), 2, true}, {tag_code("BALA"), 9, true}, {tag_code("BLDV"), 1, true},
    {tag_code("FIGV"), 1, true}, {tag_code("AIOR"), 1, true}, {tag_code("AIPR"), 1, true},
    {tag_code("SLOT"), 3, true}, {tag_code("CLIM"), 3, true}, {tag_code("GOOD"), 1, true},
    {tag_code("GPIC"), 1, true}, {tag_code("CLAS"), 1, true}, {tag_code("CPUB"), 2, true},
    {tag_code("LEVL"), 1, true}, {tag_code("LMSG"), 1, true}, {tag_code("UNLK"), 1, true},
    {tag_code("OWNB"), 1, true}, {tag_code("OWNF"), 1, true}, {tag_code("PACK"), 1, true},
    {tag_code("PSTA"), 5, true}, {tag_code("MISN"), 1, true}, {tag_code("CITY"), 1, true},
    {tag_code("CSTA"), 1, true}, {tag_code("MLCK"), 1, true}, {tag_code("CPOP"), 1, true},
    {tag_code("CGUP"), 1, true}, {tag_code("GLDG"), 2, true}, {tag_code("SCOR"), 2, true},
    {tag_code("PROD"), 1, true}, {tag_code("HOUS"), 2, true}, {tag_code("GROW"), 1, true},
    {tag_code("COST"), 1, true}, {tag_code("SHIP"), 1, true}, {tag_code("ANIM"), 1, true},
    {tag_code("DISA"), 1, true}, {tag_code("VOLC"), 2, true}, {tag_code("FLEE"), 7, true},
    {tag_code("EPOC"), 2, true}, {tag_code("ARMY"), 1, true}, {tag_code("DIPL"), 2, true},
    {tag_code("XPLR"), 2, true}, {tag_code("QUEU"), 1, true}, {tag_code("STNC"), 1, true},
    {tag_code("ORIG"), 1, true}, {tag_code("SCRP"), 2, true}, {tag_code("SCEN"), 1, true},
    {tag_code("CAMP"), 1, true}, {tag_code("MARK"), 1, true}, {tag_code("SLUA"), 1, true},
    {tag_code("EDIT"), 1, true}, {tag_code("PLAN"), 1, true}, {tag_code("RFRT"), 1, true},
    {tag_code("CLMD"), 1, true}, {tag_code("UGRP"), 1, true}, {tag_code("BLUE"), 1, true},
    {tag_code("SIMU"), 2, true}, {tag_code("SOLD"), 1, true},
}};

// The pointer leads into the constant table, so it stays valid for the whole run; a tag without a
// row gives null.
const KnownTag* known(std::uint32_t tag) {
    const auto found =
        std::find_if(kTags.begin(), kTags.end(), [tag](const KnownTag& k) { return k.tag == tag; });
    return found == kTags.end() ? nullptr : &*found;
}

// Version 0 is refused as well. PSTA, for example, is read in versions 1 to 5, and a version 6
// counts as unsupported. Because of this test the section readers get only versions from 1 to
// their row's `highest`.
bool supported(const Frame& frame) {
    const KnownTag* tag = known(frame.tag);
    return tag != nullptr && tag->read && frame.version >= 1 && frame.version <= tag->highest;
}

hc::Error stream_damaged(std::string message) {
    return hc::Error{hc::ErrorKind::damaged, std::move(message)};
}

// Reads one payload with a reader over exactly its bytes; damaged when the
// reader failed or left bytes over.
template <typename Read>
bool read_whole(std::span<const std::uint8_t> payload, const Read& read) {
    // Each of the three objects holds a reference to the one before it, so they must be made in
    // this order and live until the last check.
    hc::ByteReader bytes(payload);
    StateIn state(bytes);
    Reader in{state};
    read(in);
    // Bytes left over mean that the payload and its reader disagree about the layout, even when
    // each value read looked right. A WRL2 payload of 5 bytes fails here, since its reader takes
    // only 4.
    return in.ok() && bytes.remaining() == 0;
}

// The short ships rebuild the World's only without the full ship records; one
// that lies outside the World is left out, so that the rest still loads.
void drop_ships_outside(const World& world, Decoded& decoded, std::vector<std::string>* warnings) {
    // With full ship records the short ships are not used, so they are left as they are and no
    // warning is given.
    if (decoded.fleet || !decoded.ships) return;
    auto& ships = *decoded.ships;
    // Positions run from 0 to the side minus 1, so a ship with x equal to the width is already
    // outside.
    const auto outside = [&](const Ship& ship) { return ship.x >= world.width || ship.y >= world.height; };
    // The ships that stay keep their order and move to the front; `left` marks where the rest
    // begins. However many are dropped, one warning is given.
    const auto left = std::remove_if(ships.begin(), ships.end(), outside);
    if (left != ships.end() && warnings != nullptr)
        warnings->push_back("a ship outside the world was left out");
    ships.erase(left, ships.end());
}

// Used for the names of script packages and of campaigns, both of which need from 1 to kMostName
// bytes.
bool good_name(const std::string& name) {
    return !name.empty() && name.size() <= kMostName;
}

// A generator's increment is odd; a state or increment cut off falls back to
// the generator's start.
void read_script_state(Reader& in, ScriptState& state, std::uint16_t version) {
    in.string(state.package);
    // Set before anything can fail, so the increment is odd whatever the payload holds.
    state.random_increment = 1;
    // Measured before the state is taken, so 16 means that both u64 values are there. With 12
    // bytes left the state is read, the increment falls short and fails the reader, and
    // random_increment stays 1.
    const std::uint64_t start = in.remaining();
    state.random_state = in.u64();
    if (start >= 8) {
        const std::uint64_t increment = in.u64();
        // Setting the lowest bit keeps the increment odd: 6 becomes 7, and 7 stays 7.
        if (start >= 16) state.random_increment = increment | 1;
    }
    in.u8s(state.state);
    // Version 1 ends after the state bytes; reading on would take the next script's name for
    // campaign bytes. `campaign` then keeps its default.
    if (version >= 2) in.u8s(state.campaign);
    if (!good_name(state.package)) in.fail();
}

void read_campaign(Reader& in, World::CampaignPart& part) {
    in.string(part.campaign);
    part.part = in.u8();
    in.u8s(part.carried_bytes);
    // Parts count from 0, so the highest part accepted is kCampaignParts - 1.
    if (!good_name(part.campaign) || part.part >= kCampaignParts) in.fail();
}

void read_claimed_island(Reader& in, Decoded::ClaimedIsland& island) {
    island.island = in.u16();
    // A list inside a list: each island brings its own tile count. A tile that fails stops this
    // list and, through the shared reader, the list of islands around it. A tile takes 5 bytes,
    // two u16 and the claim.
    in.list(island.tiles, kClaimedTileSize, [&](Decoded::ClaimedTile& tile) {
        tile.x = in.u16();
        tile.y = in.u16();
        tile.claim = in.u8();
    });
}

void read_unit_groups(Reader& in, std::vector<UnitGroups>& entries) {
    in.list(entries, kGroupsSize, [&](UnitGroups& groups) {
        // The number of groups comes from UnitGroups and not from the payload, so each group has
        // its own member count there, also when it is empty. Changing how many groups the type
        // holds would change the layout.
        for (std::vector<GroupMember>& group : groups) {
            // This leaves only the lambda for one entry; the outer list then stops by itself,
            // because the reader is no longer ok.
            if (!in.ok()) return;
            in.list(group, kMemberSize, [&](GroupMember& member) {
                member.kind = in.u8() != 0 ? GroupMember::Kind::ship : GroupMember::Kind::land_unit;
                member.id = in.u32();
                // The offsets are signed but stored as u16, so the cast brings back negative ones:
                // 65535 becomes -1.
                member.offset_x = static_cast<std::int16_t>(in.u16());
                member.offset_y = static_cast<std::int16_t>(in.u16());
            });
        }
    });
}

void read_blueprints(Reader& in, Decoded::BlueprintPart& part) {
    in.list(part.blueprints, kBlueprintSize, [&](Blueprint& blueprint) {
        blueprint.player = in.u8();
        blueprint.island = in.u16();
        blueprint.building = in.u32();
        blueprint.x = in.i32();
        blueprint.y = in.i32();
        blueprint.rotation = in.u8();
        blueprint.animation = in.u8();
    });
    // The second list begins where the first one ends. After a failure that place is unknown, so
    // `automatic` is left as it was.
    if (!in.ok()) return;
    in.list(part.automatic, kAutomaticSize, [&](BlueprintAuto& city) {
        city.player = in.u8();
        city.island = in.u16();
        city.city = in.u8();
    });
}

}  // namespace

// 0 stands for a tag without a row; it cannot be mistaken for a real version, since those start at
// 1.
std::uint16_t highest_version(std::uint32_t tag) {
    const KnownTag* found = known(tag);
    return found == nullptr ? 0 : found->highest;
}

// Reads one section into its place in `decoded` and returns false when the payload is damaged or
// the tag has no case. A new section needs a row in kTags as well as a case here: with the row
// alone its payload would be reported as damaged, with the case alone walk_sections would skip or
// refuse it before it got here. After a false, `decoded` may hold a half-read part and must not be
// applied.
bool decode_section(Decoded& decoded, const Frame& frame, std::size_t island_count,
                    const assets::BuildingTable& buildings) {
    const std::span<const std::uint8_t> payload = frame.payload;
    switch (frame.tag) {
        // world_from_sections takes what it needs from these two, so here they only have to count
        // as read.
        case tag_code("META"):
        case tag_code("MAPW"):
            return true;
        // Kept as raw bytes without a reader, so no content and no length, not even 0, makes this
        // section damaged.
        case tag_code("ORIG"):
            decoded.origin_bytes.assign(payload.begin(), payload.end());
            return true;
        // Also a raw copy. An empty payload still sets the optional, which keeps it apart from a
        // save without the section.
        case tag_code("SIMU"):
            decoded.simulation_state.emplace(payload.begin(), payload.end());
            return true;
        case tag_code("RULE"):
            return read_whole(payload, [&](Reader& in) { decoded.rules = read_rules(in); });
        // SRUL has the same layout as RULE and shares its reader, so a change to read_rules
        // changes both sections. Only the place where the result goes differs.
        case tag_code("SRUL"):
            return read_whole(payload, [&](Reader& in) { decoded.scenario_rules = read_rules(in); });
        case tag_code("EDTD"):
            return read_whole(payload, [&](Reader& in) { decoded.edited = in.u8() != 0; });
        // The part is made first and filled in place, so it exists even when the reading fails.
        // That does no harm, because apply_sections returns the error before anything is applied.
        case tag_code("SCNI"):
            return read_whole(payload,
                              [&](Reader& in) { read_scenario_info(in, decoded.scenario_info.emplace()); });
        case tag_code("SCEN"):
            return read_whole(payload, [&](Reader& in) {
                std::string& name = decoded.scenario_name.emplace();
                in.string(name);
                // The length is checked only after the string is read, and an empty name is
                // refused: a scenario without a name has to leave the section out. The editor
                // notes and the scenario script below follow the same rule with their own limits.
                if (name.empty() || name.size() > kMostScenarioName) in.fail();
            });
        case tag_code("MARK"):
            return read_whole(payload, [&](Reader& in) { read_markers(in, decoded.markers.emplace()); });
        case tag_code("EDIT"):
            return read_whole(payload, [&](Reader& in) {
                std::vector<std::uint8_t>& notes = decoded.editor_state.emplace();
                in.u8s(notes);
                if (notes.empty() || notes.size() > kMostEditorNotes) in.fail();
            });
        case tag_code("TUTR"):
            return read_whole(payload, [&](Reader& in) { decoded.tutorial = in.u8() != 0; });
        case tag_code("TILE"):
            return read_whole(payload, [&](Reader& in) { decoded.tiles = read_tiles(in, buildings); });
        // The version goes to each script's reader, since it decides whether campaign bytes follow
        // the state.
        case tag_code("SCRP"):
            return read_whole(payload, [&](Reader& in) {
                in.list(decoded.scripts.emplace(), kScriptStateSize,
                        [&](ScriptState& state) { read_script_state(in, state, frame.version); });
            });
        case tag_code("CAMP"):
            return read_whole(payload, [&](Reader& in) {
                // Made from a value: clang does not take the nested record as
                // default-constructible here.
                read_campaign(in, decoded.campaign.emplace(World::CampaignPart{}));
            });
        case tag_code("SLUA"):
            return read_whole(payload, [&](Reader& in) {
                std::string& script = decoded.scenario_script.emplace();
                in.string(script);
                if (script.empty() || script.size() > kMostScenarioScript) in.fail();
            });
        case tag_code("PLAN"):
            return read_whole(
                payload, [&](Reader& in) { read_planned_islands(in, decoded.planned_islands.emplace()); });
        // A bare list: a u32 count, then one u16 for each island.
        case tag_code("RFRT"):
            return read_whole(payload, [&](Reader& in) {
                in.list(decoded.random_fertility_islands.emplace(), kIslandNumberSize,
                        [&](std::uint16_t& number) { number = in.u16(); });
            });
        case tag_code("CLMD"):
            return read_whole(payload, [&](Reader& in) {
                in.list(decoded.claims.emplace(), kClaimedIslandSize,
                        [&](Decoded::ClaimedIsland& island) { read_claimed_island(in, island); });
            });
        case tag_code("UGRP"):
            return read_whole(payload,
                              [&](Reader& in) { read_unit_groups(in, decoded.unit_groups.emplace()); });
        case tag_code("BLUE"):
            return read_whole(payload,
                              [&](Reader& in) { read_blueprints(in, decoded.blueprints.emplace()); });
        case tag_code("ISLE"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.islands = read_islands(in, frame.version); });
        case tag_code("XPLR"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.explored = read_explored(in, frame.version); });
        case tag_code("WRLD"):
            return read_whole(payload, [&](Reader& in) { decoded.world = read_world(in); });
        case tag_code("WRL2"):
            return read_whole(payload, [&](Reader& in) { decoded.world_extra = in.u32(); });
        case tag_code("PLAY"):
            return read_whole(payload, [&](Reader& in) { decoded.players = read_players(in); });
        case tag_code("FACT"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.factions = read_factions(in, frame.version); });
        case tag_code("BALA"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.balance = read_balance(in, frame.version); });
        case tag_code("BLDV"):
            // Needs the building table of the running program, so the result depends on more than
            // the payload; TILE and OWNB are read the same way.
            return read_whole(
                payload, [&](Reader& in) { decoded.building_values = read_building_values(in, buildings); });
        case tag_code("FIGV"):
            return read_whole(payload, [&](Reader& in) { decoded.figure_values = read_figure_values(in); });
        case tag_code("AIOR"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.computer_orders = read_computer_orders(in); });
        case tag_code("AIPR"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.computer_producers = read_computer_producers(in); });
        case tag_code("SLOT"):
            return read_whole(payload, [&](Reader& in) {
                decoded.computer_slots = read_computer_slots(in, frame.version);
            });
        case tag_code("CLIM"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.climates = read_climates(in, frame.version); });
        case tag_code("GOOD"):
            return read_whole(payload, [&](Reader& in) { decoded.goods = read_goods(in); });
        case tag_code("GPIC"):
            return read_whole(payload, [&](Reader& in) { decoded.good_pictures = read_good_pictures(in); });
        case tag_code("CLAS"):
            return read_whole(payload, [&](Reader& in) { decoded.resident_classes = read_classes(in); });
        case tag_code("CPUB"):
            return read_whole(payload, [&](Reader& in) {
                decoded.class_public_buildings = read_class_public_buildings(in, frame.version);
            });
        case tag_code("LEVL"):
            return read_whole(payload, [&](Reader& in) { decoded.levels = read_levels(in); });
        case tag_code("LMSG"):
            return read_whole(payload, [&](Reader& in) { decoded.level_messages = read_level_messages(in); });
        case tag_code("UNLK"):
            return read_whole(payload, [&](Reader& in) { decoded.unlocks = read_unlocks(in); });
        case tag_code("OWNB"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.own_buildings = read_own_buildings(in, buildings); });
        case tag_code("OWNF"):
            return read_whole(payload, [&](Reader& in) { decoded.own_figures = read_own_figures(in); });
        case tag_code("PACK"):
            return read_whole(payload, [&](Reader& in) { decoded.packages = read_packages(in); });
        case tag_code("PSTA"):
            return read_whole(payload, [&](Reader& in) {
                decoded.player_states = read_player_state(in, frame.version);
                // Version 1 entries lack the diplomatic character. Its fields are then at their
                // defaults, which look just like saved zeros, so this flag has to tell the two
                // apart.
                decoded.player_states_full = frame.version > 1;
            });
        case tag_code("EPOC"):
            return read_whole(payload, [&](Reader& in) { decoded.epochs = read_epochs(in, frame.version); });
        // The missions name islands by index. `island_count` must therefore be that of the World
        // being loaded, which has its islands from the map by then.
        case tag_code("MISN"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.missions = read_missions(in, island_count); });
        case tag_code("CITY"):
            return read_whole(payload, [&](Reader& in) { decoded.cities = read_cities(in); });
        case tag_code("CSTA"):
            return read_whole(payload, [&](Reader& in) { decoded.city_stats = read_city_state(in); });
        case tag_code("MLCK"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.material_clocks = read_material_clocks(in); });
        case tag_code("CPOP"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.population_marks = read_population_marks(in); });
        case tag_code("CGUP"):
            return read_whole(payload, [&](Reader& in) { decoded.give_up_counts = read_give_up_counts(in); });
        case tag_code("GLDG"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.ledgers = read_ledgers(in, frame.version); });
        case tag_code("SCOR"):
            return read_whole(payload, [&](Reader& in) { decoded.scores = read_scores(in, frame.version); });
        case tag_code("PROD"):
            return read_whole(payload, [&](Reader& in) { decoded.productions = read_productions(in); });
        case tag_code("HOUS"):
            return read_whole(payload, [&](Reader& in) { decoded.houses = read_houses(in, frame.version); });
        case tag_code("GROW"):
            return read_whole(payload, [&](Reader& in) { decoded.growth = read_growth(in); });
        case tag_code("COST"):
            return read_whole(payload, [&](Reader& in) { decoded.cost_buildings = read_costs(in); });
        // Ships may come in this short form or in the full records of FLEE. Both are kept here,
        // and drop_ships_outside looks at the short ones only when the full ones are absent.
        case tag_code("SHIP"):
            return read_whole(payload, [&](Reader& in) { decoded.ships = read_ships(in); });
        case tag_code("ANIM"):
            return read_whole(payload, [&](Reader& in) { decoded.animals = read_animals(in); });
        case tag_code("DISA"):
            return read_whole(payload, [&](Reader& in) { decoded.disasters = read_disasters(in); });
        case tag_code("VOLC"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.volcanoes = read_volcanoes(in, frame.version); });
        case tag_code("FLEE"):
            return read_whole(payload, [&](Reader& in) { decoded.fleet = read_fleet(in, frame.version); });
        case tag_code("ARMY"):
            return read_whole(payload, [&](Reader& in) { decoded.army = read_army(in); });
        case tag_code("SOLD"):
            return read_whole(payload, [&](Reader& in) { decoded.legacy_soldiers = read_soldiers(in); });
        case tag_code("DIPL"):
            return read_whole(payload,
                              [&](Reader& in) { decoded.diplomacy = read_diplomacy(in, frame.version); });
        // Two lists in one payload, ships first. They are appended to `decoded` and not assigned,
        // which works because walk_sections lets each tag through only once; the stances below
        // rely on the same.
        case tag_code("QUEU"):
            return read_whole(
                payload, [&](Reader& in) { read_queues(in, decoded.ship_queues, decoded.soldier_queues); });
        case tag_code("STNC"):
            return read_whole(payload, [&](Reader& in) {
                read_stances(in, decoded.ship_stances, decoded.soldier_stances);
            });
        // Reached only by a tag without a case, which the caller then reports as damaged.
        default:
            return false;
    }
}

// Calls `section` for each supported section in stream order and stops at the first error.
// Sections before the error have been handed over by then, so a callback should gather its results
// and leave their use until the walk has succeeded. `warnings` may be null, and skipped sections
// then go unreported.
hc::Result<hc::Ok> walk_sections(std::span<const std::uint8_t> stream, std::vector<std::string>* warnings,
                                 const std::function<hc::Result<hc::Ok>(const Frame&)>& section) {
    hc::ByteReader in(stream);
    std::vector<std::uint32_t> seen;
    while (in.remaining() > 0) {
        const std::optional<Frame> frame = read_frame(in);
        // Without a readable header the start of the next section is unknown, so the walk cannot
        // skip ahead and has to end.
        if (!frame) return stream_damaged("TAVRO: damaged section header");
        // Asked before the version is looked at, so a repeated section is damage even when its tag
        // is unknown. Without this a second section would replace or extend what the first one
        // gave.
        if (std::find(seen.begin(), seen.end(), frame->tag) != seen.end()) {
            return stream_damaged("TAVRO: section " + tag_name(frame->tag) + " twice");
        }
        seen.push_back(frame->tag);
        if (!supported(*frame)) {
            const std::string what =
                "section " + tag_name(frame->tag) + " (version " + std::to_string(frame->version) + ")";
            // The flag decides what a section this build cannot read means: a required one ends
            // the load, any other costs a warning and the walk goes on behind its payload. PSTA in
            // version 6 without the flag, for example, is skipped and the players keep their
            // defaults for it.
            if ((frame->flags & kRequired) != 0) {
                return hc::Error{hc::ErrorKind::unsupported, "TAVRO: " + what + " needs a newer Tavrolan"};
            }
            if (warnings != nullptr) warnings->push_back(what + " is of a newer Tavrolan and was skipped");
            continue;
        }
        HALVKIT_TRY(std::ignore, section(*frame));
    }
    return hc::Ok{};
}

// The result has three forms: an error, no value when the save has no PACK section, and a list
// that may be empty when it has one. The walk goes on after PACK is found, so a damaged header or
// a repeated section further on is still an error. The payloads of other sections are not looked
// into.
hc::Result<std::optional<std::vector<assets::ContentPackage>>> packages_from_sections(
    std::span<const std::uint8_t> stream) {
    std::optional<std::vector<assets::ContentPackage>> packages;
    // No warning list is passed, so sections skipped in this pass are not mentioned.
    HALVKIT_TRY(std::ignore, walk_sections(stream, nullptr, [&](const Frame& frame) -> hc::Result<hc::Ok> {
                    if (frame.tag != tag_code("PACK")) return hc::Ok{};
                    if (!read_whole(frame.payload, [&](Reader& in) { packages = read_packages(in); }))
                        return stream_damaged("TAVRO: damaged section PACK");
                    return hc::Ok{};
                }));
    return packages;
}

// The first of the two loading passes. It gives a World made from the map alone; the players,
// cities, units and the rest come with apply_sections, which needs this World for its island count
// and its size.
hc::Result<World> world_from_sections(std::span<const std::uint8_t> stream,
                                      const assets::BuildingTable& buildings,
                                      std::vector<std::string>* warnings) {
    // Two layers with different meanings: an empty optional is a save without a map, and a Result
    // holding an error is a map that could not be read.
    std::optional<hc::Result<World>> base;
    // True from the start, so a save without META gives no warning about its game data.
    bool same_data = true;
    HALVKIT_TRY(std::ignore, walk_sections(stream, warnings, [&](const Frame& frame) -> hc::Result<hc::Ok> {
                    if (frame.tag == tag_code("MAPW")) {
                        hc::ByteReader bytes(frame.payload);
                        StateIn state(bytes);
                        Reader in{state};
                        // read_map reports failure through its own Result, which is kept until the
                        // walk is over.
                        base = read_map(in, buildings, frame.version);
                    } else if (frame.tag == tag_code("META")) {
                        // The fingerprint of the building data is the u64 at byte 16, so META
                        // needs at least 24 bytes to hold it. A shorter one gives no value and
                        // counts as other data. Either of the two fingerprints of the current
                        // table is accepted.
                        const auto saved = hc::ByteReader(frame.payload).u64_at(16);
                        same_data = saved && (*saved == buildings_fingerprint(buildings) ||
                                              *saved == original_buildings_fingerprint(buildings));
                    }
                    return hc::Ok{};
                }));
    // The optional has to be asked first, since the next line looks inside it.
    if (!base) return stream_damaged("save: no map");
    if (!base->ok()) return std::move(*base).error();
    // Other game data only leads to a warning, and the World is returned all the same.
    if (warnings != nullptr && !same_data) {
        warnings->push_back(
            "the save was made with other game data (haeuser.cod); buildings are matched by id");
    }
    return std::move(*base).value();
}

// The second pass, run on a World that already has its map. Everything is decoded before
// apply_decoded is called, so a damaged section, a refused version or a missing part returns an
// error with the World still as it was passed in.
hc::Result<hc::Ok> apply_sections(World& world, const assets::BuildingTable& buildings,
                                  std::span<const std::uint8_t> stream, std::vector<std::string>* warnings) {
    Decoded decoded;
    HALVKIT_TRY(std::ignore, walk_sections(stream, warnings, [&](const Frame& frame) -> hc::Result<hc::Ok> {
                    if (!decode_section(decoded, frame, world.islands.size(), buildings))
                        return stream_damaged("TAVRO: damaged section " + tag_name(frame.tag));
                    return hc::Ok{};
                }));
    // Done after the walk, because FLEE may come after SHIP in the stream, and only then is it
    // known whether the short ships are used at all.
    drop_ships_outside(world, decoded, warnings);
    // Only these three parts are demanded here. A save without one of the others goes on to
    // apply_decoded, which finds that part unset.
    if (!decoded.world || !decoded.islands || !decoded.players) {
        return stream_damaged("TAVRO: the world, its islands or its players are missing");
    }
    return apply_decoded(world, decoded);
}

}  // namespace tavro::sim::save
