#pragma once

#include <cstdint>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {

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

// One game second of every production cycle; events go to `events` (may be
// null), and a missing figure table leaves out what needs it.
void advance_production(World& world, const assets::BuildingTable& buildings,
                        std::vector<ProductionEvent>* events, const assets::FigureTable* figures);

}  // namespace tavro::sim
