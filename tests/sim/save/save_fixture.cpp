/*
 * Fills worlds with known, mostly distinct values for the save tests, and takes streams of
 * sections apart or builds them. SavedWorld stands alone with two islands and scenario data. The
 * other constructors fill one kind of state each and write into entries that must be there
 * already: TownsWorld needs the players of PlayersWorld, ForcesWorld the cities and cost buildings
 * of TownsWorld, NotesWorld the first ship and soldier of ForcesWorld. The functions at the end
 * work on encoded bytes: they build frames, drop or pick sections by tag, and decode a single
 * payload.
 */
#include "tests/sim/save/save_fixture.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "assets/chunk_file.h"
#include "sim/building_values.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/save/frame.h"
#include "sim/save/reading_driver.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim::fixture {

namespace {

// Cells of every rotation and every byte 3, with owners, cities and
// variants, on both layers.
void vary_cells(IslandMap& map) {
    for (std::uint32_t y = 0; y < map.height; ++y) {
        for (std::uint32_t x = 0; x < map.width; ++x) {
            // Cells lie row by row. The offsets 5 and 1 below make the ground differ from the
            // upper layer in each cell, so swapped layers are noticed: cell 23 has stage 7 and
            // rotation 3 above, stage 12 and rotation 0 on the ground.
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

// The coordinates are cells of the island, not of the world. The id must be one the table has, as
// the type found is dereferenced directly.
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
    // Comes before the buildings are placed, because it writes the rotation and variant of every
    // cell and would overwrite theirs.
    vary_cells(first.map);
    place(first, table, kHouse, 3, 3, 1, 0, 0);
    place(first, table, kMarket, 6, 3, 2, 0, 0);
    place(first, table, kShipyard, 11, 6, 3, 0, 0);
    place(first, table, kCastle, 15, 6, 0, 1, 1);
    first.slots[0] = {1, 4, 5, 120000};
    first.slots[3] = {0, 7, 8, 0};
    first.craters = {{10, 2, 140}};
    // Player 40 does not fit a set of 32 bits. The second island's deposit adds 31 and 32, the two
    // sides of that border.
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
    // Takes the players and factions as they are now, so the players have to be assigned first.
    world.diplomacy.reset(world.players, world.factions);
    world.add_city(make_city(0, 0, 0));
    world.add_city(make_city(0, 1, 1));
    // The two cost buildings stand on the cells where the shipyard and the castle were placed on
    // the first island: 11, 6 and 15, 6.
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
    // A single value off its default shows that the scenario's own rules are kept.
    rules.ships = 3;
    info.rules = rules;
    world.scenario_info = info;
    world.markers = {{"harbour", 0, 5, 5, 1, 1}, {"north", 1, 0, 0, 10, 4}};
    const std::string_view notes = "script=bay.lua\nkeep the north free\n";
    // Copied as bare bytes: the view's length leaves out the closing zero of the literal.
    world.editor_state.assign(notes.begin(), notes.end());
    world.package_scenario = "bay:first";
    world.edited = true;
}

PlayersWorld::PlayersWorld() : table(standard_table()), world(96, 48) {
    const assets::BuildingType& grass = *table.by_id(kGrass);
    // 255 and 256 lie on both sides of what one byte holds; cut to a byte, 256 would become 0.
    const std::uint16_t numbers[8] = {1, 2, 3, 4, 5, 6, 255, 256};
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Nine cells wide at steps of 11, so neighbours stay two columns apart. The last island
        // covers columns 79 to 87 of 96.
        WorldIsland island = make_island(numbers[i], 2 + 11 * i, 4 + 3 * (i % 4), 9, 8, &grass);
        island.epoch = static_cast<std::uint8_t>(i);
        // The epoch is held twice, on the island and in its header, and both are set to the same
        // value before the island is moved into the world.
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
    // The package factions go behind the base ones, which keep their places. The players named
    // Corsairs and Guild are made with 5 and 6.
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
    // Needs 45 bits, so an id cut to 32 would not come back.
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
    // Volcanoes 3 is stored under two keys, and the minutes below make the rules carry all their
    // victory conditions.
    rules.volcanoes = 3;
    rules.cheats = 1;
    rules.victory.minutes = 90;
    world.scenario_rules = rules;

    // 50 ms past the first hour. Later times in these worlds lie around it: a soldier's next shot
    // at 3,600,500 is 450 ms ahead, its last one at 3,599,000 was 1,050 ms ago.
    world.time_ms = 3'600'050;
    world.city_name_cursor = 7;
    world.drought_level = 3;
    world.flags = World::kNoFreeTradersFlag;
    world.next_drought_ms = 3'650'000;  // droughts may begin 1000 ticks on
    world.drought_pattern = 21 | kDroughtPhaseDrawn;
    for (std::size_t i = 0; i < world.random.size(); ++i) {
        // Stream i is drawn from 3i + 1 times, so 1, 4, 7 and so on: none is left at its start and
        // no two have advanced equally far.
        for (std::size_t k = 0; k < 3 * i + 1; ++k) (void)world.random[i].next();
    }
    for (std::size_t k = 0; k < world.house_clocks.size(); ++k) {
        // Clocks run 17, 1017, 2017 and on; the growth timers below run 3, 903, 1803. Different
        // steps and offsets keep the two lists apart when one is read for the other.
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

namespace {

City town_of_ann() {
    City city = make_city(0, 0, 0);
    city.name = "Ann's Haven";
    for (std::uint32_t w = 0; w < 60; ++w) city.stock.push_back(w * 37);
    // reserved and incoming are as long as the stock, 60 entries, with a single entry set in each.
    city.reserved.assign(60, 0);
    city.reserved[4] = 64;
    city.incoming.assign(60, 0);
    city.incoming[9] = 96;
    city.kontor_x = 4;
    city.kontor_y = 5;
    city.capacity = 30 * 32;
    city.residents = {120, 80, 35, 4};
    city.class_satisfaction = {128, 100, 64, 0};
    city.tax_rates = {128, 140, 96, 200};
    for (std::uint64_t w = 0; w < 60; ++w) {
        City::Supply& supply = city.supplies.emplace_back();
        // wanted and served differ by 100 for each good, and the first rate is the good's own
        // number, so shifted or swapped entries show.
        supply.wanted = 1000 + w;
        supply.served = 900 + w;
        supply.rates = {static_cast<std::uint8_t>(w), 128, 64, 3};
    }
    city.main_supply = 90;
    city.pressure = 4000;
    // Default slots lie between the used ones, so the positions have to survive and not just the
    // used slots.
    city.upgrade_slots = {{12, 3, 4}, {}, {40, 1, 2}, {}};
    city.house_round = 5;
    city.material_lock = true;
    city.material_clock = 1'080'000;
    city.supply_summary = 7;
    city.population_mark = 20;
    city.event_time = -5;
    city.monument_credit = -3;
    city.monument_time = 120'000;
    city.purchases = -9;
    // Beyond 32 bits, which end at 4,294,967,295.
    city.sales = 7'000'000'000;
    city.give_up_count = 1;
    city.ledger.add(3, GoodsFlow::produced, 70'000);
    city.ledger.add(7, GoodsFlow::residents, 12);
    std::vector<std::uint32_t> stocks(8, 0);
    stocks[3] = 111;
    // Closing the minute here puts the first two amounts into a finished minute, while those added
    // afterwards stay in the running one. Both parts of the ledger thus hold something.
    city.ledger.close_minute(stocks);
    city.ledger.add(7, GoodsFlow::held_back, 5);
    city.ledger.add(3, GoodsFlow::sold, 4);
    city.ledger.set_warned(7, true);
    // Taxes fall from 10 to -63, so the samples differ from minute to minute and pass through
    // zero. The 239 inhabitants are the sum of the four resident counts above, and the 4 of class
    // 3 is the last of them.
    for (int minute = 0; minute < 74; ++minute) {
        CitySample sample;
        sample.set(CityFigure::taxes, 10 - minute);
        sample.set(CityFigure::inhabitants, 239);
        sample.set_class(3, 4);
        city.history.close_minute(sample);
    }
    return city;
}

House house_of(std::uint8_t variant) {
    House house;
    house.x = static_cast<std::uint16_t>(variant % 8);
    // The division drops the remainder before the doubling: variants 0 to 7 stand in row 2,
    // variants 8 to 15 in row 4. With x running from 0 to 7, sixteen houses get sixteen different
    // cells.
    house.y = static_cast<std::uint16_t>(2 + variant / 8 * 2);
    house.resident_class = variant % 4;
    house.residents = 64u * variant + 3;
    house.group = variant;
    house.cycle = static_cast<std::uint8_t>(variant * 3);
    house.claim_step = variant % 8;
    house.market_distance = variant % 7;
    house.market = variant % 2;
    house.needs_met = variant % 3 == 0 ? 1 : 0;
    // The low two bits hold the variant's remainder by 3 and the variant itself sits above them:
    // 13 gives 52 | 1, which is 53. Widening comes first, so the shift works on 64 bits.
    house.services = std::uint64_t{variant} << 2 | (variant % 3);
    return house;
}

// Productions made here differ only in their place, so a mix-up between two of them shows in
// island, x and y.
Production production_at(std::uint16_t island, std::uint16_t x, std::uint16_t y) {
    Production p;
    p.island = island;
    p.x = x;
    p.y = y;
    p.in_use = 1;
    p.on = 1;
    p.rate = 128;
    p.phase = 9;
    p.wait = 2;
    p.flags = 0x90;
    p.countdown = 300;
    p.input1 = 64;
    p.input2 = 32;
    p.output = 16;
    p.work = 400;
    p.time = 239;
    p.promised = 7;
    return p;
}

Mission first_mission() {
    Mission m;
    // Bits 0 to 18 are set except bit 6.
    m.goals = 0x7FFBF;
    m.losses = 3;
    m.target = 1;
    m.defeated = 2;
    m.defeat = {1, 4};
    m.cities = 3;
    m.inhabitants = 1500;
    m.balance = -200;
    m.trade_balance = 50;
    m.protected_cities = 1;
    m.message = 90;
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the e of the next word part would join \xdf.
    m.text =
        "Gr\xfc\xdf"
        "e: build a town";  // Windows-1252
    m.goods = {{{6, 40 * 32}, {12, 5 * 32}}};
    m.islands[0] = {46, {0, 7}};
    m.islands[1] = {53, {3}};
    for (std::uint8_t i = 0; i < 6; ++i) {
        // Five goals of 100 to 500 and a negative one at the end, with counts of 1 to 6.
        m.city_goals[i] = {i == 5 ? -1 : 100 * (i + 1), i, i + 1u};
    }
    m.kept = {-1, 77};
    return m;
}

}  // namespace

TownsWorld::TownsWorld() {
    world.add_city(town_of_ann());
    City computer = make_city(1, 2, 1);
    computer.name = "Bo's Rest";
    // Two goods and one resident class here, against 60 and four in the first city and empty lists
    // in the third: the lengths belong to each city. The lists for goods must agree among
    // themselves, so the ledger gets two records as well.
    computer.stock = {5, 6};
    computer.reserved = {0, 0};
    computer.incoming = {0, 0};
    computer.residents = {10};
    computer.class_satisfaction = {128};
    computer.tax_rates = {128};
    computer.supplies = {City::Supply{}, City::Supply{}};
    computer.upgrade_slots = {City::UpgradeSlot{}};
    computer.ledger.make_records(2);
    world.add_city(computer);
    City village = make_city(2, 0, 4);
    village.name = "Tikal";
    village.residents = {30};
    world.add_city(village);

    std::vector<House> houses;
    for (std::uint8_t variant = 0; variant < 16; ++variant) houses.push_back(house_of(variant));
    // The sixteen variants reach no further than 60, so one house gets a value of 17 bits.
    houses[9].services = 0x12345;
    world.set_houses(std::move(houses));

    std::vector<Production> productions = {production_at(0, 1, 1), production_at(0, 5, 1),
                                           production_at(1, 2, 2), production_at(2, 6, 6)};
    productions[3].on = 0;
    // Entries 1 and 2 are freed: they keep their island and place and go back to defaults in the
    // rest. They are handed over below as 2, 1, not in rising order, so a list that got sorted on
    // the way would be noticed.
    for (const std::uint32_t free : {1u, 2u}) {
        Production freed;
        freed.island = productions[free].island;
        freed.x = productions[free].x;
        freed.y = productions[free].y;
        productions[free] = freed;
    }
    world.set_productions(std::move(productions), {2, 1});
    world.growth.entries = {{0, 6, 6, 0, 3, 1}, {1, 8, 7, 31, 7, 4}, {2, 0, 0, 5, 0, 0}};

    CostBuilding yard;
    yard.kind = CostBuilding::shipyard;
    yard.x = 6;
    yard.y = 0;
    yard.flag = 1;
    CostBuilding castle;
    castle.kind = CostBuilding::military;
    castle.island = 1;
    castle.x = 3;
    castle.y = 3;
    // The shipyard goes in first and the castle second; ForcesWorld reaches them by these
    // positions.
    world.add_cost_building(yard);
    world.add_cost_building(castle);

    world.missions = {first_mission(), Mission{}};
    // Players hold a position in the list of missions: the first takes the full one, the second
    // the one left at its defaults.
    world.players[0].mission = 0;
    world.players[1].mission = 1;
    world.outcome = World::Outcome{7'200'000, 0};
    // 70,000 is too large for 16 bits, and the 65,535 below is the largest number that fits.
    world.players[0].scores = {70'000, 2, 3, 4};
    world.players[1].scores = {0, 65'535, 0, 9};
}

// Writes one frame: the tag's bytes, 16 bits each of version and flags, the payload's size in 32
// bits, then the payload. The tag is neither padded nor cut, so it should have four characters;
// three bytes of payload then make a frame of 15. Returning the builder lets calls be chained.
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
    // Stops at the first frame that cannot be read, which is also how the end of the stream shows,
    // so nothing behind such a place is copied. Kept frames retain their order, version and flags.
    while (const auto frame = save::read_frame(in)) {
        const std::string name = save::tag_name(frame->tag);
        if (std::find(tags.begin(), tags.end(), name) != tags.end()) continue;
        kept.section(name, frame->version, frame->flags, frame->payload);
    }
    return kept.bytes();
}

// Adds no frame around the bytes, so a caller can append what section() would never produce.
StreamBuilder& StreamBuilder::raw(std::span<const std::uint8_t> bytes) {
    out.append(bytes);
    return *this;
}

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

namespace {

// Every value type of the list at its lowest, then at its highest value:
// the first id takes the lowest values, the second the highest.
template <typename Value, typename Fields>
std::vector<Value> values_at_the_ends(std::uint32_t low, std::uint32_t high, const Fields& fields) {
    std::vector<Value> values;
    for (const std::uint32_t id : {low, high}) {
        for (const auto& field : fields) {
            // low and high must be different ids: with equal ones the test against low holds both
            // times and no maximum is stored.
            values.push_back({id, field.type, id == low ? field.minimum : field.maximum});
        }
    }
    return values;
}

// Derives each figure from the number, so classes cannot be confused: number 2 gets a share of 96,
// 4 per house, a tax of 15, a weight of 12 and good 4 as its first need. An empty list of public
// buildings is not the same as no list, so callers pass one or the other on purpose.
assets::ResidentClass resident_class(std::uint8_t number, std::string name,
                                     std::optional<std::vector<std::uint64_t>> public_buildings) {
    assets::ResidentClass c;
    c.share = 32u * (number + 1);
    c.max_per_house = 2u + number;
    c.tax = 5u * (number + 1);
    c.hiscore_weight = 10u + number;
    c.needs = {{static_cast<std::uint8_t>(2 + number), 96}, {24, 0xFFFFFFFF}};
    c.number = number;
    c.service_class = number;
    c.name = std::move(name);
    c.public_buildings = std::move(public_buildings);
    return c;
}

Target aimed(std::uint8_t kind, std::uint16_t island, std::uint8_t city, std::uint32_t x, std::uint32_t y,
             std::uint32_t id, std::uint32_t ref = 0) {
    // ref stays 0 unless a caller names one; few of the targets below do.
    return Target{kind, island, city, x, y, id, ref};
}

// A ship with every field of its saved record set.
Ship route_ship() {
    Ship ship;
    ship.name = "Wellenreiter";
    // Fine positions count 4096 to a cell, and x and y must name the same cell: 40 * 4096 + 123
    // lies in column 40. The 4000 below is close to the far edge of row 20, so rounding up would
    // give 21.
    ship.fine_x = 40 * 4096 + 123;
    ship.fine_y = 20 * 4096 + 4000;
    ship.x = 40;
    ship.y = 20;
    ship.figure = 23;
    ship.owner = 0;
    ship.direction = 5;
    ship.hit_points = 3200;
    ship.cannons = 4;
    ship.cargo = {CargoSlot{}, CargoSlot{9, 320, 41, 0}, CargoSlot{30, 3, 0, 77}, CargoSlot{}};
    for (std::size_t s = 0; s < ship.route.stops.size(); ++s) {
        RouteStop& stop = ship.route.stops[s];
        // Even stops lead to island 0 and city 0, odd ones to island 1 and city 2. Stop 3 alone
        // carries a ref.
        stop.target = aimed(Target::kCity, static_cast<std::uint16_t>(s % 2),
                            static_cast<std::uint8_t>(s % 2 * 2), 0, 0, 0, s == 3 ? 0xABCDu : 0u);
        for (std::size_t k = 0; k < stop.entries.size(); ++k) {
            // Stop 2, entry 1 becomes 6, 1 and 66, so an entry that slips to the next place or
            // stop is noticed.
            stop.entries[k] =
                RouteEntry{static_cast<std::uint8_t>(3 + k + s), static_cast<std::uint8_t>(k % 3),
                           static_cast<std::uint32_t>(32 * (k + 1) + s)};
        }
    }
    ship.route_stop = 6;
    ship.route_active = true;
    ship.route_once = true;
    ship.route_failed = true;
    ship.route_fail_rounds = 3;
    ship.target = aimed(Target::kCity, 1, 2, 0, 0, 0);
    ship.order_target = aimed(Target::kPoint, 0, 0, 60, 30, 0, 0x1234);
    ship.previous_target = aimed(Target::kHalfPoint, 0, 0, 81, 41, 0);
    ship.queue = {aimed(Target::kPoint, 0, 0, 70, 10, 0), aimed(Target::kShip, 0, 0, 0, 0, 2)};
    ship.engage = true;
    ship.next_shot_ms = 3'601'000;
    ship.sale_factor = 300;
    ship.for_sale = true;
    ship.near_island = 3;
    ship.activity = 1;
    ship.run_cells = 7;
    // 250,000 of 1,400,000: the ship is saved in the middle of a step, with its start and its
    // place in the list of steps.
    ship.elapsed_us = 250'000;
    ship.duration_us = 1'400'000;
    ship.run_start_x = 38 * 4096 + 2048;
    ship.run_start_y = 20 * 4096 + 2048;
    ship.steps = {0x27, 0x33, 0x41};
    ship.step_index = 1;
    ship.plan_radius = 120;
    ship.plan_failures = 2;
    ship.turn_to = 3;
    // In microseconds, while next_shot_ms above is in milliseconds: this is 850 ms after the
    // world's time.
    ship.replan_at_us = 3'600'900'000;
    ship.export_slot = 4;
    return ship;
}

// x and y are fine positions of 4096 to a cell. Island 0 is only a start, and callers with a unit
// elsewhere set their own.
Soldier walker(std::uint8_t owner, std::int32_t x, std::int32_t y) {
    Soldier unit;
    unit.owner = owner;
    unit.x = x;
    unit.y = y;
    unit.figure = static_cast<std::uint16_t>(1 + owner * 4);
    unit.island = 0;
    unit.home = aimed(Target::kBuilding, 0, 0, 3, 3, 0);
    return unit;
}

}  // namespace

PackagesWorld::PackagesWorld() {
    Balance& balance = world.balance;
    balance.general[0] = 200;   // max_held, the first version's
    balance.general[81] = 0;    // cushion_minutes, the last version's
    balance.general[76] = 100;  // pressure_percent at its lowest
    balance.building_values = values_at_the_ends<BuildingValue>(kHouse, kMarket, kBuildingFields);
    // 0 and 1023 are also the two numbers given to the package figures further down.
    balance.figure_values = values_at_the_ends<FigureValue>(0, 1023, kFigureFields);

    Climate wet;
    wet.id = "pkg:wet";
    wet.crops = 0x2A;
    wet.names = {{"", "Marsh"}, {"de", "Sumpf"}};
    wet.trees = {kTreeGrowing, kTreeRipe};
    wet.share = 40;
    Climate dry;
    dry.id = "pkg:dry";
    dry.like = 1;
    dry.crops = 0x54;
    dry.ground = {kGrass, kMeadow};
    Climate hills;
    hills.id = "other:hills";
    hills.crops = 0x7E;
    hills.share = 100;
    // A share of 0 and one of 100 stand beside the general share, so zero must be kept as a value
    // and not taken for a missing entry.
    hills.shares = {{"archipelago", 0}, {"pkg:giants", 100}};
    balance.climates = {wet, dry, hills};
    world.islands[0].climate_index = 1;
    world.islands[2].climate_index = 3;

    // Tea has all its parts filled; salt has an empty string and no names.
    assets::OwnGood tea{70, "pkg:tea", 10000, 17, "pkg:tea_leaf", {{"en", "Tea"}, {"de", "Tee"}}};
    assets::OwnGood salt{60, "pkg:salt", 1, 2, "", {}};
    (void)world.goods.restore(tea);
    (void)world.goods.restore(salt);

    // The lists of public buildings range from none at all through an empty one to eight entries,
    // and one mask needs the full 64 bits. The last class shares number 2 with the third and is
    // told apart by its name and by having no list.
    world.resident_classes = {
        resident_class(0, "", std::vector<std::uint64_t>{}),
        resident_class(1, "", std::vector<std::uint64_t>{0x4, 0x8 | 0x10}),
        resident_class(2, "", std::vector<std::uint64_t>{std::uint64_t{1} << 20, 0xEFFC}),
        resident_class(3, "", std::vector<std::uint64_t>(8, 0x20)),
        resident_class(4, "", std::vector<std::uint64_t>{0xFFFFFFFFFFFFEFFCull}),
        resident_class(2, "pkg:monks", std::nullopt),
    };
    world.resident_classes[5].needs = {{59, 1}, {255, 0}};
    world.resident_classes[5].names = {{"en", "Monks"}, {"de", "Moenche"}};

    assets::InfraLevel first;
    assets::InfraLevel hail;
    hail.resident_class = 7;
    hail.min_residents = 10'000'000;
    hail.name = "pkg:hail";
    hail.message = "pkg:hail_message";
    assets::InfraLevel quiet;
    quiet.resident_class = 1;
    quiet.min_residents = 30;
    quiet.name = "pkg:quiet";
    quiet.message = "";
    assets::InfraLevel old;
    old.min_residents = 600;
    old.message = "halvoria:12";
    world.levels = {first, hail, quiet, old};
    // Level n is bit n - 1, 32 to a word: word 1, bit 0 is 32 + 1 = 33, and word 7, bit 30 is 224
    // + 30 + 1 = 255.
    world.players[0].unlocked[1] = 1;                       // level 33
    world.players[0].unlocked[7] = std::uint32_t{1} << 30;  // level 255

    // One name of 129 characters stands beside a short one, so the length is not fixed.
    world.own_buildings = {{"pkg:mill", kTavern}, {std::string(129, 'b'), kWorkshop}};
    world.own_figures = {{"pkg:monk", 1023}, {"p:x", 0}};
    // The eight bytes of the number all differ, so a changed byte order would be noticed.
    world.packages = std::vector<assets::ContentPackage>{{"pkg", "1.2.0", 0x1122334455667788ull},
                                                         {std::string(64, 'o'), "", 0}};
}

ForcesWorld::ForcesWorld() {
    Ship ship = route_ship();
    world.add_ship(ship);
    Ship flagged;
    flagged.name = "Möwe";
    flagged.fine_x = flagged.fine_y = 10 * 4096 + 2048;
    flagged.x = flagged.y = 10;
    flagged.figure = 21;
    flagged.owner = 1;
    flagged.hit_points = 90;
    flagged.cargo.resize(2);
    // These four flags are the ones route_ship() leaves alone; together the two ships cover both
    // sets.
    flagged.white_flag = true;
    flagged.plundered = true;
    flagged.hold = true;
    flagged.sunk = true;
    flagged.activity = 4;
    world.add_ship(flagged);
    Ship trader;
    trader.name = "Händler";
    // The last cell of the 96 by 48 world, at its first fine column and its last fine row.
    trader.fine_x = 95 * 4096;
    trader.fine_y = 47 * 4096 + 4095;
    trader.x = 95;
    trader.y = 47;
    trader.figure = 25;
    trader.owner = 2;
    trader.free_trader = 1;
    trader.trader_goods = {TraderGood{}, TraderGood{120, 1, 640}, TraderGood{80, 0, 32}};
    trader.tools_timer = 42'000;
    trader.ore_timer = 7;
    trader.cargo.resize(3);
    world.add_ship(trader);
    Ship repaired;
    repaired.fine_x = 8 * 4096 + 2048;
    repaired.fine_y = 5 * 4096 + 2048;
    repaired.x = 8;
    repaired.y = 5;
    repaired.figure = 21;
    repaired.owner = 0;
    repaired.in_repair = 1;
    repaired.cargo.resize(2);
    world.add_ship(repaired);
    // Only four ships were added, so 9 cannot be found again by counting them and has to be
    // stored. The soldiers' counter, 20 for three units, works the same way.
    world.next_ship_id = 9;

    CostBuilding& yard = world.cost_buildings[0];
    yard.order = 1;
    yard.ship_figure = 23;
    yard.progress = 1500;
    yard.material_a = 96;
    yard.material_b = 64;
    yard.rate = 100;
    yard.wait_s = 3;
    // Points to the ship saved with in_repair set, which is why the ships are added before the
    // yard is filled in.
    yard.ship = world.ships[3].id;
    yard.short_cycles = 2;
    yard.fetch_pending = 1;
    yard.launch_failures = 1;
    CostBuilding& castle = world.cost_buildings[1];
    castle.weapons = {96, 32, 0};
    castle.queue.push_back(CastleSlot{5, 1, 1, 320, 200});
    castle.queue.push_back(CastleSlot{9, 1, 0, 0, 0});

    world.islands[0].player_bits = {true, false, true};
    // The same players as a mask, bit i for entry i: true, false, true is 1 + 4 = 5, and false,
    // true on the next island is 2. Both forms have to agree.
    world.islands[0].header().player_bits = 5;
    world.islands[1].player_bits = {false, true};
    world.islands[1].header().player_bits = 2;
    City& ann = world.cities[0];
    // Has to come before the entries are set, as it makes the places 9 and 11 that are written
    // next.
    ann.trade.resize(12);
    ann.trade[9] = City::Trade{1, 0, 40, 0, 320, 0};
    ann.trade[11] = City::Trade{0, 1, 0, 25, 0, 640};
    ann.goodwill = {0, 500, 1'000'000};
    ann.trader_coming = 1;
    ann.attacked_time = 3'590'000;
    City& village = world.cities[2];
    village.defence_byte = 1;
    village.attacked_time = 1'000;
    village.goodwill = {250, 0};

    Soldier walking = walker(0, 3 * 4096 + 100, 4 * 4096 + 9);
    walking.facing = 6;
    walking.pose = 2;
    walking.health = 200;
    walking.target = aimed(Target::kSoldier, 0, 0, 0, 0, 2);
    walking.plan_radius = 60;
    walking.failures = 2;
    walking.next_shot_ms = 3'600'500;
    walking.next_chase_ms = 3'601'000;
    walking.last_shot_ms = 3'599'000;
    walking.queue = {aimed(Target::kHalfPoint, 0, 0, 20, 20, 0), aimed(Target::kBuilding, 1, 0, 3, 3, 0)};
    walking.aggressive = 1;
    walking.activity = 1;
    walking.run_direction = 3;
    walking.run_cells = 2;
    walking.elapsed_us = 90'000;
    walking.duration_us = 600'000;
    walking.run_start_x = 3 * 4096;
    walking.run_start_y = 4 * 4096;
    walking.path = {0x32, 0x21};
    // The index points to the second and last step, so the path is saved partly walked.
    walking.path_index = 1;
    walking.spare_tag = 12;
    world.add_soldier(walking);
    Soldier patrol = walker(1, 13 * 4096, 6 * 4096);
    patrol.island = 1;
    patrol.patrolling = 1;
    patrol.patrol_once = 1;
    patrol.patrol_leg = 1;
    patrol.patrol = {aimed(Target::kHalfPoint, 0, 0, 26, 12, 0), aimed(Target::kHalfPoint, 0, 0, 30, 12, 0)};
    patrol.hold = 1;
    patrol.activity = 2;
    world.add_soldier(patrol);
    // Belongs to no island, so kNoIsland has to come back in place of the 0 that walker() sets.
    Soldier aboard = walker(0, 0, 0);
    aboard.island = kNoIsland;
    aboard.dismissed = 1;
    aboard.activity = 3;
    world.add_soldier(aboard);
    world.next_soldier_id = 20;

    world.towers = {Tower{0, 2, 6, 0, 33, 4, 3'600'300, 400'000, 0xFFFF}, Tower{1, 5, 5, 1, 33, 0, 0, 0, 7}};
    // The first damaged place, 6, 0 on island 0, is where the shipyard stands.
    world.building_damage = {BuildingDamage{0, 6, 0, 640}, BuildingDamage{2, 1, 1, 32}};
    PendingHit hit;
    // 100 ms ahead of the world's time, so the hit is still on its way. Its shooter is the first
    // tower's cell, 2, 6. The second hit in the list keeps its defaults.
    hit.due_ms = 3'600'150;
    hit.shooter = aimed(Target::kBuilding, 0, 0, 2, 6, 0);
    hit.shooter_player = 0;
    hit.full_damage = 1;
    hit.damage = 96;
    hit.victim = aimed(Target::kSoldier, 0, 0, 0, 0, 2);
    hit.from_x = 4 * 4096;
    hit.from_y = -5;
    world.hits = {hit, PendingHit{}};

    Diplomacy& d = world.diplomacy;
    // Each direction is an entry of its own, so an alliance is written twice. The entries for 0
    // and 3 are set in one direction only, to show that neither is made from the other.
    d.relation(0, 1).alliance = treaty_in_force;
    d.relation(1, 0).alliance = treaty_in_force;
    d.relation(0, 3).peace = treaty_none;
    d.relation(0, 3).war_time = 3'000'000;
    d.relation(0, 3).damage = 9000;
    d.relation(1, 2).traded = 65535;
    d.relation(4, 0).tribute = 300;
    DiplomacyEvents events{};
    // Only the entries 0 and 31 are filled, so the gap between them has to be kept.
    events[0] = DiplomacyEvent{3, 3, 3'000'000};
    events[31] = DiplomacyEvent{12, 1, 3'500'000};
    d.set_events(0, events);
    d.last_attacker[0] = 3;

    world.animals = {Animal{0, 1, 7, 2, 0}, Animal{3, 4, 4, 5, 1}};
    world.disasters = {Disaster{Disaster::fire, 0, 1, 1, 3, 20, 41},
                       Disaster{Disaster::plague, 1, 2, 2, 0, 60, 40}};
    // PlayersWorld left 41 here, which the fire above now carries, so the next free number is 42.
    world.next_disaster_number = 42;
    // Works from the list of disasters, so it has to follow the assignment.
    recount_disasters(world);
    VolcanoState& v = world.volcanoes;
    v.next_eruption_ms = 4'000'000;
    v.last_island = 4;
    v.last_x = 3;
    v.last_y = 2;
    v.last_recorded = true;
    v.skip_last = true;
    v.eruptions = {Eruption{5, 4, 4, 12345, 70, 3'600'100'000}};
    LavaLump lump;
    lump.island = 5;
    lump.x = 60 << 16;
    // The shift is done on the positive number and the sign put on afterwards, since shifting a
    // negative number left was undefined before C++20. The result is -196,608.
    lump.y = -(3 << 16);
    lump.z = 9000;
    lump.vx = -300;
    lump.vy = 200;
    lump.vz = 7;
    // Launch, last and next step follow one another in microseconds. The next one, 3,600,050,000,
    // is exactly the world's time.
    lump.launch_us = 3'599'000'000;
    lump.last_us = 3'600'000'000;
    lump.next_us = 3'600'050'000;
    lump.speed = 40000;
    lump.direction = 63;
    lump.elevation = 31;
    lump.landing = true;
    lump.size = 2;
    v.lumps = {lump};
}

}  // namespace tavro::sim::fixture

namespace tavro::sim::fixture {

NotesWorld::NotesWorld() {
    // One script has its first list filled and the other its second, so a swap of the two is
    // noticed.
    world.scripts = {ScriptState{"harbour", 0x1234'5678'9ABC'DEF0ull, 0x2B, {1, 2, 3}, {}},
                     ScriptState{"voyage", 7, 0x10, {}, {9, 8}}};
    world.scenario_script = "function on_tick() end";
    world.campaign_part = World::CampaignPart{"voyage", 2, {5, 6, 7}};
    world.tutorial = 1;

    PlannedIslands plan;
    plan.plan.value_64 = 1;
    plan.plan.value_68 = 0x12345678;
    plan.plan.value_96 = 3;
    plan.plan.value_104 = 4;
    plan.plan.value_108 = 0xFFFFFFFF;
    for (std::size_t i = 0; i < plan.plan.goods.size(); ++i) {
        // The middle number is cut to 16 bits: it climbs from 0xFFF0 to 0xFFFF at i = 15, and a
        // sixteenth step would bring it to 0.
        plan.plan.goods[i] = {static_cast<std::uint32_t>(20000 + i), static_cast<std::uint16_t>(0xFFF0 + i),
                              static_cast<std::uint32_t>(i * 1000)};
    }
    for (std::uint8_t i = 0; i < 50; ++i) {
        // Even entries carry 0xFFFF, odd ones their own number. The last value falls from 47 to 0
        // at i = 47 and starts again at 47, so the subtraction never goes below zero.
        plan.plan.islands.push_back({static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>(i % 5),
                                     static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(100 + i),
                                     static_cast<std::uint16_t>(i % 2 == 0 ? 0xFFFF : i), std::uint32_t{i},
                                     std::uint32_t{47} - i % 48});
    }
    plan.random_table.emplace();
    // The products pass 16 bits at i = 501, where 65,631 is stored as 95.
    for (std::size_t i = 0; i < plan.random_table->size(); ++i) {
        (*plan.random_table)[i] = static_cast<std::uint16_t>(i * 131);
    }
    world.set_planned_islands(std::move(plan));

    assets::ChunkWriter source;
    source.add("SZENE", std::vector<std::uint8_t>{1, 2, 3});
    // INSELHAUS is added twice with different bytes, so chunks have to be kept by order and not by
    // name alone.
    source.add("INSELHAUS", std::vector<std::uint8_t>{4});
    source.add("INSEL5", std::vector<std::uint8_t>{5, 6});
    source.add("INSELHAUS", std::vector<std::uint8_t>{7});
    world.source =
        std::make_shared<const assets::ChunkFile>(assets::ChunkFile::from_bytes(source.bytes).value());

    world.islands[1].random_fertility = true;
    world.islands[6].random_fertility = true;
    for (const std::size_t i : {std::size_t{0}, std::size_t{3}}) {
        WorldIsland& island = world.islands[i];
        // One entry for each cell, 9 * 8 = 72, and no city at first. It must come before the
        // writes below, which set the first cell, the last at 71 and the one at 1, 1, index 10.
        // Other islands keep their claims as they were.
        island.claims.assign(std::size_t{island.map.width} * island.map.height, kNoCity);
        island.claims[0] = 0;
        island.claims[island.claims.size() - 1] = 31;
        island.claims[island.map.width + 1] = static_cast<std::uint8_t>(i);
    }

    UnitGroups first;
    // at() throws when there is no ship, so ForcesWorld has to have filled the world before.
    first[0] = {GroupMember{GroupMember::Kind::ship, world.ships.at(0).id, -12, 40}};
    first[9] = {GroupMember{GroupMember::Kind::land_unit, world.soldiers.at(0).id, 3, -3}};
    world.set_unit_groups(0, first);
    UnitGroups third;
    // 77 lies above next_soldier_id, 20: a group may name a unit that is not in the world, and the
    // number still has to be stored.
    third[4] = {GroupMember{GroupMember::Kind::land_unit, 77, 0, 0}};
    world.set_unit_groups(2, third);

    world.blueprints = {Blueprint{0, 0, kGrass, -1, 3, 1, 7}, Blueprint{1, 1, kGrass, 2, -4, 3, 0}};
    world.blueprint_auto = {BlueprintAuto{0, 0, 1}, BlueprintAuto{1, 1, 0}};
}

std::optional<std::vector<std::uint8_t>> section_payload(std::span<const std::uint8_t> stream,
                                                         std::string_view tag) {
    halvkit::core::ByteReader in(stream);
    while (const auto frame = save::read_frame(in)) {
        if (save::tag_name(frame->tag) == tag) {
            // Copied out, so the result outlives the stream. Only the first section with the tag
            // is returned, and an empty payload differs from nullopt, which means that no such
            // section was reached.
            return std::vector<std::uint8_t>(frame->payload.begin(), frame->payload.end());
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> written_section(const World& world, std::string_view tag,
                                                         save::TileMode tiles, save::Origin origin) {
    // Encodes the whole world and then picks one section, so the payload is the one a full save
    // would hold.
    const std::vector<std::uint8_t> stream =
        save::encode_sections(world, assets::BuildingTable{}, nullptr, tiles, {}, origin);
    return section_payload(stream, tag);
}

bool decode_payload(save::Decoded& decoded, std::string_view tag, std::span<const std::uint8_t> payload,
                    std::uint16_t version) {
    save::Frame frame;
    for (std::size_t i = 0; i < 4 && i < tag.size(); ++i) {
        // The first character goes into the lowest byte: "ABCD" becomes 0x44434241. Characters
        // past the fourth are ignored, and a shorter tag leaves the upper bytes alone. The cast to
        // unsigned char keeps bytes from 0x80 on from spreading their sign over the rest.
        frame.tag |= std::uint32_t{static_cast<unsigned char>(tag[i])} << (8 * i);
    }
    frame.version = version;
    frame.payload = payload;
    return save::decode_section(decoded, frame, 0, assets::BuildingTable{});
}

// The count and the number of zero bytes are independent, so a payload can promise more entries
// than it holds: a count of 1000 with 10 bytes gives 14 bytes in all.
std::vector<std::uint8_t> counted_zeros(std::uint32_t count, std::size_t bytes) {
    halvkit::core::ByteWriter out;
    out.u32(count);
    out.bytes.resize(out.bytes.size() + bytes, 0);
    return out.bytes;
}

}  // namespace tavro::sim::fixture
