#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/game_state_fields.h"
#include "halvkit/core/result.h"

namespace tavro::assets {

// The running town state of a Halvoria savegame, record by record, as stored;
// the world loader judges and places it.

struct MapSite {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;

    bool operator==(const MapSite&) const = default;
};

struct HouseTimers {
    std::array<std::uint8_t, 16> phases{};  // each 0 to 7
    std::array<std::uint32_t, 16> timers{};

    bool operator==(const HouseTimers&) const = default;
};

struct GrowthTimers {
    std::array<std::uint8_t, 32> phases{};  // each 0 to 7
    std::array<std::uint32_t, 32> timers{};

    bool operator==(const GrowthTimers&) const = default;
};

// STADT4, 168 bytes.
struct CityRecord {
    std::uint8_t island = 0;
    std::uint8_t number = 0;
    std::uint8_t owner = 0;
    std::string name;  // Windows-1252 as stored, at most 33 bytes
    std::array<std::uint32_t, 5> residents{};
    std::array<std::uint8_t, 5> growth_levels{};  // 0 stands for 128
    std::array<std::uint8_t, 5> tax_rates{};      // 0 stands for 128
    std::uint8_t extra_level = 0;                 // 0 stands for 128
    std::array<std::uint32_t, 7> counts{};
    bool flag_4 = false;
    std::uint8_t byte_5 = 0;
    std::uint32_t income_a = 0;
    std::uint32_t income_b = 0;

    bool operator==(const CityRecord&) const = default;
};

// One ware's settings and stock in a warehouse: slot k holds ware k + 2.
struct WareSlot {
    std::uint8_t ware = 0;
    // Building id of the ware, 0 for none; 32 bits so that a stored number
    // above 45535 does not wrap when 20000 is added.
    std::uint32_t good = 0;
    // Bytes 0-3: u32 with two amount limits (bits 0-9, 10-19) and two trade
    // switches (bits 20, 21); 8-9 and 10-11: the trade setting; 12-13: stock.
    std::array<std::uint8_t, 16> data{};

    bool operator==(const WareSlot&) const = default;
};

// KONTOR2, 1004 bytes.
struct WarehouseRecord {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t city = 0;  // 0 to 15
    std::array<WareSlot, 23> slots{};

    bool operator==(const WarehouseRecord&) const = default;
};

// PRODLIST2, 24 bytes.
struct ProductionRecord {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    bool on = false;
    std::uint8_t value_20 = 0;  // 4 bits
    std::uint16_t output_stock = 0;
    std::uint16_t value_8 = 0;
    std::uint16_t input_b = 0;
    std::uint16_t input_a = 0;
    std::uint8_t byte_15 = 0;
    std::uint16_t value_16 = 0;
    std::uint16_t value_18 = 0;
    std::uint8_t value_21 = 0;  // 4 bits
    bool flag_a = false;
    bool flag_b = false;
    std::array<std::uint8_t, 21> raw{};  // record bytes 3 to 23

    // The building keeps both flags in one byte: flag_a as bit 4, flag_b as
    // bit 6 (the file's byte 20 has them at bits 6 and 1).
    std::uint8_t flags_byte() const {
        return static_cast<std::uint8_t>((flag_a ? 0x10 : 0) | (flag_b ? 0x40 : 0));
    }

    bool operator==(const ProductionRecord&) const = default;
};

// HIRSCH2, 8 bytes.
struct AnimalRecord {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint32_t timer = 0;  // tenths of a second

    bool operator==(const AnimalRecord&) const = default;
};

// SOLDAT3, 68 bytes.
struct SoldierRecord {
    std::uint16_t x = 0;  // world map, in half cells
    std::uint16_t y = 0;
    std::uint16_t value_4 = 0;
    std::uint16_t figure = 0;
    std::uint16_t id = 0;
    std::uint32_t target_a = 0;
    std::uint32_t target_b = 0;
    std::uint8_t byte_23 = 0;
    std::uint8_t owner = 0;
    std::uint8_t byte_25 = 0;
    std::uint8_t byte_26 = 0;
    std::uint8_t value_27 = 0;  // 3 bits
    std::uint8_t value_28 = 0;
    std::uint8_t value_29 = 0;  // 2 bits
    std::uint32_t target_c = 0;
    std::uint32_t target_d = 0;
    std::array<std::uint8_t, 68> raw{};

    bool operator==(const SoldierRecord&) const = default;
};

// TURM, 36 bytes.
struct TowerRecord {
    std::uint16_t value_0 = 0;
    std::uint16_t value_2 = 0;
    std::uint16_t value_4 = 0;
    std::uint16_t value_6 = 0;
    std::uint16_t value_8 = 0;
    std::uint32_t ref = 0;
    std::uint8_t value_23 = 0;
    std::uint8_t owner = 0;
    std::uint8_t value_25 = 0;
    std::uint8_t value_27 = 0;  // 3 bits

    bool operator==(const TowerRecord&) const = default;
};

// MARKT2, 260 bytes.
struct ConsumptionRecord {
    struct Good {
        std::uint32_t good = 0;  // building id of the ware, widened like WareSlot::good
        std::uint32_t amount_a = 0;
        std::uint32_t amount_b = 0;
        std::uint8_t byte_14 = 0;

