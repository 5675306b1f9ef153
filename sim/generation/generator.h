#pragma once

// The island generator's working records, shared by the run and its stages.
// Not for callers outside the generator: island_generator.h is its face.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/island_file.h"
#include "assets/scenario_chunks.h"
#include "halvkit/core/random.h"
#include "halvkit/core/result.h"
#include "sim/generation/island_generator.h"
#include "sim/generation/package_islands.h"
#include "sim/generation/plan_random.h"
#include "sim/generation/planned_islands.h"
#include "sim/generation/shapes/island_shape.h"
#include "sim/generation/world_plan.h"
#include "sim/generation/world_settings.h"
#include "sim/world/climate.h"
#include "sim/world/island_map.h"
#include "sim/world/template_shelf.h"

namespace tavro::assets {
struct BuildingTable;
struct GameDirectory;
}  // namespace tavro::assets

namespace tavro::sim {

// The island-local origin cell of an ore-mountain building.
struct Mountain {
    std::uint16_t x = 0;
    std::uint16_t y = 0;

    friend bool operator==(const Mountain&, const Mountain&) = default;
};

// Good, x low, y low, byte 3, small flag, byte 5, stock (u16, low byte first).
using DepositEntry = std::array<std::uint8_t, 8>;

// The deposit goods of ore mountains and the stocks the generator gives them.
inline constexpr std::uint8_t kIronOreGood = 2;
inline constexpr std::uint8_t kGoldGood = 3;
inline constexpr std::uint16_t kLargeOreStock = 7680;
inline constexpr std::uint16_t kSmallOreStock = 2560;
inline constexpr std::uint16_t kGoldStock = 1600;

// One planned island while it is made.
struct Slot {
    assets::ScenarioPlan::Island entry;
    assets::Island island;
    // The shelved template island whose tiles are the island's while it keeps
    // the template's shape; `island` then holds the header alone. Null for
    // an island made here.
    std::shared_ptr<const assets::Island> template_island;
    // The native-village variant, read and never changed: a template's may be
    // the shelf's own.
    std::shared_ptr<const assets::Island> native_island;
    std::shared_ptr<const assets::ChunkFile> native_file;  // its town records feed the state chunks
    // Read and never changed: a template's map may be the shelf's own.
    std::shared_ptr<const IslandMap> map;
    std::vector<std::uint8_t> header_bytes;  // the template's header record (116 bytes in full)
    std::uint32_t crops = 0x1181;            // bit (good - 45): goods 45, 52, 53 and 57
    std::uint8_t extra_crops = 0;
    std::vector<DepositEntry> deposits = std::vector<DepositEntry>(2);
    std::vector<std::uint8_t> deposit_x_high = std::vector<std::uint8_t>(2);
    std::vector<std::uint8_t> deposit_y_high = std::vector<std::uint8_t>(2);
    std::uint8_t deposit_count = 0;
    std::uint8_t deposit_capacity = 2;
    bool has_treasure = false;
    std::int32_t large_mountains = 0;
    std::int32_t small_mountains = 0;
    bool own_shape = false;
    bool from_package = false;
    bool shape_made = false;
    std::uint8_t climate = 0;  // package climate number + 1; 0 the base climate
    std::int32_t native_dx = 0;
    std::int32_t native_dy = 0;
    // The full mountain lists of an own shape for kinds 0 (large), 1 (small)
    // and 2 (any), filled on first use; count_mountains empties them.
    mutable std::array<std::optional<std::vector<Mountain>>, 3> mountain_cache;

    Slot() = default;
    explicit Slot(const assets::ScenarioPlan::Island& planned) : entry(planned) {}

    // The island's first layer of tiles (its own or its template's), empty
    // when it has none.
    const std::vector<assets::IslandTile>& first_layer() const;
    // Gives the slot an island of its own, no longer its template's.
    void take_island(assets::Island made) {
        island = std::move(made);
        template_island.reset();
    }

    // The position of deposit entry i, high bytes included.
    std::uint16_t deposit_x(std::size_t i) const;
    std::uint16_t deposit_y(std::size_t i) const;
    // Writes a deposit at (x, y): over the entry in use at that position, else
    // into the next free entry. False, writing nothing, when every entry is
    // in use.
    bool write_deposit(std::uint8_t good, std::uint16_t x, std::uint16_t y, std::uint8_t small,
                       std::uint16_t stock);
    // The entries in use as the result reports them: full positions, byte 3
    // as the players who know it, the small flag and the stock.
    std::vector<assets::IslandHeader::Deposit> deposits_in_use() const;

    bool free_entry() const { return deposit_count < deposit_capacity; }
    // The entries in use of that good; of every good for 0.
    std::size_t deposits_of(std::uint8_t good) const;
    // Whether entries 0 and 1 are the only ones in use, both iron ore.
    bool two_iron_deposits() const;
    bool grows(std::uint8_t good) const { return good >= 45 && good < 77 && (crops >> (good - 45) & 1) != 0; }
    void give_crop(std::uint8_t good) {
        crops |= 1u << (good - 45);
        ++extra_crops;
    }
};

// An ore mountain of one slot.
struct MountainPlace {
    Slot* slot = nullptr;
    Mountain mountain;
};

// The new chunks of one island, written in island-number order.
struct Group {
    struct Chunk {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };

