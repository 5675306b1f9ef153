/*
 * Checks how buildings turn inputs into products at three levels: the plain rules for rate, time
 * and room, one finished cycle on a bare Production, and whole game seconds on a small World. The
 * first two take a type from workshop() or source() and a state from running(), and compare the
 * outcome with worked numbers. Rates are 128ths of full speed, and 32 of a ware make one whole
 * unit. The Shop tests go through advance_production, which also needs an island, a placed
 * building and a city whose ledger takes the bookings.
 */
#include "sim/towns/production_cycle.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "assets/figure_table.h"
#include "sim/world/world.h"
#include "tests/sim/world_fixture.h"

namespace tavro::sim {

// Has to stand in the namespace of ProductionEvent, outside the unnamed one, because GoogleTest
// finds it by argument-dependent lookup. The int cast keeps a one-byte ware from being printed as
// a character.
void PrintTo(const ProductionEvent& e, std::ostream* out) {
    *out << "{kind " << int(e.kind) << ", value " << e.value << ", ware " << int(e.ware) << "}";
}

namespace {

using Kind = ProductionEvent::Kind;

constexpr std::uint8_t kProduct = 7;
constexpr std::uint8_t kFirstInput = 5;
constexpr std::uint8_t kSecondInput = 6;

// A workshop turning 64 of its first input (and, when asked, 32 of the second)
// into 32 of its product in 10 game seconds, with room for 160 of output.
assets::BuildingType workshop(std::uint32_t second_amount = 0) {
    assets::BuildingType t;
    t.id = 20901;
    t.kind = fixture::kKindBuilding;
    t.production_kind = fixture::kProdWorkshop;
    t.ware = kProduct;
    t.raw = kFirstInput;
    // These amounts belong to a cycle at rate 128. At rate 80 a cycle takes 64 × 80 / 128 = 40,
    // makes 32 × 80 / 128 = 20 and lasts 10 × 80 / 128 = 6 seconds, rounded down.
    t.raw_amount = 64;
    t.work_ware = second_amount == 0 ? 0 : kSecondInput;
    t.work_amount = second_amount;
    t.produce_amount = 32;
    t.interval = 10;
    t.max_store = 160;
    return t;
}

// A building that needs nothing: a producer of its product alone.
assets::BuildingType source() {
    assets::BuildingType t = workshop();
    t.raw = 0;
    t.raw_amount = 0;
    return t;
}

// Gives a record that advance_production accepts, since it skips one unless in_use and on are set.
// The other fields keep their defaults; countdown 0 means that a cycle is due at the next second.
Production running(std::uint8_t rate, std::uint16_t input1, std::uint16_t output = 0) {
    Production p;
    p.in_use = 1;
    p.on = 1;
    p.rate = rate;
    p.input1 = input1;
    p.output = output;
    return p;
}

ProductionEvent event(Kind kind, std::uint16_t value = 0, std::uint8_t ware = 0) {
    return ProductionEvent{kind, 3, value, ware};
}

// The rate is input × 128 / amount needed, at most 128, and the scarcer input decides. Less than
// half a cycle's worth gives 0: 31 of 64 would be 62 and waits, while 32 of 64 gives 64 and runs.
TEST(CycleRate, ShareOfTheInputsInStore) {
    struct Case {
        const char* name;
        assets::BuildingType type;
        Production p;
        std::uint32_t rate;
    };
    Production halted = running(0, 640);
    halted.flags = 0x80;
    Production both = running(0, 640);
    both.input2 = 20;
    assets::BuildingType no_product = source();
    no_product.ware = 0;
    const Case cases[] = {
        {"40 of 64", workshop(), running(0, 40), 80},
        {"31 of 64", workshop(), running(0, 31), 0},
        {"32 of 64", workshop(), running(0, 32), 64},
        {"plenty", workshop(), running(0, 6400), 128},
        {"empty", workshop(), running(0, 0), 0},
        {"no inputs", source(), running(0, 0), 128},
        {"halted", workshop(), halted, 0},
        {"halted without inputs", source(), halted, 0},
        {"no product", no_product, running(0, 0), 0},
        {"second input scarcer", workshop(32), both, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cycle_rate(c.p, c.type), c.rate);
    }
}

// A call first settles the ending cycle at the rate it ran with, then picks the next rate. In the
// first case 40 of input leave, 20 of output arrive, and the empty building waits 11 seconds.
// Inputs are taken at the end of a cycle: the second case starts one and still holds its 40.
// output_grew comes only when the whole units change, and carries the new total: 50 + 20 = 70
// reports 2, while 40 + 10 = 50 reports nothing.
TEST(FinishCycle, StartStateToEventsAndFields) {
    struct Case {
        const char* name;
        assets::BuildingType type;
        Production start;
        std::vector<ProductionEvent> events;
        Production end;
    };
    // Works on a copy, so a table row can adjust a state or a type in place without touching the
    // original.
    const auto with = [](auto value, auto change) {
        change(value);
        return value;
    };
    // The clinic needs no input, yet it asks with ware 0 even when its store is full, where a
    // workshop reports only storage_full. Neither raises wait, which counts waiting for inputs and
    // stops at 15.
    assets::BuildingType clinic = source();
    clinic.production_kind = fixture::kProdClinic;
    // Asks only while idle: 64 of input let it run in silence, 10 give 20, below the least rate of
    // 64. A workshop holding 40 asks even while it runs.
    assets::BuildingType plantation = workshop();
    plantation.production_kind = fixture::kProdPlantation;
    assets::BuildingType lodge = workshop();
    lodge.production_kind = fixture::kProdLodge;
    // 200000 seconds exceed the 16-bit fields, so countdown stops at 65535. time reaches the same
    // limit and is then halved to 32767 together with work, 32 to 16. The case with 235 + 10 = 245
    // does the same: time becomes 122, and work 101 + 32 = 133 becomes 66, which nearly keeps
    // their ratio.
    assets::BuildingType slow = source();
    slow.interval = 200000;
    // 65000 + 4000 stops at 65535, which is 2047 whole units. The larger max_store is compared as
    // 65535 too, or this store could never count as full. work stops there as well instead of
    // wrapping to 2464.
    assets::BuildingType huge = source();
    huge.produce_amount = 4000;
    huge.max_store = 1u << 20;

    // clang-format off
    const std::vector<Case> cases = {
        {"rate 80 ends and the rest starts nothing", workshop(), running(80, 40, 0),
         {event(Kind::cycle_stopped), event(Kind::input_wanted, 0, kFirstInput)},
         with(running(0, 0, 20), [](Production& p) { p.wait = 1; p.time = 11; p.countdown = 11; })},
        {"a cycle of 40 units starts at rate 80", workshop(), running(0, 40),
         {event(Kind::cycle_started), event(Kind::input_wanted, 0, kFirstInput)},
         with(running(80, 40), [](Production& p) { p.work = 20; p.time = 6; p.countdown = 6; })},
        {"31 units wait", workshop(), with(running(0, 31), [](Production& p) { p.wait = 3; }),
         {event(Kind::input_wanted, 0, kFirstInput)},
         with(running(0, 31), [](Production& p) { p.wait = 4; p.time = 11; p.countdown = 11; })},
        {"wait stops at 15", workshop(), with(running(0, 31), [](Production& p) { p.wait = 15; }),
         {event(Kind::input_wanted, 0, kFirstInput)},
         with(running(0, 31), [](Production& p) { p.wait = 15; p.time = 11; p.countdown = 11; })},
        {"50 + 20 crosses a whole unit", source(), running(80, 0, 50),
         {event(Kind::output_grew, 2, kProduct)},
         with(running(128, 0, 70), [](Production& p) { p.work = 32; p.time = 10; p.countdown = 10; })},
        {"40 + 10 stays within one", with(source(), [](assets::BuildingType& t) { t.produce_amount = 16; }),
         running(80, 0, 40), {},
         with(running(128, 0, 50), [](Production& p) { p.work = 16; p.time = 10; p.countdown = 10; })},
        {"full while running", source(), running(128, 0, 128),
         {event(Kind::output_grew, 5, kProduct), event(Kind::storage_full), event(Kind::cycle_stopped)},
         with(running(0, 0, 160), [](Production& p) { p.time = 11; p.countdown = 11; })},
        {"full while idle counts no wait", workshop(), with(running(0, 0, 200), [](Production& p) { p.wait = 2; }),
         {event(Kind::storage_full)},
         with(running(0, 0, 200), [](Production& p) { p.wait = 2; p.time = 11; p.countdown = 11; })},
        {"time 235 + 10 halves", source(), with(running(0, 0), [](Production& p) { p.time = 235; p.work = 101; }),
         {event(Kind::cycle_started)},
         with(running(128, 0), [](Production& p) { p.time = 122; p.work = 66; p.countdown = 10; })},
        {"a clinic asks even when full", clinic, running(0, 0, 500),
         {event(Kind::storage_full), event(Kind::input_wanted, 0, 0)},
         with(running(0, 0, 500), [](Production& p) { p.time = 11; p.countdown = 11; })},
        {"a running plantation asks nothing", plantation, running(0, 64),
         {event(Kind::cycle_started)},
         with(running(128, 64), [](Production& p) { p.work = 32; p.time = 10; p.countdown = 10; })},
        {"an idle plantation asks", plantation, running(0, 10),
         {event(Kind::input_wanted, 0, kFirstInput)},
         with(running(0, 10), [](Production& p) { p.wait = 1; p.time = 11; p.countdown = 11; })},
        {"a hunter never asks", lodge, running(0, 10), {},
         with(running(0, 10), [](Production& p) { p.wait = 1; p.time = 11; p.countdown = 11; })},
        {"the scarcer second input is wanted", workshop(32),
         with(running(0, 200), [](Production& p) { p.input2 = 20; }),
         {event(Kind::cycle_started), event(Kind::input_wanted, 0, kSecondInput)},
         with(running(80, 200), [](Production& p) { p.input2 = 20; p.work = 20; p.time = 6; p.countdown = 6; })},
        {"a first input above two cycles' worth asks for the second", workshop(32),
         with(running(0, 640), [](Production& p) { p.input2 = 64; }),
         {event(Kind::cycle_started), event(Kind::input_wanted, 0, kSecondInput)},
         with(running(128, 640), [](Production& p) { p.input2 = 64; p.work = 32; p.time = 10; p.countdown = 10; })},
        {"countdown of a long cycle saturates", slow, running(0, 0),
         {event(Kind::cycle_started)},
         with(running(128, 0), [](Production& p) { p.work = 16; p.time = 32767; p.countdown = 65535; })},
        {"output saturates and a larger store counts as 65,535", huge,
         with(running(128, 0, 65000), [](Production& p) { p.work = 64000; }),
         {event(Kind::output_grew, 2047, kProduct), event(Kind::storage_full), event(Kind::cycle_stopped)},
         with(running(0, 0, 65535), [](Production& p) { p.work = 64000; p.time = 11; p.countdown = 11; })},
        {"work saturates", huge, with(running(0, 0, 0), [](Production& p) { p.work = 64000; }),
         {event(Kind::cycle_started)},
         with(running(128, 0, 0), [](Production& p) { p.work = 65535; p.time = 10; p.countdown = 10; })},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Production p = c.start;
        std::vector<ProductionEvent> events;
        finish_cycle(p, c.type, 3, &events);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(p.rate, c.end.rate);
        EXPECT_EQ(p.wait, c.end.wait);
        EXPECT_EQ(p.countdown, c.end.countdown);
        EXPECT_EQ(p.input1, c.end.input1);
        EXPECT_EQ(p.input2, c.end.input2);
        EXPECT_EQ(p.output, c.end.output);
        EXPECT_EQ(p.work, c.end.work);
        EXPECT_EQ(p.time, c.end.time);
        // Passing no event list must lead to the same state, so that a caller can ignore events
        // without altering the simulation.
        Production quiet = c.start;
        finish_cycle(quiet, c.type, 3, nullptr);
        EXPECT_EQ(quiet, p) << "the events change nothing";
    }
}

// Walking adds time only for the plantation, the lodge and kind 6, and only with a present figure
// in a given table. The walk is cut to whole thousands before it is multiplied: 1500 + 3000 = 4500
// counts as 4, so the result is 20 + 4 × 64 / 32 = 28.
TEST(FullSpeedSeconds, WorkersWalksCountForFarmsHuntersAndFisheries) {
    assets::FigureTable figures;
    figures.types.resize(12);
    figures.types[11].present = true;
    figures.types[11].speed = 400;
    figures.types[11].work_time = 3000;
    assets::BuildingType farm = workshop();
    farm.production_kind = fixture::kProdPlantation;
    farm.figure = 11;
    farm.interval = 20;
    farm.raw_amount = 64;
    struct Case {
        std::uint8_t radius;
        std::int32_t production_kind;
        std::uint16_t figure;
        bool table;
        std::uint32_t seconds;
    };
    // walk = reach / 400 + 3000; seconds = 20 + (walk / 1000) × 64 / 32.
    const Case cases[] = {
        {1, fixture::kProdPlantation, 11, true, 20 + 4 * 2},  // 1100 + 3000
        {2, fixture::kProdPlantation, 11, true, 20 + 4 * 2},  // 1500 + 3000
        {3, fixture::kProdPlantation, 11, true, 20 + 5 * 2},  // 2000 + 3000
        {9, fixture::kProdLodge, 11, true, 20 + 5 * 2},       // 2500 + 3000
        {9, 6, 11, true, 20 + 5 * 2},
        {9, fixture::kProdWorkshop, 11, true, 20},
        {9, fixture::kProdPlantation, 11, false, 20},
        {9, fixture::kProdPlantation, 10, true, 20},  // an absent figure
        {9, fixture::kProdPlantation, 40, true, 20},  // beyond the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << int(c.radius) << " kind " << c.production_kind);
        farm.radius = c.radius;
        farm.production_kind = c.production_kind;
        farm.figure = c.figure;
        EXPECT_EQ(full_speed_seconds(farm, c.table ? &figures : nullptr), c.seconds);
    }
    // With speed 1 and the largest work_time and raw_amount the product goes far beyond 32 bits.
    // The radius is still 9 from the last row.
    figures.types[11].speed = 1;
    figures.types[11].work_time = 0xFFFFFFFFu;
    farm.production_kind = fixture::kProdPlantation;
    farm.figure = 11;
    farm.raw_amount = 0xFFFFFFFFu;
    EXPECT_EQ(full_speed_seconds(farm, &figures), 0xFFFFFFFFu) << "capped, not wrapped";
}

// One island with a workshop of the city 0 at (4, 4).
struct Shop {
    assets::BuildingTable table;
    World world{64, 64};
    std::uint32_t id = 0;

