#pragma once

// The tutorial's chapters: which page of text the mission strip shows, which
// speech bubbles point at what to click next, and when a chapter is done.
// It reads the game and the interface and never changes either.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/panels/selection_panel.h"

namespace tavro::assets {
struct BuildingTable;
struct FigureTable;
}  // namespace tavro::assets

namespace tavro::sim {
class Simulation;
struct World;
}  // namespace tavro::sim

namespace tavro::app {

// The bubbles of the layout that the chapters name.
namespace bubble {
inline constexpr std::uint8_t kBuildMode = 3;
inline constexpr std::uint8_t kInfoMode = 5;
inline constexpr std::uint8_t kExplore = 6;
inline constexpr std::uint8_t kFoundKontor = 7;
inline constexpr std::uint8_t kTransferButton = 8;
inline constexpr std::uint8_t kClickShip = 17;
inline constexpr std::uint8_t kSailToIsland = 18;
inline constexpr std::uint8_t kNoOre = 19;
inline constexpr std::uint8_t kIntoKontor = 20;
inline constexpr std::uint8_t kOntoShip = 21;
inline constexpr std::uint8_t kRightMouse = 22;
inline constexpr std::uint8_t kToKontor = 37;
inline constexpr std::uint8_t kStatusLine = 39;
inline constexpr std::uint8_t kDiplomacy = 40;
inline constexpr std::uint8_t kOfferTreaty = 42;
inline constexpr std::uint8_t kConsumerGoods = 43;
inline constexpr std::uint8_t kScrollGoods = 44;
inline constexpr std::uint8_t kSailToPartner = 45;
inline constexpr std::uint8_t kTradeButton = 46;
inline constexpr std::uint8_t kSailHome = 47;
inline constexpr std::uint8_t kSell = 48;
inline constexpr std::uint8_t kBuy = 49;
inline constexpr std::uint8_t kPatrolButton = 53;
inline constexpr std::uint8_t kPatrolPoint = 54;
inline constexpr std::uint8_t kSailToCoast = 55;
inline constexpr std::uint8_t kUnloadSoldiers = 56;
inline constexpr std::uint8_t kFrameSoldiers = 57;
inline constexpr std::uint8_t kOnlyCavalry = 58;
inline constexpr std::uint8_t kClickLargeShip = 61;
inline constexpr std::uint8_t kCannons = 62;
}  // namespace bubble

// A few facts of the running game that a chapter follows; rebuilt from
// scratch for every computation.
struct TutorialFacts {
    // The state of one ship for one player.
    struct ShipFacts {
        // The bits of `position`.
        static constexpr std::uint8_t near_shipyard = 1;
        static constexpr std::uint8_t trade_kontor = 2;
        static constexpr std::uint8_t pirate_kontor = 4;
        static constexpr std::uint8_t own_land = 8;
        static constexpr std::uint8_t may_found = 16;
        static constexpr std::uint8_t at_island = 32;
        static constexpr std::uint8_t explored = 64;

        bool exists = false;
        bool under_way = false;
        bool has_cargo = false;
        std::uint8_t position = 0;
        bool ore = false;
        bool island_has_city = false;
        std::int32_t cloth = 0;
        std::int32_t bricks = 0;
        // 0 to 128; 128 when the health cannot be told.
        std::int32_t health = 128;
        std::uint8_t cannons = 0;
        bool attacking = false;
        bool attacks_rival = false;
        bool patrolling = false;

        bool has(std::uint8_t bit) const { return (position & bit) != 0; }
        friend bool operator==(const ShipFacts&, const ShipFacts&) = default;
    };

    // Chapter 1: the player's buildings on the home city's island.
    struct Settlement {
        std::int32_t count_22001 = 0;
        std::int32_t count_21075 = 0;
        bool connected_22001 = false;
        bool connected_21075 = false;
        std::int32_t houses = 0;
        std::int32_t count_21515 = 0;
        std::int32_t count_20507 = 0;
        bool connected_20507 = false;
        std::int32_t markets = 0;
        friend bool operator==(const Settlement&, const Settlement&) = default;
    };

