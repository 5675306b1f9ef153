/*
 * Turns simulation events into short notes placed over the middle of the building or tile they
 * concern. StockNotes::add handles production events in the player's own cities and add_treasures
 * handles the player's treasure finds; both append to the same list and stop at kLimit. Each note
 * carries the time it was made, which expire later compares with the clock. The callers must
 * therefore use the same clock for all three.
 */
#include "app/hud/stock_notes.h"

#include <algorithm>
#include <optional>

#include "assets/building_table.h"
#include "assets/text_table.h"
#include "sim/construction/construction.h"
#include "sim/towns/production_cycle.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

// A footprint as it lies on the map: odd rotations swap its sides.
struct Footprint {
    // The default of one tile serves for treasures on a tile without a known building type.
    double width = 1.0;
    double height = 1.0;
};

// A 2 by 3 building lies 3 by 2 at rotation 1 and 2 by 3 again at rotation 2.
Footprint footprint(const assets::BuildingType& type, std::uint8_t rotation) {
    const bool odd = (rotation & 1) != 0;
    const double sx = type.size_x;
    const double sy = type.size_y;
    return odd ? Footprint{sy, sx} : Footprint{sx, sy};
}

// Adds the island's place to the tile's and then half the footprint: island 100, tile 5 and width
// 3 give 106.5.
StockNote note_at(const sim::WorldIsland& island, std::int64_t x, std::int64_t y, Footprint size,
                  std::string text, double now) {
    return StockNote{static_cast<double>(island.x) + static_cast<double>(x) + size.width / 2.0,
                     static_cast<double>(island.y) + static_cast<double>(y) + size.height / 2.0,
                     std::move(text), now};
}

// The type on the production's tile when the tile belongs to one of the
// player's cities; null otherwise.
const assets::BuildingType* own_building(const sim::World& world, const assets::BuildingTable& buildings,
                                         const sim::Production& production, std::uint8_t player) {
    // The order matters: the island index is checked before the map is fetched, and the tile
    // before its cell is read. Player 255 owns nothing here.
    if (production.in_use == 0 || production.island >= world.islands.size() || player == 255) return nullptr;
    const sim::IslandMap& map = world.islands[production.island].map;
    if (production.x >= map.width || production.y >= map.height) return nullptr;
    const sim::MapCell& cell = map.cell(production.x, production.y);
    const assets::BuildingType* type = sim::type_of_graphic(buildings, cell.graphic);
    // A cell with city 255 belongs to no city.
    if (type == nullptr || cell.city == 255) return nullptr;
    const sim::City* city = world.city(production.island, cell.city);
    if (city == nullptr || city->owner != player) return nullptr;
    return type;
}

}  // namespace

// An empty result means no note: add skips the event, whether its kind has no text or the text
// table is too short.
std::string stock_note_text(const assets::TextTable& texts, const sim::ProductionEvent& event) {
    const std::vector<std::string>& game = texts.section("GAME");
    switch (event.kind) {
        case sim::ProductionEvent::Kind::output_grew:
            if (game.empty()) return {};
            return game[0] + " " + std::to_string(event.value);
        case sim::ProductionEvent::Kind::storage_full:
            if (game.size() <= 17) return {};
            return game[17];
        default:
            return {};
    }
}

void StockNotes::add(const sim::World& world, const assets::BuildingTable& buildings,
                     const assets::TextTable& texts, std::span<const sim::ProductionEvent> events,
                     std::uint8_t player, double now) {
    using Kind = sim::ProductionEvent::Kind;
    // Set only when the event just before made a note of its own. It is an index because appending
    // may move the notes.
    std::optional<std::size_t> previous_note;
    const sim::ProductionEvent* previous = nullptr;
    for (const sim::ProductionEvent& event : events) {
        const sim::ProductionEvent* before = previous;
        const std::optional<std::size_t> before_note = previous_note;
        // Updated before any of the skips below, so a skipped event in between also breaks the
        // pairing.
        previous = &event;
        previous_note.reset();
        if (event.production >= world.productions.size()) continue;
        std::string text = stock_note_text(texts, event);
        if (text.empty()) continue;
        const sim::Production& production = world.productions[event.production];
        const assets::BuildingType* type = own_building(world, buildings, production, player);
        if (type == nullptr) continue;
        // Growth that fills the store sends both events for one building, and two notes would lie
        // on top of each other. If production 7 grows and the next event says it is full, the
        // second text replaces the first. This comes before the limit check, so it works on a full
        // list too.
        if (event.kind == Kind::storage_full && before_note && before->kind == Kind::output_grew &&
            before->production == event.production) {
            notes[*before_note].text = std::move(text);
            continue;
        }
        // At the limit new notes are dropped and the old ones stay.
        if (notes.size() >= kLimit) continue;
        // own_building has already checked the island and the tile used here.
        const sim::WorldIsland& island = world.islands[production.island];
        const std::uint8_t rotation = island.map.cell(production.x, production.y).rotation;
        notes.push_back(
            note_at(island, production.x, production.y, footprint(*type, rotation), std::move(text), now));
        previous_note = notes.size() - 1;
    }
}

void StockNotes::add_treasures(const sim::World& world, const assets::BuildingTable& buildings,
                               std::span<const sim::ConstructionEvent> events, std::uint8_t player,
                               double now) {
    // Without this, events that carry player 255 would match.
    if (player == 255) return;
    for (const sim::ConstructionEvent& event : events) {
        if (event.kind != sim::ConstructionEvent::Kind::treasure_found || event.player != player) continue;
        if (event.island >= world.islands.size() || notes.size() >= kLimit) continue;
        const sim::WorldIsland& island = world.islands[event.island];
        // Event coordinates are signed, so negative ones are turned away before the conversion to
        // unsigned.
        if (event.x < 0 || event.y < 0 || static_cast<std::uint32_t>(event.x) >= island.map.width ||
            static_cast<std::uint32_t>(event.y) >= island.map.height) {
            continue;
        }
        const sim::MapCell& cell =
            island.map.cell(static_cast<std::uint32_t>(event.x), static_cast<std::uint32_t>(event.y));
        // The type named by the event takes precedence over whatever the tile shows now.
        const assets::BuildingType* type =
            event.type != nullptr ? event.type : sim::type_of_graphic(buildings, cell.graphic);
        const Footprint size = type != nullptr ? footprint(*type, cell.rotation) : Footprint{};
        notes.push_back(note_at(island, event.x, event.y, size, "+" + std::to_string(event.gold), now));
    }
}

void StockNotes::expire(double now) {
    // A note goes once its age reaches kLifetime. One dated later than now goes as well, so a
    // clock that jumps back leaves no notes hanging.
    std::erase_if(notes,
                  [now](const StockNote& note) { return note.time > now || note.time <= now - kLifetime; });
}

}  // namespace tavro::app
