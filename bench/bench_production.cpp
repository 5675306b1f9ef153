// The production step over 10,000 production buildings: the common second in
// which every cycle only counts down, and the second in which every cycle ends
// and the next starts, booked in the city's ledger.
#include <cstdint>
#include <vector>

#include "bench/compare.h"
#include "sim/towns/production_cycle.h"
#include "tests/sim/world_fixture.h"

namespace {

using namespace tavro::sim;

// The side sizes the island, the loop that builds the workshops and the loop that makes the
// records, so 100 gives 10,000 of each, one record to a tile. The world is 8 tiles wider and
// higher, which leaves a margin of 4 around the island placed at 4, 4.
constexpr std::uint32_t kWorkshopSide = 100;  // 100 x 100 one-tile workshops

struct Works {
    tavro::assets::BuildingTable table;
    World world{kWorkshopSide + 8, kWorkshopSide + 8};
    std::vector<ProductionEvent> events;

    explicit Works(std::uint16_t countdown) {
        fixture::TableBuilder builder;
        builder.table = fixture::standard_table();
        // The builder's counters go on from the end of the standard table, so the added type takes
        // the next record after the last one there.
        builder.next_gfx = static_cast<std::uint32_t>(builder.table.sprite_owner.size());
        builder.next_record = builder.table.types.back().record + 1;
        tavro::assets::BuildingType shop;
        shop.id = 20901;
        shop.kind = fixture::kKindBuilding;
        shop.production_kind = fixture::kProdWorkshop;
        shop.ware = 7;
        shop.produce_amount = 1;
        shop.interval = 1;
        shop.max_store = 65535;
        builder.add(shop);
        table = builder.table;
        WorldIsland island = fixture::make_island(1, 4, 4, kWorkshopSide, kWorkshopSide);
        for (std::uint32_t y = 0; y < kWorkshopSide; ++y) {
            for (std::uint32_t x = 0; x < kWorkshopSide; ++x) {
                (void)island.map.build(*table.by_id(shop.id), static_cast<std::int32_t>(x),
                                       static_cast<std::int32_t>(y), 0, 0, 0, 0);
            }
        }
        (void)world.add_island(island, &table);
        world.add_city(fixture::make_city(0, 0, 0));
        std::vector<Production> slots;
        // The records use the same island coordinates as the build loop above, so each one names a
        // tile that was given a workshop.
        for (std::uint32_t y = 0; y < kWorkshopSide; ++y) {
            for (std::uint32_t x = 0; x < kWorkshopSide; ++x) {
                Production p;
                p.x = static_cast<std::uint16_t>(x);
                p.y = static_cast<std::uint16_t>(y);
                p.in_use = 1;
                p.on = 1;
                p.rate = 128;
                p.countdown = countdown;
                slots.push_back(p);
            }
        }
        world.set_productions(slots, {});
        // Room for 65,536 events, more than six for each of the 10,000 records, keeps reallocation
        // out of the timed step.
        events.reserve(1 << 16);
    }
};

void advance_production_counting_down(benchmark::State& state) {
    Works f(65535);
    std::uint32_t seconds = 0;
    for (auto _ : state) {
        // Refilled with the timer paused, so the countdowns never run out in a long run: at one
        // per step, 60,000 steps still leave 5,535 of 65,535.
        if (++seconds == 60000) {
            state.PauseTiming();
            for (Production& p : f.world.productions) p.countdown = 65535;
            seconds = 0;
            state.ResumeTiming();
        }
        advance_production(f.world, f.table, &f.events, nullptr);
    }
    state.counters["records"] = static_cast<double>(f.world.productions.size());
}

void advance_production_all_ending(benchmark::State& state) {
    Works f(1);
    std::uint32_t seconds = 0;
    for (auto _ : state) {
        // Emptying the stores every 1,000 steps, untimed, keeps output from piling up towards
        // max_store over a long run.
        if (++seconds == 1000) {
            state.PauseTiming();
            for (Production& p : f.world.productions) p.output = 0;
            seconds = 0;
            state.ResumeTiming();
        }
        // clear() keeps the vector's capacity, so the reserved buffer is used again by every step.
        f.events.clear();
        advance_production(f.world, f.table, &f.events, nullptr);
    }
    state.counters["records"] = static_cast<double>(f.world.productions.size());
}

}  // namespace

BENCHMARK(advance_production_counting_down)->Unit(benchmark::kMicrosecond);
BENCHMARK(advance_production_all_ending)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return tavro_bench::run_and_compare(argc, argv);
}