        bool operator==(const Good&) const = default;
    };

    std::uint8_t island = 0;
    std::uint8_t city = 0;    // 4 bits
    std::vector<Good> goods;  // the used entries of 16, in entry order

    bool operator==(const ConsumptionRecord&) const = default;
};

// SIEDLER, 16 bytes.
struct HouseRecord {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t value_3 = 0;  // 3 bits
    std::uint8_t value_4 = 0;  // 3 bits
    std::uint8_t value_5 = 0;
    std::uint8_t value_6 = 0;  // 4 bits
    std::uint16_t residents = 0;
    std::uint8_t value_10 = 0;  // 4 bits
    bool flag_10_5 = false;
    bool flag_10_6 = false;
    // Single bits of bytes 10 and 11 gathered under the numbers the house
    // simulation tests: 2 = byte 11 bit 6, 3 = byte 10 bit 7, 4 = 11.0,
    // 5 = 11.4, 6 = 11.1, 7 = 11.2, 8 = 11.5, 9 = 11.7, 10 = 11.3.
    std::uint16_t flags = 0;
    std::array<std::uint8_t, 16> raw{};

    bool operator==(const HouseRecord&) const = default;
};

struct CostSlot {
    std::uint16_t figure = 0;  // 12 bits; 0 is an empty slot
    std::uint8_t flag_a = 0;
    std::uint8_t flag_b = 0;
    std::uint16_t value = 0;  // 12 bits
    std::uint16_t raw = 0;

    bool operator==(const CostSlot&) const = default;
};

// A shipyard (WERFT, 24 bytes) or a military building (MILITAR, 112 bytes).
struct CostRecord {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t flag = 0;
    std::uint8_t kind = 0;
    std::uint16_t value_a = 0;
    std::uint16_t value_b = 0;
    std::uint16_t value_c = 0;
    std::uint16_t ref = 0;
    std::uint16_t value_d = 0;
    std::uint16_t value_e = 0;
    std::uint16_t value_f = 0;
    std::array<CostSlot, 9> slots{};

    bool operator==(const CostRecord&) const = default;
};

// ROHWACHS2, 8 bytes.
struct GrowthRecord {
    std::uint8_t island = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t stage = 0;
    std::uint8_t kind = 0;
    std::uint8_t value_5 = 0;

    bool operator==(const GrowthRecord&) const = default;
};

struct GameState {
    std::vector<CityRecord> cities;              // STADT4
    std::vector<WarehouseRecord> warehouses;     // KONTOR2
    std::vector<ProductionRecord> productions;   // PRODLIST2
    std::vector<AnimalRecord> animals;           // HIRSCH2
    std::vector<SoldierRecord> soldiers;         // SOLDAT3
    std::vector<GrowthRecord> growing;           // ROHWACHS2
    std::vector<ConsumptionRecord> consumption;  // MARKT2
    std::vector<HouseRecord> houses;             // SIEDLER
    // The rest up to growth_timers comes from TIMERS; times in tenths of a second.
    std::optional<HouseTimers> house_timers;
    std::optional<std::uint32_t> clock;
    std::optional<std::uint8_t> epoch;
    std::optional<std::uint32_t> value_176;
    std::optional<std::uint8_t> flag_165;
    std::optional<std::uint8_t> drought_level;
    std::optional<std::uint32_t> value_168;
    std::optional<std::uint32_t> value_184;
    std::optional<std::uint32_t> event_time;
    std::optional<MapSite> eruption_site;
    std::optional<MapSite> volcano_site;
    std::optional<std::uint32_t> volcano_time;
    std::optional<std::uint32_t> crater_count;
    std::vector<CostRecord> shipyards;  // WERFT
    std::vector<CostRecord> military;   // MILITAR
    std::vector<TowerRecord> towers;    // TURM
    std::optional<GrowthTimers> growth_timers;

    bool operator==(const GameState&) const = default;
};

// Record sizes of the game-state chunks.
inline constexpr std::size_t kCityRecordSize = stadt4::kSize;
inline constexpr std::size_t kWarehouseRecordSize = kontor2::kSize;
inline constexpr std::size_t kProductionRecordSize = prodlist2::kSize;
inline constexpr std::size_t kAnimalRecordSize = hirsch2::kSize;
inline constexpr std::size_t kSoldierRecordSize = soldat3::kSize;
inline constexpr std::size_t kTowerRecordSize = turm::kSize;
inline constexpr std::size_t kConsumptionRecordSize = markt2::kSize;
inline constexpr std::size_t kHouseRecordSize = siedler::kSize;
inline constexpr std::size_t kShipyardRecordSize = werft::kSize;
inline constexpr std::size_t kMilitaryRecordSize = militar::kSize;
inline constexpr std::size_t kGrowthRecordSize = rohwachs2::kSize;
// TIMERS holds every value read from it in this many bytes.
inline constexpr std::size_t kTimersSize = timers::kSize;

// Every game-state chunk of the file, or the error of the first chunk whose
// length is not a whole number of records.
halvkit::core::Result<GameState> load_game_state(const ChunkFile& file);

}  // namespace tavro::assets
