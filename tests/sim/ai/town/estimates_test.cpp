// What a computer city makes and will want of a ware: ascents, totals over
// the player's cities, how long stocks last, measured output, lacking wares,
// growth, ascents and the farms planned ahead of houses.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/ai/engine.h"
#include "tests/sim/ai/town_fixture.h"

namespace tavro::sim::ai {
namespace {

using namespace fixture::town;
using fixture::building_type;
using fixture::kProdWorkshop;
using fixture::make_city;
using fixture::TableBuilder;
using fixture::type_of;

// Ware numbers as they are used in a class's needs and as indexes into a city's stock. Zero is no
// ware of these tests: lacking_ware and source_missing return it for "nothing".
constexpr std::uint8_t kFood = town_ware::kFood;
constexpr std::uint8_t kAlcohol = 18;
constexpr std::uint8_t kTobacco = 15;
constexpr std::uint32_t kDistillery = 20650;  // 1 x 1: alcohol
// What stock_lasts answers when the store will not run down. It is the largest 32-bit value, so a
// comparison such as "lasts at least so long" holds without a special case.
constexpr std::uint32_t kNever = 4294967295u;

// Four classes of residents, each wanting more cloth than the one below:
// 256, 768, 768 and 1280 per consumption, which makes a resident's share
// of the demand 6, 18, 18 and 30 a minute; the second and later also drink
// and the third and fourth smoke. Food is 6 a minute a resident. The
// weaver makes 16 cloth a minute at full speed, the distillery 8 alcohol.
struct Estimates : DevelopCity {
    // The rules are taken by value and handed on at construction, so a test that wants the classic
    // computer has to set its flag before it builds the fixture.
    explicit Estimates(Rules rules = {})
        : DevelopCity(std::move(rules), [](assets::BuildingTable& table) {
              assets::ResidentClass c0;
              c0.max_per_house = 2;
              // The order of the needs matters. The lookups for a lacking or missing ware report
              // the first one that fits, so cloth comes before alcohol, and c3 below changes the
              // cloth through index 1.
              c0.needs = {{kFood, 1}, {kCloth, 256}};
              assets::ResidentClass c1 = c0;
              c1.max_per_house = 6;
              c1.needs = {{kFood, 1}, {kCloth, 768}, {kAlcohol, 512}};
              assets::ResidentClass c2 = c1;
              c2.needs.push_back({kTobacco, 256});
              assets::ResidentClass c3 = c2;
              c3.needs[1].amount = 1280;
              table.classes = {c0, c1, c2, c3};
              table.food_consumption = 256;
              // Weaver and fisher get the same cycle, so an unmeasured one of either counts as 16
              // a minute. The distillery below has twice the interval for the same amount and
              // comes to 8.
              for (const std::uint32_t id : {kWorkshop, kFisher}) {
                  assets::BuildingType& maker = type_of(table, id);
                  maker.interval = 60;
                  maker.produce_amount = 32;
              }
              // The builder takes the table over, and the table is empty or unspecified until it
              // is moved back at the end. References into it, such as `maker` above, must not be
              // used past this point.
              TableBuilder b(std::move(table));
              assets::BuildingType distillery =
                  building_type(kDistillery, 1, 1, town_kind::kBuilding, kProdWorkshop);
              distillery.ware = kAlcohol;
              distillery.interval = 120;
              distillery.produce_amount = 32;
              b.add(distillery);
              table = std::move(b.table);
          }) {
        // A blank city: nobody lives in it, every class is content and the store is empty. Each
        // test then sets just the figures its result depends on.
        city().residents = {0, 0, 0, 0};
        city().class_satisfaction = {128, 128, 128, 128};
        for (std::uint32_t& s : city().stock) s = 0;
    }
    // A producer of the city with its production record; measured when
    // `time` is given.
    Production& producer(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint16_t work = 0,
                         std::uint16_t time = 0) {
        // With the default time of 0 the record is too short to be measured, so the producer
        // counts at its nominal rate. Passing work and a time of 60 makes the work itself the rate
        // a minute.
        producing(id, x, y);
        return measured(x, y, work, time);
    }
    // Overwrites the record of a producer that already stands with its origin on this tile. The
    // index is used without a check, so call producer() or producing() for the tile first.
    Production& measured(std::int32_t x, std::int32_t y, std::uint16_t work, std::uint16_t time) {
        const std::uint32_t index =
            *w().production_index(kIsland, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        Production& record = w().productions[index];
        record.work = work;
        record.time = time;
        return record;
    }
    // Amounts are in units of 32 to the ton, so 320 is ten tons.
    std::uint32_t& stock(std::uint8_t ware) { return city().stock[ware]; }
    // A second city of the computer on island 0.
    City& colony() {
        // The store gets 64 entries so that tests can write to a ware by its number. The returned
        // reference is fetched from the world, because changing the local `c` after add_city would
        // not reach the game.
        City c = make_city(0, 5, kComputer);
        c.stock.assign(64, 0);
        c.capacity = 100 * 32;
        w().add_city(c);
        return *w().city(0, 5);
    }
};

// The extra demand is half the residents of the class below, rounded down, times the difference
// between the two classes' shares. Three pioneers give 3 / 2 = 1 mover and 1 x (18 - 6) = 12. A
// hundred settlers give 50 x 6 = 300 tobacco, since their own share of it is 0, but no cloth,
// since 18 - 18 = 0. Without a class below, or with a class that does not exist, the extra is 0.
TEST(Ascents, HalfTheClassBelowMovesUp) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> residents;
        std::uint64_t resident_class;
        std::uint8_t ware;
        std::uint32_t extra;
    };
    const Case cases[] = {
        {"three below: one resident's share", {3, 0, 0, 0}, 1, kCloth, 12},
        {"none below", {0, 50, 0, 0}, 1, kCloth, 0},
        {"the class above wants no more", {0, 100, 0, 0}, 2, kCloth, 0},
        {"a ware new to the class", {0, 100, 0, 0}, 2, kTobacco, 300},
        {"class 0", {100, 0, 0, 0}, 0, kCloth, 0},
        {"beyond the classes", {0, 0, 0, 100}, 4, kCloth, 0},
        {"a residents list that does not reach", {100}, 2, kCloth, 0},
        {"the top class", {0, 0, 40, 0}, 3, kCloth, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Estimates t;
        // The list is replaced whole, so it may be shorter than the four classes. The case with
        // one entry asks for class 2 and must get 0 for the absent class 1.
        t.city().residents = c.residents;
        EXPECT_EQ(t.e().ascent_extra(t.city(), c.resident_class, c.ware), c.extra);
    }
    Estimates t;
    t.city().residents = {3, 0, 40, 0};
    // 3 x 6 + 40 x 18 now, 12 and 240 more once half of each class moves up.
    EXPECT_EQ(t.e().demand(t.city(), kCloth), 18u + 720u);
    EXPECT_EQ(t.e().demand_ahead(t.city(), kCloth), 18u + 720u + 12u + 240u);
}

TEST(PlayerTotals, OverThePlayersCitiesOnly) {
    Estimates t;
    t.city().residents = {100, 0, 0, 0};  // 600 cloth a minute, 600 more ahead
    City& colony = t.colony();
    colony.residents = {10};  // 60, and 60 more ahead
    // This city belongs to player 0. Its 1000 residents would add 6000 cloth a minute to the sums
    // below if the owner were not checked.
    City other = make_city(0, 6, 0);
    other.residents = {1000};
    t.w().add_city(other);
    t.producer(kWorkshop, 10, 10);  // 16 a minute
    EXPECT_EQ(t.e().goods_ahead(kComputer, kCloth), 600u + 600u + 60u + 60u - 16u);
    // The critical shortage leaves the coming ascents out: 660 wanted now less 16 made is 644,
    // where goods_ahead has 1304.
    EXPECT_EQ(t.e().critical_short(kComputer, kCloth), 600u + 60u - 16u);
    EXPECT_EQ(t.e().critical_short(kComputer, kFood), 0u) << "starving is no critical shortage here";
    // Ware 4 is in no class's needs here, so nothing can be short of it.
    EXPECT_EQ(t.e().critical_short(kComputer, 4), 0u);
    // Shows that the zero for food above is a deliberate exception: the city does eat, and makes
    // no food.
    EXPECT_GT(t.e().demand(t.city(), kFood), 0u);
    t.city().residents = {0, 0, 0, 0};
    colony.residents = {0};
    // The weaver's 16 are now more than the demand of 0. The result has to stop at 0, as an
    // unsigned difference would wrap to a huge shortage.
    EXPECT_EQ(t.e().goods_ahead(kComputer, kCloth), 0u) << "made above wanted";
}

// The duration is counted in 256ths of a minute: the stock divided by what demand exceeds output
// by. 600 units at 60 a minute last 10 minutes, which is 2560.
TEST(StockDuration, DemandSupplyAndStock) {
    Estimates t;
    t.stock(kCloth) = 0;
    // Demand is what decides here, not the empty store. Without it there is no shortfall to divide
    // by.
    EXPECT_EQ(t.e().stock_lasts(t.city(), kCloth), kNever) << "no demand, empty store";
    t.city().residents = {10, 0, 0, 0};  // 60 a minute
    t.stock(kCloth) = 600;
    EXPECT_EQ(t.e().stock_lasts(t.city(), kCloth), 600u * 256 / 60);
    t.stock(kCloth) = 0;
    EXPECT_EQ(t.e().stock_lasts(t.city(), kCloth), 0u);
    t.city().residents = {2, 0, 0, 0};  // 12, below the weaver's 16
    t.producer(kWorkshop, 10, 10);
    // Output above demand means the store does not shrink, so even an empty one lasts for ever: 12
    // wanted against 16 made.
    EXPECT_EQ(t.e().stock_lasts(t.city(), kCloth), kNever);
    EXPECT_EQ(t.e().stock_lasts(t.city(), 200), kNever);
}

// A record counts once it covers 60 counts of time, and its rate is work x 60 / time. The rates of
// the counted records are then averaged; if none counts, the nominal rate stands in.
TEST(MeasuredOutput, RecordsOfAMinuteOrMoreElseTheNominalRate) {
    Estimates t;
    const assets::BuildingType& weaver = t.type(kWorkshop);
    EXPECT_EQ(t.e().made_per_minute(t.city(), weaver), 16u) << "none built: nominal";
    t.producer(kWorkshop, 10, 10, 30, 59);
    EXPECT_EQ(t.e().made_per_minute(t.city(), weaver), 16u) << "59 counts of time";
    t.producer(kWorkshop, 14, 10, 30, 60);
    EXPECT_EQ(t.e().made_per_minute(t.city(), weaver), 30u);
    t.producer(kWorkshop, 18, 10, 11, 120);
    // 11 in 120 counts is a rate of 5, and the average of 30 and 5 is 17. Pooling the work
    // instead, 41 in 180 counts, would give 13. The first weaver with its 59 counts is still left
    // out.
    EXPECT_EQ(t.e().made_per_minute(t.city(), weaver), (30u + 5u) / 2);
    t.producer(kDistillery, 20, 10, 100, 60);
    EXPECT_EQ(t.e().made_per_minute(t.city(), weaver), 17u) << "another type is not counted";
    EXPECT_EQ(t.e().made_per_minute(t.city(), t.type(kDistillery)), 100u);
    EXPECT_EQ(t.e().made_per_minute(t.city(), t.type(kHouse)), 0u) << "no cycle time";
}

// The limit is inclusive: 48 x 5 / 4 = 60, so 60 made is ahead and 59 is not. The fisher's nominal
// 16 would be far too little, hence the measured record.
TEST(Food, AheadAtFiveQuartersOfTheDemand) {
    Estimates t;
    t.city().residents = {8, 0, 0, 0};  // 48 a minute
    t.producer(kFisher, 1, 20, 60, 60);
    EXPECT_TRUE(t.e().food_ahead(t.city()));
    t.measured(1, 20, 59, 60);
    EXPECT_FALSE(t.e().food_ahead(t.city()));
}

// With `all` the contentment of a class does not matter, but wares the city does not make are
// passed over. Without it only classes below 100 are asked about, and an unmade ware does count.
// In both modes a ware made too slowly is not lacking while 32 units, one ton, lie in store.
TEST(LackingWare, TheFirstWareShortForContentOrAllResidents) {
    struct Case {
        const char* what;
        bool all;
        std::uint8_t satisfaction;
        std::uint32_t cloth_stock;
        bool weaver;
        std::uint8_t lacking;
    };
    // Two settlers want 36 cloth and 24 alcohol a minute; nobody makes alcohol.
    const Case cases[] = {
        {"all: the alcohol nobody makes is passed over", true, 128, 0, true, kCloth},
        {"all: made enough of the rest", true, 128, 32, true, 0},
        {"content: skipped", false, 100, 0, true, 0},
        {"not content: the alcohol", false, 99, 32, true, kAlcohol},
        {"not content: cloth first", false, 99, 31, true, kCloth},
        {"all: cloth unmade is passed over too", true, 128, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Estimates t;
        t.city().residents = {0, 2, 0, 0};  // 36 cloth a minute
        // Only class 1 has residents. The 128 of the empty classes keeps them out of the question
        // whichever way `all` is set.
        t.city().class_satisfaction = {128, c.satisfaction, 128, 128};
        t.stock(kCloth) = c.cloth_stock;
        if (c.weaver) t.producer(kWorkshop, 10, 10);
        EXPECT_EQ(t.e().lacking_ware(t.city(), c.all), c.lacking);
        EXPECT_EQ(t.e().goods_lacking(t.city(), c.all), c.lacking != 0);
    }
}

// Growth needs food, contentment and no lacking ware together. Food passes at five quarters of the
// 60 eaten, which is 75, or at three quarters, 45, when 30 minutes of food lie in store: 30 x 60 =
// 1800. Each failing case misses by one condition while the others hold.
TEST(Growth, FoodContentmentAndWares) {
    struct Case {
        const char* what;
        bool classic;
        std::uint16_t fish;  // made a minute, against 60 eaten
        std::uint32_t food;  // in store
        std::uint8_t satisfaction;
        std::uint32_t cloth;
        bool grows;
    };
    const Case cases[] = {
        {"fed and served", false, 75, 0, 128, 32, true},
        {"food below five quarters", false, 74, 0, 128, 32, false},
        {"a stock reserve at three quarters", false, 45, 1800, 128, 32, true},
        {"the reserve one short", false, 45, 1799, 128, 32, false},
        {"the reserve below three quarters", false, 44, 1800, 128, 32, false},
        {"no reserve for the classic AI", true, 45, 1800, 128, 32, false},
        {"a class below 100", false, 75, 0, 99, 32, false},
        {"a ware lacking", false, 75, 0, 128, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rules rules;
        rules.bugs.classic_ai = c.classic;
        Estimates t(rules);
        t.city().residents = {10, 0, 0, 0};  // 60 food and 60 cloth a minute
        // The classes above have no residents, and their 50 must not stop the growth of a city of
        // pioneers.
        t.city().class_satisfaction = {c.satisfaction, 50, 50, 50};
        t.producer(kFisher, 1, 20, c.fish, 60);
        // The weaver cannot cover the 60 wanted, so the cloth in store alone decides whether the
        // ware is lacking.
        t.producer(kWorkshop, 10, 10);  // 16 cloth: short
        t.stock(kFood) = c.food;
        t.stock(kCloth) = c.cloth;
        EXPECT_EQ(t.e().supplies_growth(t.city()), c.grows);
    }
}

// The stock wanted is five minutes of demand, at least 320 and at most a quarter of the capacity.
// Eleven pioneers want 66 x 5 = 330, but a store of 1200 lowers that to 300. Ten would want 300,
// yet 319 is refused because of the lower bound.
TEST(AscentReady, StocksAgainstDemandAndTheSupplies) {
    struct Case {
        const char* what;
        std::uint64_t resident_class;
        std::uint32_t pioneers;
        std::uint32_t capacity;
        std::uint32_t stock;
        bool ready;
    };
    // Pioneers' cloth: 6 a minute each, 3 more each once half move up.
    const Case cases[] = {
        {"a demand of 64 wants 320", 0, 10, 3200, 320, true},  // 60 + 0
        {"319 for it", 0, 10, 3200, 319, false},
        {"a demand of 66 wants 330", 0, 11, 3200, 330, true},
        {"329 for it", 0, 11, 3200, 329, false},
        {"capped at a quarter of the store", 0, 11, 1200, 300, true},
        {"beyond the classes", 4, 11, 3200, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Estimates t;
        t.city().residents = {c.pioneers, 0, 0, 0};
        t.city().capacity = c.capacity;
        // Nobody makes food here. The fifty tons in store keep the city from being short of it,
        // which would refuse the ascent before the cloth is looked at.
        t.stock(kFood) = 50 * 32;
        t.stock(kCloth) = c.stock;
        t.producer(kWorkshop, 10, 10, 60 * 11, 60);  // makes 660: enough for any of them
        EXPECT_EQ(t.e().ascent_ready(t.p(), t.city(), c.resident_class), c.ready);
    }
}

// Five minutes of 36 is 180, so the lower bound of 320 applies. It doubles to 640 when the city
// makes none of the short ware, or when the ascent is to class 3.
TEST(AscentReady, AShortSupplyNeedsASourceAndForHighClassesMoreInStore) {
    struct Case {
        const char* what;
        std::uint64_t resident_class;
        bool source;
        bool made;
        std::uint32_t stock;
        bool ready;
    };
    // Two settlers: cloth 36 a minute, no more ahead, so 320 are wanted in
    // store; their alcohol is made, the tobacco of class 2 comes from the
    // colony, and the weaver's 16 leave the cloth short.
    const Case cases[] = {
        {"no source", 2, false, true, 320, false},
        {"a source", 2, true, true, 320, true},
        {"a source but nothing made: twice the stock", 2, true, false, 320, false},
        {"a source, nothing made, twice the stock", 2, true, false, 640, true},
        {"class 3 with a source wants twice the stock", 3, true, true, 639, false},
        {"class 3 with twice the stock", 3, true, true, 640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Estimates t;
        t.city().residents = {0, 2, 0, 0};
        t.stock(kFood) = 50 * 32;
        t.stock(kCloth) = c.stock;
        // Alcohol and tobacco lie above 640, the most these cases ask for, so the cloth decides
        // alone.
        t.stock(kAlcohol) = 1000;
        t.stock(kTobacco) = 1000;
        t.producer(kDistillery, 20, 10, 100, 60);
        if (c.made) t.producer(kWorkshop, 10, 10);
        City& colony = t.colony();
        // Stock in another city of the player is what counts as a source. The weaver in the city
        // itself does not: the first case has one and is still refused.
        colony.stock[kTobacco] = 3000;
        if (c.source) colony.stock[kCloth] = 3000;
        EXPECT_EQ(t.e().ascent_ready(t.p(), t.city(), c.resident_class), c.ready);
    }
}

TEST(AscentReady, AHungryCityIsNotReady) {
    Estimates t;
    t.city().residents = {10, 0, 0, 0};
    // Cloth far above the 320 wanted leaves hunger as the reason for the refusal. The assertion
    // below confirms that the city really is short of food.
    t.stock(kCloth) = 3200;
    t.stock(kFood) = 0;
    ASSERT_TRUE(t.e().food_short(t.city()));
    EXPECT_FALSE(t.e().ascent_ready(t.p(), t.city(), 0));
}

// Nobody lives in the city, so the answer does not depend on demand. Either ten tons in store or a
// producer settles a ware, even a producer with an empty record. Food is never the answer here,
// although none is made or stored.
TEST(SourceMissing, AWareNoCityOfThePlayerMakes) {
    Estimates t;
    EXPECT_EQ(t.e().source_missing(t.p(), t.city(), 1), kCloth);
    t.stock(kCloth) = 320;
    EXPECT_EQ(t.e().source_missing(t.p(), t.city(), 1), kAlcohol) << "ten tons in store";
    t.producer(kDistillery, 10, 10);
    EXPECT_EQ(t.e().source_missing(t.p(), t.city(), 1), 0);
    t.stock(kCloth) = 0;
    EXPECT_EQ(t.e().source_missing(t.p(), t.city(), 1), kCloth);
    t.producer(kWorkshop, 14, 10);
    EXPECT_EQ(t.e().source_missing(t.p(), t.city(), 1), 0);
    EXPECT_EQ(t.e().source_missing(t.p(), t.city(), 4), 0) << "beyond the classes";
}

// The cloth branch of the farm ahead of houses: 10 settlers wear 180 cloth
// a minute; a sheep farm is asked for through the producer need.
struct ClothAhead : Estimates {
    ClothAhead() {
        city().residents = {0, 10, 0, 0};
        stock(kFood) = 50 * 32;
        t_fisher();
        plan();
    }
    void t_fisher() { producer(kFisher, 1, 20, 200, 60); }
    bool run(bool grow = false) { return e().supply_ahead(p(), city(), plan(), grow); }
};

// A farm is planned while farms < 2 x (huts + mills) + 2, with sheep and cotton farms counted
// together. No weaver allows two farms, one hut four: three farms plan another and four do not. A
// mill beside the hut lifts the limit to six.
TEST(SupplyAhead, ASheepFarmWhileFarmsAreBelowTwiceTheWeaversAndTwo) {
    struct Case {
        const char* what;
        std::uint16_t sheep, cotton, huts, mills;
        bool planned;
    };
    const Case cases[] = {
        {"none yet", 0, 0, 0, 0, true},
        {"one farm", 1, 0, 0, 0, true},
        {"two farms, no weaver", 1, 1, 0, 0, false},
        {"three farms, a hut", 2, 1, 1, 0, true},
        {"four farms, a hut", 2, 2, 1, 0, false},
        {"four farms, a hut and a mill", 2, 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClothAhead t;
        t.plan().slots[28].built = c.sheep;
        t.plan().slots[11].built = c.cotton;
        t.plan().slots[12].built = c.huts;
        t.plan().slots[35].built = c.mills;
        EXPECT_EQ(t.run(), c.planned);
        // Task 37 has to be the only one left on the stack. A refusal must leave it empty, not
        // just return false.
        EXPECT_EQ(t.p().tasks, c.planned ? std::vector<std::uint8_t>{37} : std::vector<std::uint8_t>{});
    }
}

// No farm is planned once output meets demand or the store holds 15 minutes of it, 15 x 180 =
// 2700. Below 500 gold four fifths are enough already: 144 of 180 stops the plan and 143 does not.
TEST(SupplyAhead, ClothWellSuppliedOrStockedOrAPoorPlayerNearlySupplied) {
    struct Case {
        const char* what;
        std::uint32_t settlers;  // 18 cloth a minute each
        std::uint16_t made;      // cloth a minute
        std::uint32_t stock;
        std::int32_t gold;
        bool planned;
    };
    const Case cases[] = {
        {"no demand", 0, 0, 0, 50000, false},
        {"made enough", 10, 180, 0, 50000, false},
        {"fifteen minutes in store", 10, 0, 15 * 180, 50000, false},
        {"a minute less in store", 10, 0, 14 * 180, 50000, true},
        {"poor: four fifths made", 10, 144, 0, 499, false},
        {"poor: less", 10, 143, 0, 499, true},
        {"rich at 500: four fifths made", 10, 144, 0, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClothAhead t;
        t.city().residents = {0, c.settlers, 0, 0};
        // For 0 no weaver is built at all, since the city then makes no cloth.
        if (c.made != 0) t.producer(kWorkshop, 10, 10, c.made, 60);
        t.stock(kCloth) = c.stock;
        t.gold() = c.gold;
        EXPECT_EQ(t.run(), c.planned);
    }
}

TEST(SupplyAhead, ShortFoodAsksTheFoodChainsAndGoesOnToCloth) {
    ClothAhead t;
    // The time of 60 matters: with less, the fisher would count at its nominal 16 instead of 0.
    t.measured(1, 20, 0, 60);  // no food made at all
    t.stock(kFood) = 0;
    // The food chains find nothing yet: the cloth branch plans the sheep farm.
    EXPECT_TRUE(t.run(true));
    EXPECT_EQ(t.p().tasks, std::vector<std::uint8_t>{37});
}

// The same 144 of 180 as above, so the plan depends on the gold alone, with the limit at 2000
// instead of 500. The fixture is filled by hand because ClothAhead takes no rules.
TEST(SupplyAhead, ThePlayerOfTheClassicAiIsRichAt2000) {
    for (const std::int32_t gold : {1999, 2000}) {
        SCOPED_TRACE(gold);
        Rules rules;
        rules.bugs.classic_ai = true;
        Estimates e(rules);
        e.city().residents = {0, 10, 0, 0};
        e.stock(kFood) = 50 * 32;
        e.producer(kFisher, 1, 20, 200, 60);
        e.producer(kWorkshop, 10, 10, 144, 60);
        e.gold() = gold;
        EXPECT_EQ(e.e().supply_ahead(e.p(), e.city(), e.plan(), false), gold >= 2000);
    }
}

}  // namespace
}  // namespace tavro::sim::ai
