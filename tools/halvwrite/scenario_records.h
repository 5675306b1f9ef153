#pragma once

#include <string_view>
#include <vector>

#include "assets/game_state.h"
#include "assets/island_file.h"
#include "assets/scenario_chunks.h"
#include "tools/halvwrite/chunk_file_writer.h"
#include "tools/halvwrite/output.h"

namespace halvwrite {

// Writers of the records of Halvoria's scenarios and savegames: each lays the
// fields of a record at the positions the format gives them, with sizes and
// offsets of its own rather than the readers', so each side checks the other.
// Bits and bytes a reader does not look at are written as 0, unless a record
// carries its raw bytes, which are laid down first and then overwritten by the
// fields.

// The sizes of the records, as the formats lay them out.
inline constexpr std::size_t kIslandHeaderBytes = 116;
inline constexpr std::size_t kCityRecordBytes = 168;
inline constexpr std::size_t kWarehouseRecordBytes = 1004;
inline constexpr std::size_t kProductionRecordBytes = 24;
inline constexpr std::size_t kAnimalRecordBytes = 8;
inline constexpr std::size_t kSoldierRecordBytes = 68;
inline constexpr std::size_t kTowerRecordBytes = 36;
inline constexpr std::size_t kConsumptionRecordBytes = 260;
inline constexpr std::size_t kHouseRecordBytes = 16;
inline constexpr std::size_t kShipyardRecordBytes = 24;
inline constexpr std::size_t kMilitaryRecordBytes = 112;
inline constexpr std::size_t kGrowthRecordBytes = 8;
inline constexpr std::size_t kTimersBytes = 664;
inline constexpr std::size_t kPlayerRecordBytes = 1072;
inline constexpr std::size_t kMissionRecordBytes = 2244;
inline constexpr std::size_t kShipRecordBytes = 436;
inline constexpr std::size_t kTraderRecordBytes = 604;
inline constexpr std::size_t kScenarioPlanBytes = 1172;  // the head and room for 50 islands

// The owner bits of an island tile: its player (bits 22-25) and city (bits
// 14-16); 7 and 7 for nobody's.
constexpr std::uint32_t tile_bits(unsigned player, unsigned city) {
    return player << 22 | city << 14;
}

// Islands: a 116-byte INSEL4/INSEL5 header payload (city owners 7, deposit
// and crater counts from the lists, at most two of each), the TAVROISL payload
// for 16-bit sizes and any number of deposits, and an INSELHAUS layer.
Bytes island_header(const tavro::assets::IslandHeader& header);
Bytes island_extra(const tavro::assets::IslandHeader& header);
Bytes island_tiles(const std::vector<tavro::assets::IslandTile>& tiles);
// TAVROHAUS: 10 bytes a tile, with 16-bit positions.
Bytes large_island_tiles(const std::vector<tavro::assets::IslandTile>& tiles);
// The header chunk named by header.chunk (INSEL5 when empty), a TAVROISL chunk
// when the island is larger than 255 tiles or has deposits the header cannot
// hold, and one tile chunk per layer (TAVROHAUS for large islands).
void add_island(ChunkFileWriter& out, const tavro::assets::Island& island);

// Game-state records.
Bytes city_record(const tavro::assets::CityRecord& r);
Bytes warehouse_record(const tavro::assets::WarehouseRecord& r);
Bytes production_record(const tavro::assets::ProductionRecord& r);
Bytes animal_record(const tavro::assets::AnimalRecord& r);
Bytes soldier_record(const tavro::assets::SoldierRecord& r);
Bytes tower_record(const tavro::assets::TowerRecord& r);
Bytes consumption_record(const tavro::assets::ConsumptionRecord& r);
Bytes house_record(const tavro::assets::HouseRecord& r);
Bytes shipyard_record(const tavro::assets::CostRecord& r);
Bytes military_record(const tavro::assets::CostRecord& r);
Bytes growth_record(const tavro::assets::GrowthRecord& r);
// A 664-byte TIMERS payload holding every TIMERS value of the state (absent
// values as 0, absent sites without their marker); read back, every value but
// an absent site is present.
Bytes timers_payload(const tavro::assets::GameState& state);
// One chunk per non-empty list, in the reading order, then TIMERS when the
// state has any of its values.
void add_game_state(ChunkFileWriter& out, const tavro::assets::GameState& state);

// Scenario records.
Bytes player_record(const tavro::assets::PlayerRecord& r);
Bytes ship_record(const tavro::assets::ShipRecord& r);
Bytes trader_record(const tavro::assets::TraderRecord& r);  // byte 0 written as 1: a used slot
Bytes mission_record(const tavro::assets::MissionRecord& r);
// SZENE: the plan's numbers, its goods and at most 50 islands.
Bytes scenario_plan_payload(const tavro::assets::ScenarioPlan& plan);
Bytes random_table_payload(const tavro::assets::RandomTable& table);
Bytes u32_payload(std::uint32_t value);
// A NAME chunk's payload: the text (Windows-1252) and its closing zero.
Bytes name_payload(std::string_view name);
// The six SZENE_* chunks.
void add_scenario_header(ChunkFileWriter& out, const tavro::assets::ScenarioHeader& header);

// The records one after another, as the payload of one chunk.
template <typename Record, typename Writer>
Bytes records(const std::vector<Record>& list, Writer writer) {
    Bytes out;
    for (const Record& r : list) {
        const Bytes one = writer(r);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

}  // namespace halvwrite
