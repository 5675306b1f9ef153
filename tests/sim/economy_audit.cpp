/*
 * Adds up what the live walkers hold in one pass over the pool, then compares the sums with the
 * books of productions, cities, jobs and tiles. The comparison runs both ways: every record is
 * held against its sum, and sums that belong to no record are reported too. Residents are checked
 * against the houses in the same manner. Nothing is changed, and a failure doesn't end the audit,
 * so one call returns all it finds.
 */
#include "tests/sim/economy_audit.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace tavro::sim::fixture {

std::vector<std::string> audit_economy(const Logistics& logistics, const World& world) {
    std::vector<std::string> failures;
    // The last two numbers are printed as books and walkers in every line; the step check puts the
    // walker's progress and step length in their places.
    const auto fail = [&failures](const std::string& invariant, const std::string& record,
                                  std::uint64_t books, std::uint64_t walkers) {
        std::ostringstream line;
        line << invariant << " " << record << ": books " << books << ", walkers " << walkers;
        failures.push_back(line.str());
    };
    // A city's ware as island << 16 | city << 8 | ware: ordered as the
    // triple is, and cheap to look up for every ware of every city after
    // every tick of the long games.
    using CityWare = std::uint32_t;
    // Island 1, city 2, ware 5 gives 65536 + 512 + 5 = 66053. City and ware take 8 bits each, so
    // no two triples share a key.
    const auto city_ware = [](std::uint16_t island, std::uint8_t city, std::uint8_t ware) -> CityWare {
        return std::uint32_t{island} << 16 | std::uint32_t{city} << 8 | ware;
    };

    std::map<std::uint32_t, std::uint64_t> promised;
    std::map<CityWare, std::uint64_t> reserved;
    std::map<CityWare, std::uint64_t> incoming;
    std::map<std::uint32_t, std::uint64_t> jobs;
    std::map<std::uint64_t, std::uint64_t> tiles;
    for (std::size_t i = 0; i < logistics.walkers.slots.size(); ++i) {
        const auto& slot = logistics.walkers.slots[i];
        if (!slot.walker) {
            continue;
        }
        const Walker& w = *slot.walker;
        // The store comes first: a walker with `from_store` counts for its city even if it also
        // has a `source`. A reservation with neither has no book it could match and fails at once.
        if (w.from_store) {
            reserved[city_ware(w.island, w.city, w.ware)] += w.reserved;
        } else if (w.source) {
            promised[*w.source] += w.reserved;
        } else if (w.reserved != 0) {
            fail("I1", "walker " + std::to_string(i) + " holding with no source", w.reserved, 0);
        }
        if (w.incoming != 0) {
            incoming[city_ware(w.island, w.city, w.ware)] += w.incoming;
        }
        if (w.production != kNoProduction) {
            ++jobs[w.production];
        }
        if (w.work_tile) {
            ++tiles[tile_key(w.island, *w.work_tile)];
        }
        // A step length of 0 means there is no step to measure. Otherwise progress must stay below
        // the length: 9 of 10 passes, 10 of 10 fails.
        if (w.step_length != 0 && w.progress >= w.step_length) {
            fail("step", "walker " + std::to_string(i), w.progress, w.step_length);
        }
    }
    // A key nobody added to counts as 0, so a record without walkers must have 0 in its books.
    const auto held = [](const auto& sums, const auto& key) -> std::uint64_t {
        const auto found = sums.find(key);
        return found == sums.end() ? 0 : found->second;
    };

    for (std::size_t p = 0; p < world.productions.size(); ++p) {
        const std::uint64_t walkers = held(promised, static_cast<std::uint32_t>(p));
        if (world.productions[p].promised != walkers) {
            fail("I1", "production " + std::to_string(p), world.productions[p].promised, walkers);
        }
        // What is left after this loop names productions that don't exist. Such an entry fails
        // even with an amount of 0, as a walker's `source` must point at a real production.
        promised.erase(static_cast<std::uint32_t>(p));
    }
    for (const auto& [p, amount] : promised) {
        fail("I1", "missing production " + std::to_string(p), 0, amount);
    }

    // Runs after every tick of the long games: the record's name is made
    // only for a failure.
    const auto city_record = [](const City& city, std::size_t w) {
        return "city " + std::to_string(city.island) + "/" + std::to_string(city.number) + " ware " +
               std::to_string(w);
    };
    for (const City& city : world.cities) {
        // The two lists may differ in length; the shorter one reads as 0 beyond its end. The bound
        // of 256 keeps the ware within its 8 bits of the key.
        const std::size_t wares = std::max(city.reserved.size(), city.incoming.size());
        for (std::size_t w = 0; w < wares && w < 256; ++w) {
            const CityWare key = city_ware(city.island, city.number, static_cast<std::uint8_t>(w));
            const std::uint64_t out = w < city.reserved.size() ? city.reserved[w] : 0;
            const std::uint64_t in = w < city.incoming.size() ? city.incoming[w] : 0;
            if (out != held(reserved, key)) {
                fail("I2", city_record(city, w), out, held(reserved, key));
            }
            if (in != held(incoming, key)) {
                fail("I3", city_record(city, w), in, held(incoming, key));
            }
        }
    }
    // A key the loop above looked at: a city of that island and number books
    // the ware (every ware number is below 256).
    const auto seen = [&world](CityWare key) {
        return std::any_of(world.cities.begin(), world.cities.end(), [key](const City& city) {
            return std::uint32_t{city.island} == key >> 16 &&
                   std::uint32_t{city.number} == (key >> 8 & 0xFF) &&
                   (key & 0xFF) < std::max(city.reserved.size(), city.incoming.size());
        });
    };
    for (const auto* sums : {&reserved, &incoming}) {
        for (const auto& [key, amount] : *sums) {
            // Walkers from a store that reserve nothing leave entries of 0 in `reserved`; these
            // owe no city anything and are passed over.
            if (amount != 0 && !seen(key)) {
                fail(sums == &reserved ? "I2" : "I3",
                     "missing city " + std::to_string(key >> 16) + "/" + std::to_string(key >> 8 & 0xFF) +
                         " ware " + std::to_string(key & 0xFF),
                     0, amount);
            }
        }
    }

    const bool goldsheep = world.rule_copy.bugs.goldsheep;
    const std::size_t productions = std::max(logistics.job_counts.size(), world.productions.size());
    for (std::size_t p = 0; p < productions; ++p) {
        const std::uint64_t count = p < logistics.job_counts.size() ? logistics.job_counts[p] : 0;
        const std::uint64_t live = held(jobs, static_cast<std::uint32_t>(p));
        // With two live walkers, a count of 1 passes only under `goldsheep`, while a count of 3
        // fails in both cases.
        if (goldsheep ? count > live : count != live) {
            fail("I4", "production " + std::to_string(p), count, live);
        }
    }

    for (const auto& [key, count] : tiles) {
        // Two faults share this line: a tile held by two walkers prints books 1, walkers 2, and
        // one missing from the books prints books 0, walkers 1.
        if (count > 1 || !logistics.reserved_tiles.contains(key)) {
            fail("I5", "tile " + std::to_string(key), logistics.reserved_tiles.contains(key) ? 1 : 0, count);
        }
    }
    // Sorted into a set so that failures come out in the order of the keys, whatever order the
    // reserved tiles are kept in.
    const std::set<std::uint64_t> books(logistics.reserved_tiles.begin(), logistics.reserved_tiles.end());
    for (const std::uint64_t key : books) {
        if (!tiles.contains(key)) {
            fail("I5", "tile " + std::to_string(key), 1, 0);
        }
    }
    if (!logistics.hunter_calls.empty()) {
        fail("calls", "hunter calls", logistics.hunter_calls.size(), 0);
    }
    return failures;
}