    explicit Shop(assets::BuildingType type) {
        fixture::TableBuilder builder;
        builder.table = fixture::standard_table();
        // The builder continues the standard table, so the next sprite and record numbers must
        // start behind those in use; otherwise the added type would share numbers with a standard
        // one.
        builder.next_gfx = static_cast<std::uint32_t>(builder.table.sprite_owner.size());
        builder.next_record = builder.table.types.back().record + 1;
        type.size_x = 3;
        type.size_y = 2;
        id = builder.add(type);
        table = builder.table;
        EXPECT_TRUE(
            world.add_island(fixture::make_island(1, 0, 0, 16, 16, table.by_id(fixture::kGrass)), &table)
                .ok());
        EXPECT_TRUE(world.islands[0].map.build(*table.by_id(id), 4, 4, 0, 0, 0, 0).ok());
        City city = fixture::make_city(0, 0, 0);
        city.capacity = 100 * 32;
        world.add_city(city);
        Production p = running(0, 0);
        p.x = 4;
        p.y = 4;
        world.set_production(p);
    }
    Production& production() { return world.productions[0]; }
    City& city() { return world.cities[0]; }
    // A ware beyond the ledger's list reads as 0, so tests can ask for wares that were never
    // booked.
    std::uint32_t booked(std::uint8_t ware, GoodsFlow flow) {
        const GoodsLedger& ledger = city().ledger;
        return ware < ledger.wares.size() ? ledger.wares[ware].running[static_cast<std::size_t>(flow)] : 0;
    }
    // Advances one game second and returns the events of that second alone.
    std::vector<ProductionEvent> second() {
        std::vector<ProductionEvent> events;
        advance_production(world, table, &events, nullptr);
        return events;
    }
};

// The first second lowers countdown from 2 to 1 without an event. The next brings it to 0 and
// starts a cycle within the same call, at 40 × 128 / 64 = 80.
TEST(AdvanceProduction, CountsDownAndFinishesAtZero) {
    Shop shop(workshop());
    shop.production().input1 = 40;
    shop.production().countdown = 2;
    EXPECT_TRUE(shop.second().empty());
    EXPECT_EQ(shop.production().countdown, 1);
    const std::vector<ProductionEvent> events = shop.second();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], (ProductionEvent{Kind::cycle_started, 0, 0, 0}));
    EXPECT_EQ(shop.production().rate, 80);
    EXPECT_EQ(shop.production().countdown, 6);
}

