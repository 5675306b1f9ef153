#pragma once

// The economy benchmark's game: the shared scaled game grown to 8 players,
// 120 cities, 20,000 houses, 5,000 productions and 50,000 growing tiles.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bench/scaled_game.h"
#include "sim/towns/growth.h"
#include "sim/towns/house_services.h"
#include "sim/world/city.h"
#include "sim/world/world.h"
#include "tools/halvwrite/sample_game.h"

namespace tavro_bench {

// The scaled game grown to 8 players and 120 cities with markets, chapels,
// 20,000 houses, 5,000 productions and 50,000 growing tiles, made before
// timing starts.
struct GrownGame : ScaledGame {
    static constexpr std::uint32_t kHouse = 22201;
    static constexpr std::uint32_t kMarket = 22111;
    static constexpr std::uint32_t kChapel = 22301;
    static constexpr std::uint32_t kWorkshop = 20000u + halvwrite::kSampleWeaver;
    static constexpr std::uint32_t kTree = 21401;
    static constexpr std::uint32_t kHunter = 21501;
    static constexpr std::size_t kPlayers = 8;
    static constexpr std::size_t kCities = 120;
    static constexpr std::size_t kHouses = 20'000;
    static constexpr std::size_t kProductions = 5'000;
    static constexpr std::size_t kGrowing = 50'000;

    // With `kontors`, every city gets a Kontor once the game has grown (the
    // scaled game's towns keep theirs).
    explicit GrownGame(bool kontors = false) : with_kontors(kontors) {
        if (world) grow();
    }

    static constexpr std::uint32_t kKontor = 22101;
    bool with_kontors = false;
    std::size_t kontors = 0;  // the cities with a Kontor on their own ground

    // The grown cities copied their first city's Kontor position, which is
    // not on their own ground.
    bool has_own_kontor(const tavro::sim::City& city) const {
        if (!city.kontor_x || !city.kontor_y) return false;
        const tavro::sim::IslandMap& map = world->islands[city.island].map;
        if (*city.kontor_x >= map.width || *city.kontor_y >= map.height) return false;
        const tavro::sim::MapCell& cell = map.cell(*city.kontor_x, *city.kontor_y);
        const ta::BuildingType* type = tavro::sim::type_of_cell(buildings, cell);
        return cell.city == city.number && type != nullptr && type->id == kKontor;
    }

    // On the first 2 x 2 of the city's ground, of trees or of hunters'
    // lodges of its island (which fill the ground of a town's first city),
    // felled or pulled down, the ground then the city's.
    void place_kontor(tavro::sim::City& city) {
        if (has_own_kontor(city)) {
            ++kontors;
            return;
        }
        city.kontor_x.reset();
        city.kontor_y.reset();
        const ta::BuildingType* kontor = buildings.by_id(kKontor);
        tavro::sim::IslandMap& map = world->islands[city.island].map;
        const auto open = [&](std::uint32_t x, std::uint32_t y) {
            const tavro::sim::MapCell& cell = map.cell(x, y);
            const ta::BuildingType* type = tavro::sim::type_of_cell(buildings, cell);
            return (cell.city == city.number && cell.graphic == map.ground_cell(x, y).graphic) ||
                   (type != nullptr && (type->id == kTree || type->id == kHunter));
        };
        for (std::uint32_t y = 0; kontor != nullptr && y + 1 < map.height; ++y) {
            for (std::uint32_t x = 0; x + 1 < map.width; ++x) {
                if (!open(x, y) || !open(x + 1, y) || !open(x, y + 1) || !open(x + 1, y + 1)) continue;
                for (std::uint32_t dy = 0; dy < 2; ++dy) {
                    for (std::uint32_t dx = 0; dx < 2; ++dx) {
                        const auto cx = static_cast<std::uint16_t>(x + dx);
                        const auto cy = static_cast<std::uint16_t>(y + dy);
                        world->remove_production(city.island, cx, cy);
                        map.set_owner(cx, cy, city.owner, city.number);
                        map.show_ground(cx, cy, city.number);
                    }
                }
                if (!map.build(*kontor, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0,
                               city.owner, city.number)
                         .ok()) {
                    return;
                }
                city.kontor_x = static_cast<std::uint16_t>(x);
                city.kontor_y = static_cast<std::uint16_t>(y);
                ++kontors;
                return;
            }
        }
    }

    // Puts a building of type `id` at (x, y) of the island for the city,
    // with its house or production record; false where it does not fit.
    bool stand(std::uint16_t island, std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint8_t city) {
        const ta::BuildingType* type = buildings.by_id(id);
        tavro::sim::IslandMap& map = world->islands[island].map;
        const tavro::sim::City* owner = world->city(island, city);
        if (type == nullptr || owner == nullptr || x + type->size_x > map.width ||
            y + type->size_y > map.height) {
            return false;
        }
        if (!map.build(*type, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0, owner->owner,
                       city)
                 .ok()) {
            return false;
        }
        const auto ux = static_cast<std::uint16_t>(x);
        const auto uy = static_cast<std::uint16_t>(y);
        if (type->production_kind == 13) {
            tavro::sim::House h;
            h.island = island;
            h.x = ux;
            h.y = uy;
            h.city = city;
            h.residents = 64 * 2;
            h.group = static_cast<std::uint8_t>(world->houses.size() * 7);
            h.market_distance = tavro::sim::kNoMarket;
            world->add_house(h);
            tavro::sim::raise_residents(*world->city(island, city), 0, 2);
        } else {
            tavro::sim::Production p;
            p.island = island;
            p.x = ux;
            p.y = uy;
            p.in_use = 1;
            p.on = 1;
            world->set_production(p);
        }
        return true;
    }

