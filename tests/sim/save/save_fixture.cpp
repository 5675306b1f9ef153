#include "tests/sim/save/save_fixture.h"

#include <algorithm>
#include <string>

#include "sim/disasters/drought.h"
#include "sim/save/frame.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

namespace {

// Cells of every rotation and every byte 3, with owners, cities and
// variants, on both layers.
void vary_cells(IslandMap& map) {
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            const std::uint32_t i = y * map.width + x;
            MapCell& cell = map.cells[i];
            cell.rotation = static_cast<std::uint8_t>(i % 4);
            cell.stage = static_cast<std::uint8_t>(i % 16);
            cell.variant = static_cast<std::uint8_t>(i % 32);
            map.ground[i].stage = static_cast<std::uint8_t>((i + 5) % 16);
            map.ground[i].rotation = static_cast<std::uint8_t>((i + 1) % 4);
        }
    }
}

void place(WorldIsland& island, const assets::BuildingTable& table, std::uint32_t id, std::int32_t x,
           std::int32_t y, std::uint8_t rotation, std::uint8_t owner, std::uint8_t city) {
    (void)island.map.place(*table.by_id(id), x, y, rotation, 0, owner, city);
}

assets::SlotSet found_by(std::initializer_list<std::uint64_t> players) {
    assets::SlotSet set;
    for (const std::uint64_t p : players) set.insert(p);
    return set;
}

}  // namespace

SavedWorld::SavedWorld() : table(standard_table()), world(64, 48) {
    const assets::BuildingType& grass = *table.by_id(kGrass);
    WorldIsland first = make_island(1, 2, 2, 20, 12, &grass);
    vary_cells(first.map);
    place(first, table, kHouse, 3, 3, 1, 0, 0);
    place(first, table, kMarket, 6, 3, 2, 0, 0);
    place(first, table, kShipyard, 11, 6, 3, 0, 0);
    place(first, table, kCastle, 15, 6, 0, 1, 1);
    first.slots[0] = {1, 4, 5, 120000};
    first.slots[3] = {0, 7, 8, 0};
    first.craters = {{10, 2, 140}};
    first.deposits = {{2, 5, 9, found_by({0}), 1, 300}, {3, 1, 1, found_by({9, 40}), 0, 12}};
    first.set_explored(0);
    first.set_explored(1);
    first.census_step = 2;
    first.drought = 3;
    first.drought_end_ms = 90000;
    first.drought_start = 1;
    first.flag2 = 1;
    first.fertility = 0x12;
    (void)world.add_island(std::move(first), &table);

    WorldIsland second = make_island(2, 30, 20, 16, 16, &grass);
    place(second, table, kHouse, 2, 2, 3, 1, 0);
    second.deposits = {{2, 3, 3, found_by({0, 1, 2, 3, 31, 32, 40}), 0, 40}};
    second.set_explored(1);
    (void)world.add_island(std::move(second), &table);

    Player person = make_player(PlayerKind::human);
    person.name = "Ann";
    person.gold = 5000;
    Player computer = make_player(PlayerKind::computer);
    computer.name = "Bo";
    world.players = {person, computer};
    world.diplomacy.reset(world.players, world.factions);
    world.add_city(make_city(0, 0, 0));
    world.add_city(make_city(0, 1, 1));
    CostBuilding shipyard;
    shipyard.kind = CostBuilding::shipyard;
    shipyard.x = 11;
    shipyard.y = 6;
    CostBuilding castle;
    castle.kind = CostBuilding::military;
    castle.x = 15;
    castle.y = 6;
    world.add_cost_building(shipyard);
    world.add_cost_building(castle);

    ScenarioInfo info;
    info.names = {{"en", "The Bay"}, {"de", "Die Bucht"}};
    info.briefings = {{"en", "Build a town.\nThen another."}, {"de", "Baue eine Stadt."}};
    info.difficulty = 3;
    info.author = "Tavrolan";
    info.version = "1.2";
    info.limits = true;
    Rules rules;
    rules.ships = 3;
    info.rules = rules;
    world.scenario_info = info;
    world.markers = {{"harbour", 0, 5, 5, 1, 1}, {"north", 1, 0, 0, 10, 4}};
    const std::string_view notes = "script=bay.lua\nkeep the north free\n";
    world.editor_state.assign(notes.begin(), notes.end());
    world.package_scenario = "bay:first";
    world.edited = true;
}