    std::array<ShipFacts, 3> ships{};
    Settlement settlement;
    bool treaty = false;
    bool trade_treaty = false;
    std::int32_t home_cloth = 0;
    std::int32_t rival_cloth = 0;
    std::int32_t rival_buys_cloth = 0;
    std::int32_t rival_sells_bricks = 0;
    std::int32_t enemy_ships = 0;
    std::int32_t enemy_soldiers = 0;
    std::int32_t cavalry = 0;
    std::int32_t cavalry_attacking = 0;
    std::int32_t musketeers = 0;
    std::int32_t musketeers_attacking = 0;
    std::int32_t swordsmen = 0;
    std::int32_t swordsmen_attacking = 0;
    std::int32_t selected_cavalry = 0;

    friend bool operator==(const TutorialFacts&, const TutorialFacts&) = default;
};

// One ship as the tutorial sees it for a player.
TutorialFacts::ShipFacts ship_state(const sim::Simulation& simulation, const assets::BuildingTable& buildings,
                                    const assets::FigureTable& figures, std::uint32_t ship,
                                    std::uint8_t player);

// Follows the player through one chapter of the tutorial.
class Tutorial {
public:
    // A city by its island and its number there.
    struct CityRef {
        std::uint16_t island = 0;
        std::uint8_t number = 0;
        friend bool operator==(const CityRef&, const CityRef&) = default;
    };

    static constexpr std::uint8_t kLastChapter = 4;

    std::uint8_t chapter = 0;
    std::int32_t page = 0;
    bool finished = false;
    bool house_seen = false;
    bool loaded = false;
    bool visited = false;
    bool traded = false;
    bool attacking = false;
    std::optional<CityRef> home;
    std::optional<CityRef> rival;
    std::vector<std::uint32_t> ships;

    explicit Tutorial(std::uint8_t chapter);

    // Remembers the cities and ships the chapter starts with.
    void start(const sim::World& world, std::uint8_t player);

    static std::int32_t first_page(std::uint8_t chapter);
    static std::int32_t last_page(std::uint8_t chapter);
    static std::uint16_t speech(std::uint8_t chapter);
    static std::optional<std::uint8_t> next_chapter(std::uint8_t chapter);

    void finish();
    // Chapter 0's introduction is turned on by hand.
    void page_forward();

    TutorialFacts facts(const TutorialView& view, const sim::Simulation& simulation,
                        const assets::BuildingTable& buildings, const assets::FigureTable& figures,
                        std::uint8_t player) const;
    // Moves the page and the flags on; the bubbles to show, in order.
    std::vector<std::uint8_t> step(const TutorialView& view, const TutorialFacts& facts);
    std::int32_t settle_step(const TutorialFacts::Settlement& settlement) const;
    // The selection is exactly one ship, the tutorial's ship number `index`.
    bool alone(const TutorialView& view, std::uint64_t index) const;

    // The chapters' handlers, by the page the interface shows.
    std::vector<std::uint8_t> info_discover(const TutorialView& view, const TutorialFacts& facts);
    std::vector<std::uint8_t> build_settle(const TutorialView& view, std::int32_t step);
    std::vector<std::uint8_t> info_settle(const TutorialView& view, std::int32_t step);
    std::vector<std::uint8_t> info_trade(const TutorialView& view, const TutorialFacts& facts);
    std::vector<std::uint8_t> sea_battle(const TutorialView& view, const TutorialFacts& facts);
    std::vector<std::uint8_t> land_battle(const TutorialView& view, const TutorialFacts& facts);

private:
    // The steps of `step` by the interface's page.
    std::vector<std::uint8_t> build_page(const TutorialView& view, std::int32_t step);
    std::vector<std::uint8_t> selection_page(const TutorialView& view, const TutorialFacts& facts,
                                             std::int32_t step);
    std::vector<std::uint8_t> information_page(const TutorialView& view, const TutorialFacts& facts,
                                               std::int32_t step);
    std::vector<std::uint8_t> diplomacy_page(const TutorialFacts& facts, std::int32_t step);
    std::vector<std::uint8_t> other_page(std::int32_t step) const;
    // The steps of `info_trade` before and after the goods are loaded.
    std::vector<std::uint8_t> trade_loading(const TutorialView& view, const TutorialFacts& facts);
    std::vector<std::uint8_t> trade_return(const TutorialView& view, const TutorialFacts& facts);
    std::vector<std::uint8_t> trade_at_partner(const TutorialView& view, const TutorialFacts& facts);
};

}  // namespace tavro::app