// An idle source() would start a cycle in this very second, so an unchanged record proves the
// skip. The island is 16 wide, which makes x = 16 the first column outside.
TEST(AdvanceProduction, SkipsWhatIsOffGoneOrOffTheWorld) {
    struct Case {
        const char* name;
        void (*change)(Shop&);
    };
    const Case cases[] = {
        {"switched off", [](Shop& s) { s.production().on = 0; }},
        {"not in use", [](Shop& s) { s.production().in_use = 2; }},
        {"no island", [](Shop& s) { s.production().island = 7; }},
        {"off the map", [](Shop& s) { s.production().x = 16; }},
        {"no building", [](Shop& s) { s.world.islands[0].map.cell(4, 4).graphic = MapCell::kEmpty; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop(source());
        c.change(shop);
        const Production before = shop.production();
        EXPECT_TRUE(shop.second().empty());
        EXPECT_EQ(shop.production(), before);
    }
}

// The ending cycle takes 64 of 100 and 32 of 40. The 8 left of the second input give 8 × 128 / 32
// = 32, too little to go on, and with 32 of 160 in store the building is not full, so nothing is
// held back.
TEST(AdvanceProduction, BooksProducedUsedAndHeldBackForTradeWaresOnly) {
    Shop shop(workshop(32));
    Production& p = shop.production();
    p.rate = 128;
    p.input1 = 100;
    p.input2 = 40;
    shop.second();
    EXPECT_EQ(shop.booked(kProduct, GoodsFlow::produced), 32u);
    EXPECT_EQ(shop.booked(kFirstInput, GoodsFlow::workshops), 64u);
    EXPECT_EQ(shop.booked(kSecondInput, GoodsFlow::workshops), 32u);
    EXPECT_EQ(shop.booked(kProduct, GoodsFlow::held_back), 0u);

    // Full, with inputs for a cycle and a store without room: the 11 seconds of
    // waiting miss (0 + 11) × 32 / 10 − 0 of output.
    Shop full(workshop());
    full.production().output = 160;
    full.production().input1 = 64;
    full.city().capacity = 0;
    full.second();
    EXPECT_EQ(full.production().rate, 0);
    EXPECT_EQ(full.booked(kProduct, GoodsFlow::held_back), 35u);

    // With time already 20: (31 × 32 / 10) − (20 × 32 / 10) = 99 − 64.
    Shop later(workshop());
    later.production().output = 160;
    later.production().input1 = 64;
    later.production().time = 20;
    later.city().stock.assign(kProduct + 1, 0);
    later.city().stock[kProduct] = 100 * 32 - 40;
    later.second();
    EXPECT_EQ(later.booked(kProduct, GoodsFlow::held_back), 0u) << "room for a whole unit";
    later.city().stock[kProduct] = 100 * 32 - 31;  // room below 32 counts as none
    // The call before set a new wait and added to time; both go back so that this call finishes
    // again and counts from 20.
    later.production().countdown = 0;
    later.production().time = 20;
    later.second();
    EXPECT_EQ(later.booked(kProduct, GoodsFlow::held_back), 35u);

    // Crops and other wares that are no trade goods are not booked.
    assets::BuildingType crop_shop = workshop();
    // The first input falling from 100 to 36 shows that the cycle ran, so the zeros below come
    // from the booking rule and not from an idle building.
    crop_shop.ware = 45;
    crop_shop.raw = 53;
    Shop crops(crop_shop);
    crops.production().rate = 128;
    crops.production().input1 = 100;
    crops.second();
    EXPECT_EQ(crops.production().input1, 36);
    EXPECT_EQ(crops.booked(45, GoodsFlow::produced), 0u);
    EXPECT_EQ(crops.booked(53, GoodsFlow::workshops), 0u);

    // Outside a city nothing is booked.
    Shop outside(source());
    outside.production().rate = 128;
    outside.world.islands[0].map.cell(4, 4).city = 255;
    outside.second();
    EXPECT_EQ(outside.production().output, 32);
    EXPECT_EQ(outside.booked(kProduct, GoodsFlow::produced), 0u);
}

// All of these must hold: the store is full, no cycle runs, the inputs would allow one, and the
// city's room is less than the incoming goods plus one unit of 32.
TEST(WaitsForRoom, OnlyAFullBuildingThatCouldRunAndHasNowhereToSend) {
    const assets::BuildingType type = workshop();
    City city = fixture::make_city(0, 0);
    city.capacity = 1000;
    city.stock.assign(kProduct + 1, 0);
    city.incoming.assign(kProduct + 1, 0);
    Production p = running(0, 64, 160);
    city.stock[kProduct] = 1000 - 40;
    EXPECT_FALSE(waits_for_room(p, type, city)) << "room 40 >= 0 + 32";
    city.incoming[kProduct] = 9;
    EXPECT_TRUE(waits_for_room(p, type, city)) << "room 40 < 9 + 32";
    city.incoming[kProduct] = 0;
    // Stock above the capacity must count as no room; an unsigned subtraction would wrap to a huge
    // one.
    city.stock[kProduct] = 2000;
    EXPECT_TRUE(waits_for_room(p, type, city)) << "stock above the capacity";
    Production no_input = running(0, 10, 160);
    EXPECT_FALSE(waits_for_room(no_input, type, city));
    Production not_full = running(0, 64, 159);
    EXPECT_FALSE(waits_for_room(not_full, type, city));
    Production cycling = running(64, 64, 160);
    EXPECT_FALSE(waits_for_room(cycling, type, city));
    City short_lists = fixture::make_city(0, 0);
    EXPECT_TRUE(waits_for_room(p, type, short_lists)) << "no capacity, wares beyond the lists read 0";
}

}  // namespace
}  // namespace tavro::sim
