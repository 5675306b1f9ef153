#pragma once

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct BuildingType;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

struct City;
struct Production;
struct World;

// What a production building's cycle reports.
struct ProductionEvent {
    enum class Kind : std::uint8_t {
        output_grew = 0,
        storage_full = 1,
        cycle_started = 2,
        cycle_stopped = 3,
        input_wanted = 4,
        vein_exhausted = 5,
    };

    Kind kind = Kind::output_grew;
    std::uint32_t production = 0;  // index of the production record
    std::uint16_t value = 0;       // output_grew: the whole output stock
    std::uint8_t ware = 0;         // output_grew: the product; input_wanted: the ware wanted

    friend bool operator==(const ProductionEvent&, const ProductionEvent&) = default;
};

// The rate at which a cycle could start now: 0 (it cannot) or 64 to 128, the
// share of a full cycle that the stocked inputs pay for.
std::uint32_t cycle_rate(const Production& production, const assets::BuildingType& type);

// Game seconds of one cycle at full speed, the worker's walks included where a
// worker walks for the inputs.
std::uint32_t full_speed_seconds(const assets::BuildingType& type, const assets::FigureTable* figures);

// The building stands idle only because its output has nowhere to go.
bool waits_for_room(const Production& production, const assets::BuildingType& type, const City& city);

// Ends the running cycle or wait and decides the next; `events` may be null.
void finish_cycle(Production& production, const assets::BuildingType& type, std::uint32_t index,
                  std::vector<ProductionEvent>* events);

// One game second of every production cycle; events go to `events` (may be
// null), and a missing figure table leaves out what needs it.
void advance_production(World& world, const assets::BuildingTable& buildings,
                        std::vector<ProductionEvent>* events, const assets::FigureTable* figures);

}  // namespace tavro::sim