std::vector<std::string> audit_class_counts(const World& world) {
    std::vector<std::string> failures;
    std::map<std::tuple<std::uint16_t, std::uint8_t, std::size_t>, std::uint64_t> houses;
    for (const House& h : world.houses) {
        // Rounded down house by house, before adding: two houses with 96 each count 1 + 1 = 2, not
        // 192 / 64 = 3.
        houses[{h.island, h.city, h.resident_class}] += h.residents / 64;
    }
    for (const City& city : world.cities) {
        std::size_t classes = city.residents.size();
        // Widens the check to classes that have houses but no entry in the city's list; their
        // count in the books is taken as 0.
        for (const auto& [key, count] : houses) {
            if (std::get<0>(key) == city.island && std::get<1>(key) == city.number) {
                classes = std::max(classes, std::get<2>(key) + 1);
            }
        }
        for (std::size_t c = 0; c < classes; ++c) {
            const auto found = houses.find({city.island, city.number, c});
            const std::uint64_t held = found == houses.end() ? 0 : found->second;
            const std::uint64_t counted = c < city.residents.size() ? city.residents[c] : 0;
            if (held != counted) {
                std::ostringstream line;
                // The city's number is a byte and would be streamed as a character without the
                // conversion to int.
                line << "I6 city " << city.island << "/" << int{city.number} << " class " << c << ": books "
                     << counted << ", houses " << held;
                failures.push_back(line.str());
            }
        }
    }
    return failures;
}

}  // namespace tavro::sim::fixture
