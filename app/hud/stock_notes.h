#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro::assets {
struct BuildingTable;
struct TextTable;
}  // namespace tavro::assets

namespace tavro::sim {
struct World;
struct ProductionEvent;
struct ConstructionEvent;
}  // namespace tavro::sim

namespace tavro::app {

// A short-lived note over a building of the player: what it produced, or
// the gold of a treasure found while building.
struct StockNote {
    double x = 0.0;  // world tiles, the centre of the footprint
    double y = 0.0;
    std::string text;
    double time = 0.0;  // the stock-note clock when it was made

    friend bool operator==(const StockNote&, const StockNote&) = default;
};

// The note of a production event: "GAME" line 0 and the stock for grown
// output, line 17 for a full store, else nothing.
std::string stock_note_text(const assets::TextTable& texts, const sim::ProductionEvent& event);

class StockNotes {
public:
    static constexpr std::size_t kLimit = 176;
    static constexpr double kLifetime = 1250.0;  // clock units (ms)

    std::vector<StockNote> notes;

    // Notes for the events of the player's own productions.
    void add(const sim::World& world, const assets::BuildingTable& buildings, const assets::TextTable& texts,
             std::span<const sim::ProductionEvent> events, std::uint8_t player, double now);
    // "+gold" notes for the treasures the player found.
    void add_treasures(const sim::World& world, const assets::BuildingTable& buildings,
                       std::span<const sim::ConstructionEvent> events, std::uint8_t player, double now);
    // Keeps the notes made within the last lifetime, and none from the future.
    void expire(double now);
};

}  // namespace tavro::app
