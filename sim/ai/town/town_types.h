#pragma once

// What the computers' site searches and builds share: the ring scan's filter
// and accumulator, a woodcutter's working area, the four steps of a road
// direction, the object-table numbers their rules name, and the items of
// their build orders.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/orders/command.h"

namespace tavro::sim::ai {

// One building of a build order at island-local (x, y).
inline BuildItem item_at(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint8_t rotation = 0) {
    return BuildItem{id, x, y, rotation, 0};
}

// Which tiles a ring scan visits.
enum class RingFilter : std::uint8_t {
    city = 0,         // only the player's city
    city_or_sea = 1,  // the player's city and sea of any city
    all = 2,          // every tile of the island
};

// What a tile rule of a ring scan gathers; zeroed before each scan.
struct Acc {
    std::uint32_t spare_a = 0;
    bool linked = false;  // a market or Kontor was met within the rule's reach
    bool by_road = false;
    std::uint32_t spare_b = 0;
    std::int32_t count = 0;
    std::int32_t score = 0;
    std::int32_t bonus = 0;
};

// A woodcutter's footprint (corners inclusive) and the radius it works in.
struct WoodReach {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::uint8_t radius = 0;
    friend bool operator==(const WoodReach&, const WoodReach&) = default;
};

// The steps of a road direction: 0 east, 1 south, 2 west, 3 north; only the
// low two bits of a direction count.
struct Step {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};
inline constexpr std::array<Step, 4> kStep = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

// What a fisher would have at a coast cell: a market or Kontor within 13
// tiles, the fish tiles near it (far below zero with another fisher near),
// and the score the fisher search weighs sites by.
struct FisherSite {
    bool market = false;
    std::int32_t fish = 0;
    std::int32_t score = 0;
    friend bool operator==(const FisherSite&, const FisherSite&) = default;
};

// Whether (x, y) lies in the working area of one of the woodcutters.
bool in_wood_reach(const std::vector<WoodReach>& reach, int x, int y);

// Building kinds of the object table.
namespace town_kind {
inline constexpr std::int32_t kRoad = 1;  // STRASSE
inline constexpr std::int32_t kWall = 4;  // MAUER
inline constexpr std::int32_t kShoreWall = 5;
inline constexpr std::int32_t kForest = 10;  // WALD
inline constexpr std::int32_t kGround = 11;  // BODEN
inline constexpr std::int32_t kRuin = 12;    // RUINE
inline constexpr std::int32_t kSquare = 13;  // PLATZ
inline constexpr std::int32_t kBuilding = 14;
inline constexpr std::int32_t kRock = 15;   // FELS
inline constexpr std::int32_t kRiver = 16;  // FLUSS
inline constexpr std::int32_t kBridge = 18;
inline constexpr std::int32_t kSea = 19;  // MEER
inline constexpr std::int32_t kSurf = 20;
inline constexpr std::int32_t kSurfCorner = 21;
inline constexpr std::int32_t kMouth = 22;
inline constexpr std::int32_t kBeach = 23;
inline constexpr std::int32_t kBeachCornerA = 25;
inline constexpr std::int32_t kBeachCornerI = 26;
inline constexpr std::int32_t kBeachVariant = 27;
inline constexpr std::int32_t kShoreRuin = 29;
inline constexpr std::int32_t kPier = 30;
inline constexpr std::int32_t kSlope = 31;        // HANG
inline constexpr std::int32_t kSlopeCorner = 32;  // HANGECK

// The kinds of beach the town rules keep buildings off.
constexpr bool beach(std::int32_t kind) {
    return kind == kShoreWall || kind == kBeach || kind == kBeachCornerA || kind == kBeachCornerI ||
           kind == kBeachVariant || kind == kShoreRuin;
}
constexpr bool road_or_bridge(std::int32_t kind) {
    return kind == kRoad || kind == kBridge;
}
// Forest, bare ground or ruin: land a road or field may take.
constexpr bool open_ground(std::int32_t kind) {
    return kind == kForest || kind == kGround || kind == kRuin;
}
}  // namespace town_kind

// Production kinds of the object table.
namespace town_prod {
inline constexpr std::int32_t kFishery = 6;  // FISCHEREI
inline constexpr std::int32_t kMarket = 7;   // MARKT
inline constexpr std::int32_t kKontor = 8;
inline constexpr std::int32_t kRaw = 9;  // ROHSTOFF
inline constexpr std::int32_t kHouse = 13;
inline constexpr std::int32_t kShipyard = 14;
inline constexpr std::int32_t kTavern = 17;  // WIRT, the first public kind
inline constexpr std::int32_t kChapel = 18;
inline constexpr std::int32_t kChurch = 19;
inline constexpr std::int32_t kBathHouse = 20;
inline constexpr std::int32_t kTheatre = 21;
inline constexpr std::int32_t kClinic = 22;
inline constexpr std::int32_t kSchool = 23;
inline constexpr std::int32_t kUniversity = 24;
inline constexpr std::int32_t kGallows = 25;
inline constexpr std::int32_t kFireWell = 26;
inline constexpr std::int32_t kCastle = 27;  // SCHLOSS, the last public kind

constexpr bool public_kind(std::int32_t kind) {
    return kind >= kTavern && kind <= kCastle;
}
}  // namespace town_prod

// Wares of the object table.
namespace town_ware {
inline constexpr std::uint8_t kAll = 1;  // ALLWARE: what markets and Kontors hold
inline constexpr std::uint8_t kIronOre = 2;
inline constexpr std::uint8_t kWool = 4;
inline constexpr std::uint8_t kSugar = 5;
inline constexpr std::uint8_t kTobacco = 6;
inline constexpr std::uint8_t kMeat = 7;
inline constexpr std::uint8_t kGrain = 8;  // KORN
inline constexpr std::uint8_t kFood = 14;
inline constexpr std::uint8_t kSpices = 16;
inline constexpr std::uint8_t kCocoa = 17;
inline constexpr std::uint8_t kAlcohol = 18;
inline constexpr std::uint8_t kWood = 23;
inline constexpr std::uint8_t kGrass = 52;
inline constexpr std::uint8_t kTrees = 53;
inline constexpr std::uint8_t kStones = 54;
inline constexpr std::uint8_t kFish = 57;

// What farms, plantations and woodcutters bring in from their fields.
constexpr bool field_ware(std::uint8_t ware) {
    return ware == kWool || ware == kSugar || ware == kTobacco || ware == kMeat || ware == kSpices ||
           ware == kCocoa || ware == kAlcohol || ware == kWood;
}
}  // namespace town_ware

}  // namespace tavro::sim::ai
