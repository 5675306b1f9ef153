#include "tests/sim/save/save_fixture.h"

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

StreamBuilder& StreamBuilder::section(std::string_view tag, std::uint16_t version, std::uint16_t flags,
                                      std::span<const std::uint8_t> payload) {
    out.append(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
    out.u16(version);
    out.u16(flags);
    out.u32(static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return *this;
}

StreamBuilder& StreamBuilder::raw(std::span<const std::uint8_t> bytes) {
    out.append(bytes);
    return *this;
}

}  // namespace tavro::sim::fixture
