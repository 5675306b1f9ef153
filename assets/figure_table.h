#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/cod.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

struct GameDirectory;

namespace figure {
// Halvoria's four ships (ship types 0 to 3); each wreck follows at the next number.
inline constexpr std::array<std::uint32_t, 4> kShips = {21, 23, 25, 27};
inline constexpr std::uint32_t kMaxFigures = 1024;
inline constexpr std::uint32_t kMaxAnims = 64;
// The first figures of the built-in land unit families, one figure per player colour.
inline constexpr std::array<std::uint32_t, 4> kUnitFamilies = {1, 5, 9, 13};
}  // namespace figure

// The sprite sheets a figure's `block` chooses.
enum class FigureSheet : std::uint8_t {
    buildings = 0,  // "stadtfld.bsh": buildings and ground
    soldiers = 1,
    ships = 2,
    carriers = 3,
    mowers = 4,
    animals = 5,
    effects = 6,
    numbers = 7,
    shadows = 8,
    fish = 9,
    jugglers = 10,
};

// One animation of a figure.
struct FigureAnim {
    std::int32_t kind = 1;
    std::uint32_t offset = 0;  // sprites after the figure's gfx
    std::uint32_t add = 0;     // sprites from one frame to the next
    std::uint32_t count = 1;
    std::uint32_t repeat = 1;
    std::uint32_t speed = 100;
    std::uint32_t rotations = 0;
    std::vector<std::uint8_t> frames;
    std::uint16_t sound = 0;
    std::uint8_t sound_count = 1;
    std::uint8_t sound_count2 = 1;
    bool present = false;
};

// One figure: walker, cart, animal, soldier, ship, effect or marker. Amounts in
// 32nds, times in milliseconds.
struct FigureType {
    std::int32_t number = 0;
    std::int32_t kind = 0;
    std::uint32_t gfx = 0;
    std::uint8_t block = 0;
    std::uint32_t rotations = 0;
    std::array<std::int32_t, 2> pos_offset = {0, 0};
    std::array<double, 3> flag_offset = {0.0, 0.0, 0.0};
    std::uint32_t shadow = 0;
    std::uint32_t bow_figure = 0;
    std::uint16_t shot_sound = 0;
    std::uint8_t shot_sound_count = 1;
    std::uint16_t hit_sound = 0;
    std::uint8_t hit_sound_count = 1;
    std::uint32_t speed = 0;
    std::uint8_t speed_type = 0;
    std::uint32_t max_carry = 0;
    std::uint32_t work_time = 0;
    std::uint8_t holds = 0;
    std::uint8_t cannons = 0;
    std::uint32_t health = 0;
    std::uint32_t hit = 0;
    std::int32_t range = 0;
    std::uint32_t shot_time = 0;
    std::uint32_t turn_time = 0;
    std::uint32_t die_time = 0;
    std::int32_t price = 0;
    std::uint32_t material = 0;
    std::uint32_t material_amount = 0;
    std::uint8_t load_slowdown = 100;
    // Combat values start equal to the ones above; balance rules change a pair together.
    std::uint32_t combat_health = 0;
    std::uint32_t combat_hit = 0;
    std::uint32_t combat_range = 0;  // eighths of a tile
    std::uint32_t combat_shot_time = 0;
    std::uint32_t combat_die_time = 2500;
    std::uint8_t max_steps = 1;
    std::uint8_t combat_material = 0;
    std::uint32_t combat_material_amount = 0;
    std::uint16_t hit_figure = 0;
    std::uint16_t shot_figure = 0;
    std::vector<FigureAnim> anims;
    bool present = false;

    // Made, copied, moved and destroyed in figure_table.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    FigureType();
    FigureType(const FigureType& other);
    FigureType(FigureType&& other) noexcept;
    FigureType& operator=(const FigureType& other);
    FigureType& operator=(FigureType&& other) noexcept;
    ~FigureType();
};

// The figures of a game, indexed by number, with formations and upkeep.
struct FigureTable {
    struct ShipRecord {
        std::uint32_t number = 0;  // the ship; its wreck is number + 1
        std::uint32_t type = 0;    // which of Halvoria's four ship types it behaves as
    };
    struct FormationSlot {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    // The land unit a figure belongs to: its family's first figure and the
    // figure's colour within the family.
    struct UnitFamily {
        std::uint32_t first = 0;
        std::uint8_t colour = 0;
        std::uint8_t size = 4;
        friend bool operator==(const UnitFamily&, const UnitFamily&) = default;
    };
    static constexpr std::array<std::uint32_t, 4> kUnitFamilies = figure::kUnitFamilies;
    // The flags of the four players, then the pirates' flag.
    static constexpr std::array<std::uint32_t, 5> kFlagFigures = {106, 107, 108, 109, 110};

    std::vector<FigureType> types;
    std::vector<ShipRecord> ships;
    std::array<std::int32_t, 8> soldier_upkeep{};
    std::int32_t tower_upkeep = 0;
    std::array<std::int32_t, 8> soldier_disband_cost{};
    std::vector<std::vector<FormationSlot>> formations;
    std::vector<std::uint32_t> unit_families{kUnitFamilies.begin(), kUnitFamilies.end()};

    static halvkit::core::Result<FigureTable> from_cod(const cod::Document& document);
    static halvkit::core::Result<FigureTable> load(const GameDirectory& directory);

    // Content packages. A refused addition leaves the table as it was.
    halvkit::core::Result<std::uint32_t> add(const FigureType& type);
    std::optional<std::uint32_t> add_block(std::span<const FigureType> figures);
    halvkit::core::Result<std::uint32_t> add_unit_family(std::span<const FigureType> figures);
    // The first family, in registration order, that holds the figure.
    std::optional<UnitFamily> unit_of(std::uint32_t figure) const;
    halvkit::core::Result<std::uint32_t> add_ship(std::span<const FigureType> figures,
                                                  std::uint8_t ship_type);
    // The ship type 0 to 3 a figure is built as: the four built-in ships,
    // then the packages' ships; none for a wreck or any other figure.
    std::optional<std::uint8_t> ship_type_of(std::uint32_t figure) const;

    // Made, copied, moved and destroyed in figure_table.cpp: inline, every file that holds
    // one would compile its members' copies and destructors again.
    FigureTable();
    FigureTable(const FigureTable& other);
    FigureTable(FigureTable&& other) noexcept;
    FigureTable& operator=(const FigureTable& other);
    FigureTable& operator=(FigureTable&& other) noexcept;
    ~FigureTable();
};

// The sprite of a figure's animation frame seen in a direction (0 to 7) on a map
// turned by rotation quarter turns, summed in 64 bits so that no table value
// wraps it round to a small number.
std::uint64_t figure_sprite(const FigureType& type, std::uint64_t anim, std::uint32_t frame,
                            std::uint8_t direction, std::uint8_t rotation);

// The type of a figure number when the table holds it and defines it, else null.
const FigureType* defined_figure(const FigureTable& figures, std::uint64_t number);

namespace fixes {
std::vector<std::string_view> fix_figures(FigureTable& table);
}  // namespace fixes

}  // namespace tavro::assets
