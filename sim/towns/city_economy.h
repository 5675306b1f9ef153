#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct ResidentClass;
}  // namespace tavro::assets

namespace halvkit::core {
struct Random;
}

namespace tavro::sim {

struct World;
struct City;

// A notice of the towns' economy.
struct CityEvent {
    enum class Kind : std::uint8_t {
        shortage = 0,
        hunger = 1,
        level = 2,
        monument = 3,
        material_lock = 4,
        population = 5,
        running_low = 6,
    };

    Kind kind = Kind::shortage;
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    std::uint8_t player = 255;
    std::uint8_t ware = 0;      // shortage, hunger, running_low
    std::uint8_t level = 0;     // level
    std::uint8_t message = 0;   // population
    std::uint16_t minutes = 0;  // running_low
    std::uint8_t warned = 0;    // shortage: the ware's warned flag in the city's ledger

    friend bool operator==(const CityEvent&, const CityEvent&) = default;
};

// How the game time between two reminders of a city's material lock, and
// between two monument permissions, is measured.
inline constexpr std::uint64_t kMaterialLockReminderMs = 1'080'000;
inline constexpr std::uint64_t kMonumentPeriodMs = 1'800'000;
// The unlock level whose bit a monument permission sets.
inline constexpr std::uint32_t kMonumentLevel = 14;

// The tax curve at min(index, 255): 128 at the normal rate.
std::int32_t tax_curve(std::uint32_t index);

// Buffers the town steps fill anew each time they run; a Simulation keeps
// one, so a warm tick allocates nothing.
struct TownScratch {
    std::vector<std::uint8_t> wares;
    std::vector<std::int64_t> cost_sums;
    std::vector<std::int32_t> costs;
    std::vector<std::uint64_t> worker_sums;
    std::vector<std::uint32_t> workers;
    std::vector<std::uint32_t> upkeep;
};

// The food ware and every ware a class of residents needs, ascending, once each.
std::vector<std::uint8_t> consumer_goods(const assets::BuildingTable& buildings);
void consumer_goods(const assets::BuildingTable& buildings, std::vector<std::uint8_t>& wares);

// How content a class is (0 to 128) with its supplies, the city's contentment
// bonus and that tax rate.
std::uint8_t satisfaction_of(const City& city, const assets::ResidentClass& resident_class,
                             std::uint8_t rate);

// Settlers eat and use their goods; `events` may be null. `wares` are the
// consumer goods when the caller has them at hand.
void consume(City& city, const assets::BuildingTable& buildings, std::vector<CityEvent>* events);
void consume(City& city, const assets::BuildingTable& buildings, std::span<const std::uint8_t> wares,
             std::vector<CityEvent>* events);
void consume_natives(City& city);
void consume_pirates(City& city, halvkit::core::Random& random);

// Taxes per game minute of one city; at most the largest i32.
std::int32_t tax_income(const City& city, const assets::BuildingTable& buildings);

// Running costs per game minute of every city, in the World's city order.
std::vector<std::int32_t> running_costs(const World& world, const assets::BuildingTable& buildings);
// The same into `scratch.costs`.
void running_costs(const World& world, const assets::BuildingTable& buildings, TownScratch& scratch);
// The same for one city; 0 for a city that is not in the World's list.
std::int32_t running_cost(const World& world, const assets::BuildingTable& buildings, const City& city);

void unlock_levels(World& world, const assets::BuildingTable& buildings, const City& city,
                   std::vector<CityEvent>* events);
void allow_monument(World& world, City& city, std::vector<CityEvent>* events);
void announce_population(City& city, std::uint32_t workers, std::vector<CityEvent>* events);
void remind_material_lock(const World& world, City& city, std::vector<CityEvent>* events);

// The milestone message of a population (0 below 100).
std::uint8_t population_message(std::uint32_t population);

// The cities step: consumption, taxes, running costs and levels of every city.
void advance_cities(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events);
void advance_cities(World& world, const assets::BuildingTable& buildings, std::vector<CityEvent>* events,
                    TownScratch& scratch);

}  // namespace tavro::sim