    void grow() {
        while (world->players.size() < kPlayers) world->players.push_back(world->players.front());
        world->diplomacy.reset(world->players, world->factions);
        // The scaled game's towns get markets on both sides of their houses.
        const std::size_t scaled = world->cities.size();
        for (std::size_t c = 0; c < scaled; ++c) {
            const std::uint16_t island = world->cities[c].island;
            for (const std::uint32_t y : {4u, 14u}) {
                stand(island, kMarket, 0, y, 0);
                stand(island, kMarket, 28, y, 0);
            }
        }
        // New cities on the islands the scaled game left empty, three to an
        // island, then second cities on the settled ones.
        std::vector<std::pair<std::uint16_t, std::uint8_t>> added;
        for (std::uint16_t i = 0; i < world->islands.size() && world->cities.size() < kCities; ++i) {
            const bool settled = world->city(i, 0) != nullptr;
            const std::uint8_t first = settled ? 1 : 0;
            const std::uint8_t last = settled ? 1 : 2;
            for (std::uint8_t n = first; n <= last && world->cities.size() < kCities; ++n) {
                tavro::sim::City city = world->cities.front();
                city.island = i;
                city.number = n;
                city.owner = static_cast<std::uint8_t>(world->cities.size() % kPlayers);
                city.residents.assign(city.residents.size(), 0);
                city.ensure_ware(60);
                for (std::uint32_t& s : city.stock) s = 100 * 32;
                city.upgrade_slots.clear();
                world->add_city(std::move(city));
                added.emplace_back(i, n);
            }
        }
        // Each new city owns a band of rows of its island and fills it.
        for (const auto& [island, number] : added) {
            tavro::sim::IslandMap& map = world->islands[island].map;
            const std::uint32_t band = world->city(island, 0) != nullptr && number == 1 ? 26 : number * 13;
            const std::uint32_t rows = std::min<std::uint32_t>(13, map.height - band);
            for (std::uint32_t y = band; y < band + rows; ++y) {
                for (std::uint32_t x = 0; x < map.width; ++x) {
                    map.set_owner(x, y, world->city(island, number)->owner, number);
                }
            }
            stand(island, kMarket, 2, band + 1, number);
            stand(island, kChapel, 20, band + 1, number);
            stand(island, kMarket, 24, band + 1, number);
            for (std::uint32_t y = band + 4; y < band + rows && world->houses.size() < kHouses; ++y) {
                for (std::uint32_t x = 1; x < map.width - 1 && world->houses.size() < kHouses; x += 1) {
                    if (x % 8 == 0) {
                        if (world->productions.size() < kProductions) stand(island, kWorkshop, x, y, number);
                        continue;
                    }
                    stand(island, kHouse, x, y, number);
                }
            }
        }
        // Hunters' lodges, one tile each, on free ground of the islands' first
        // cities, until 5,000 buildings produce.
        for (std::uint16_t i = 0; i < world->islands.size() && world->productions.size() < kProductions;
             ++i) {
            const tavro::sim::IslandMap& map = world->islands[i].map;
            const std::uint8_t number = world->city(i, 0) != nullptr ? 0 : 1;
            if (world->city(i, number) == nullptr) continue;
            for (std::uint32_t y = 0; y < map.height && world->productions.size() < kProductions; ++y) {
                for (std::uint32_t x = 0; x < map.width && world->productions.size() < kProductions; ++x) {
                    if (map.cell(x, y).graphic == map.ground_cell(x, y).graphic) {
                        stand(i, kHunter, x, y, number);
                    }
                }
            }
        }
        // Trees on the free ground, until 50,000 tiles grow.
        const ta::BuildingType* tree = buildings.by_id(kTree);
        std::size_t trees = 0;
        for (std::uint16_t i = 0; tree != nullptr && i < world->islands.size() && trees < kGrowing; ++i) {
            tavro::sim::IslandMap& map = world->islands[i].map;
            for (std::uint32_t y = 0; y < map.height && trees < kGrowing; ++y) {
                for (std::uint32_t x = 0; x < map.width && trees < kGrowing; ++x) {
                    if (map.cell(x, y).graphic != map.ground_cell(x, y).graphic) continue;
                    if (map.build(*tree, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, 0, 7,
                                  7)
                            .ok()) {
                        ++trees;
                    }
                }
            }
        }
        if (with_kontors) {
            for (tavro::sim::City& city : world->cities) place_kontor(city);
        }
        tavro::sim::add_missing_growth(*world, buildings);
        tavro::sim::update_services(*world, buildings);
    }
};

}  // namespace tavro_bench