    std::uint8_t number = 0;
    std::vector<Chunk> chunks;
};

// A native village's state chunk and its record size.
struct StateChunk {
    std::string_view name;
    std::size_t record_size = 0;
};

inline constexpr std::array<StateChunk, 8> kStateChunks = {{
    {"PRODLIST2", 24},
    {"WERFT", 24},
    {"MILITAR", 112},
    {"SIEDLER", 16},
    {"ROHWACHS2", 8},
    {"STADT4", 168},
    {"KONTOR2", 1004},
    {"MARKT2", 260},
}};

// The owners 0 to 7 whose towns belong to the native village.
using VillageFlags = std::array<bool, 8>;

struct IslandSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    friend bool operator==(const IslandSize&, const IslandSize&) = default;
};

// The generator of one run: the plan, what it draws from, and the islands
// made so far.
struct Generator {
    static constexpr std::uint64_t kShapeSequence = 0x17195a4e;    // stream A
    static constexpr std::uint64_t kClimateSequence = 0x1719c11a;  // stream B

    assets::ScenarioPlan plan;
    const assets::GameDirectory* directory = nullptr;
    const assets::BuildingTable* buildings = nullptr;
    PlanRandom* random = nullptr;
    std::vector<std::string>* warnings = nullptr;
    std::vector<StartArea> start_areas;
    std::uint8_t gold_islands = 0;
    std::uint8_t island_shapes = 0;  // 0 templates, 1 mixed, 2 own
    std::uint64_t seed = 0;
    halvkit::core::Random shape_random;
    std::vector<WorldPlan::OwnIsland> own_islands;
    WorldSettings::Landscape landscape;
    std::span<const PackageIsland> package_islands;
    std::span<const Climate> climates;
    halvkit::core::Random climate_random;
    std::vector<Slot> slots;   // the islands made, in plan order
    std::vector<Slot*> order;  // the same, stably sorted by island number
    std::uint32_t crop_limit = 2;
    std::uint32_t unplaced = 0;
    std::uint32_t adjustments = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::unordered_map<std::string, std::optional<std::filesystem::path>> paths;
    // The templates of the installation, shared with other runs when the
    // start gives a shelf; this run's own otherwise.
    std::shared_ptr<TemplateShelf> shelf;
    std::unordered_map<std::string, std::shared_ptr<const ShelvedTemplate>> templates;

    // Seeds streams A and B from `seed`.
    void seed_streams();
    bool cancelled() const;

    void warn(std::string text);
    bool has_file(const std::string& name);
    // The template file of that name as the shelf keeps it, or null when it is
    // missing or no chunk file.
    std::shared_ptr<const ShelvedTemplate> game_template(const std::string& name);

    // Ore mountains (mountains.cpp).
    std::vector<Mountain> find_mountains(const Slot& slot, int kind, std::size_t limit,
                                         bool exclude_used) const;
    std::vector<Mountain> mountains(const Slot& slot, int kind, bool exclude_used) const;
    void count_mountains(Slot& slot) const;

    // Native villages (native_villages.cpp).
    std::optional<IslandSize> village_fits(const assets::ScenarioPlan::Island& entry, bool native);
    // The owners of the native island's buildings that are the natives' own.
    VillageFlags village_flags(const Slot& slot) const;
    std::vector<std::uint8_t> village_records(const Slot& slot, const StateChunk& chunk,
                                              const VillageFlags& flags) const;
    std::vector<std::uint8_t> village_tiles(const Slot& slot, const VillageFlags& flags) const;

    // Own shapes (own_shapes.cpp).
    std::optional<shapes::ShapeRequest> own_request(const Slot& slot) const;
    void make_own_shapes(std::vector<Slot>& made) const;
    void give_own_shape(Slot& slot);

    // Start gold, crops and treasures (start_resources.cpp).
    std::vector<Slot*> in_reach(const StartArea& area) const;
    bool give_start_gold(const StartArea& area, const std::vector<Slot*>& near);
    std::vector<Slot*> crop_candidates(std::uint8_t good, std::uint8_t min_class, std::uint8_t max_class,
                                       std::uint32_t limit) const;
    // Open ground for a treasure near the island's edges, in visiting order;
    // a cell may be listed twice.
    std::vector<Mountain> treasure_places(const Slot& slot) const;
    // One treasure on open ground of one of the candidates, each with a free
    // deposit entry and no treasure; false when none was placed.
    bool place_treasures(const std::vector<Slot*>& candidates);

    // The resource stages (resources.cpp), in the order give_resources runs them.
    std::uint8_t good_of(std::uint32_t building) const;
    void home_ore();
    void start_gold();
    void hand_out_crops();
    void place_deposits();
    void place_treasures();
    void near_starts();
    void make_gold_islands();
    void guaranteed_resources(bool resources);

    // The run and its stages, in their order.
    halvkit::core::Result<GeneratedWorld> run(const assets::ChunkFile& file, bool resources);
    std::vector<StoredIsland> keep_stored_islands(const assets::ChunkFile& file);
    void choose_climates_and_templates();
    void mark_native_islands();
    std::vector<Slot> make_slots();
    halvkit::core::Result<halvkit::core::Ok> make_islands(std::vector<Slot>& made);
    void sort_slots();
    void give_resources(bool resources);
    std::vector<Group> write_island_chunks(std::vector<GeneratedIsland>& islands);
    halvkit::core::Result<assets::ChunkFile> write_file(const assets::ChunkFile& file,
                                                        const std::vector<StoredIsland>& stored,
                                                        const std::vector<Group>& groups) const;
};

}  // namespace tavro::sim