PlayersWorld::PlayersWorld() : table(standard_table()), world(96, 48) {
    const assets::BuildingType& grass = *table.by_id(kGrass);
    const std::uint16_t numbers[8] = {1, 2, 3, 4, 5, 6, 255, 256};
    for (std::uint32_t i = 0; i < 8; ++i) {
        WorldIsland island = make_island(numbers[i], 2 + 11 * i, 4 + 3 * (i % 4), 9, 8, &grass);
        island.epoch = static_cast<std::uint8_t>(i);
        island.header().epoch = island.epoch;
        (void)world.add_island(std::move(island), &table);
    }
    world.island_epoch = 5;

    Faction corsairs;
    corsairs.id = "pkg:corsairs";
    corsairs.behaviour = FactionBehaviour::pirates;
    corsairs.nest_scaling = {1, 2, 3, 4, 5};
    corsairs.reach_players = 9;
    Faction guild;
    guild.id = "pkg:guild";
    guild.scripted = true;
    guild.ship_scaling = {6, 7, 8, 9, 10};
    std::vector<Faction> factions = base_factions();
    factions.push_back(corsairs);
    factions.push_back(guild);
    world.set_factions(std::move(factions));

    Player person = make_player(PlayerKind::human);
    person.name = "Ann";
    person.colour = 3;
    person.gold = 125000;
    person.unlocked[0] = 0x00FF00F1;
    person.built_once_a = 1;
    person.group13_limit = 2;
    person.group14_count = 1;
    person.mission = 255;
    person.victories = 3;
    person.bankrupt_rounds = 4;
    person.empty_rounds = 5;
    person.purchases = 480 * 1000;
    person.sales = -7;
    person.set_character(Player::kPartnerSizeRule | Player::kOwnDevelopmentRule);
    person.partner_size_limit() = 300;
    person.own_size_target() = 200;
    person.own_development_target() = 4;
    person.partner_development_limit() = 2;
    person.gates_closed() = 1;
    person.cheat_switch() = 1;
    person.player_id = 0x1234567890ABull;
    Player computer = make_player(PlayerKind::computer);
    computer.name = "Bo";
    computer.colour = 1;
    computer.gold = -300;
    Player trader = make_player(PlayerKind::nobody, 1);
    trader.name = "Trader";
    Player pirates = make_player(PlayerKind::nobody, 5);
    pirates.name = "Corsairs";
    pirates.set_character(Player::kLastingPiratePeace);
    Player natives = make_player(PlayerKind::nobody, 3);
    natives.name = "Natives";
    Player neutral = make_player(PlayerKind::nobody, 4);
    neutral.state = PlayerState::gone;
    Player guildsman = make_player(PlayerKind::computer, 6);
    guildsman.name = "Guild";
    guildsman.won = 1;
    world.players = {person, computer, trader, pirates, natives, neutral, guildsman};
    world.diplomacy.reset(world.players, world.factions);

    rules.ships = 12;
    rules.volcanoes = 3;
    rules.cheats = 1;
    rules.victory.minutes = 90;
    world.scenario_rules = rules;

    world.time_ms = 3'600'050;
    world.city_name_cursor = 7;
    world.drought_level = 3;
    world.flags = World::kNoFreeTradersFlag;
    world.next_drought_ms = 3'650'000;  // droughts may begin 1000 ticks on
    world.drought_pattern = 21 | kDroughtPhaseDrawn;
    for (std::size_t i = 0; i < world.random.size(); ++i) {
        for (std::size_t k = 0; k < 3 * i + 1; ++k) (void)world.random[i].next();
    }
    for (std::size_t k = 0; k < world.house_clocks.size(); ++k) {
        world.house_clocks[k] = static_cast<std::uint32_t>(1000 * k + 17);
        world.house_phases[k] = static_cast<std::uint8_t>(k % 8);
    }
    for (std::size_t k = 0; k < world.growth.timers.size(); ++k) {
        world.growth.timers[k] = static_cast<std::uint32_t>(900 * k + 3);
        world.growth.phases[k] = static_cast<std::uint8_t>((k + 3) % 8);
    }
    world.next_disaster_number = 41;
    world.scenario_value = 2400;
}

StreamBuilder& StreamBuilder::section(std::string_view tag, std::uint16_t version, std::uint16_t flags,
                                      std::span<const std::uint8_t> payload) {
    out.append(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
    out.u16(version);
    out.u16(flags);
    out.u32(static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return *this;
}

std::vector<std::uint8_t> without_sections(std::span<const std::uint8_t> stream,
                                           std::initializer_list<std::string_view> tags) {
    halvkit::core::ByteReader in(stream);
    StreamBuilder kept;
    while (const auto frame = save::read_frame(in)) {
        const std::string name = save::tag_name(frame->tag);
        if (std::find(tags.begin(), tags.end(), name) != tags.end()) continue;
        kept.section(name, frame->version, frame->flags, frame->payload);
    }
    return kept.bytes();
}

StreamBuilder& StreamBuilder::raw(std::span<const std::uint8_t> bytes) {
    out.append(bytes);
    return *this;
}

}  // namespace tavro::sim::fixture
