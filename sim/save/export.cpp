// The frame of the export to Halvoria's chunked savegame: the refusal of
// package content, the limits of Halvoria's fixed tables, the table slots of
// ships, land units and towers, the chunk order and the finished file.
#include <algorithm>
#include <map>
#include <optional>

#include "assets/game_state_fields.h"
#include "sim/save/export_writer.h"
#include "sim/world/extension.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace exporting {

namespace {

// A chunk of this size has no stated length; payload lets it run to the end of the file.
constexpr std::uint32_t kOpenLength = 0xFFFFFFFF;
constexpr std::size_t kShipSlots = 150;
constexpr std::size_t kSoldierSlots = 400;
constexpr std::size_t kTowerSlots = 350;
constexpr std::size_t kPlayers = 7;
constexpr std::size_t kCitiesPerIsland = 7;
constexpr std::size_t kCitiesOnOriginalMap = 75;
// Sides are compared with > and positions with >=, so both limits allow values up to 255, the
// largest that fits in the one byte these fields get in the records.
constexpr std::uint32_t kSide = 255;
constexpr std::uint32_t kPosition = 256;

bool original_size(const World& world) {
    return world.width == 500 && world.height == 350;
}

hc::Error over(std::string message) {
    return hc::Error{hc::ErrorKind::limit, std::move(message)};
}

std::string num(std::uint64_t value) {
    return std::to_string(value);
}

// The two passes that give every object a table slot: a source number below
// the limit is kept by the first object that has it, the others take the
// lowest free slot in order.
template <typename Items, typename Number, typename Keep>
void give_slots(const Items& items, std::size_t limit, Number number, Keep keep) {
    // With limit 3 and numbers {1, 1, 7}, the first pass gives slot 1 to the first object. The
    // second pass gives 0 to the second and 2 to the third, since 7 is outside the table.
    std::vector<bool> taken(limit, false);
    std::vector<std::optional<std::uint16_t>> slot(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint16_t n = number(items[i]);
        if (n < limit && !taken[n]) {
            taken[n] = true;
            slot[i] = n;
        }
    }
    // This index only moves forward: slots are never released, so everything below it stays taken
    // and the search need not start over.
    std::size_t free = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!slot[i]) {
            while (free < limit && taken[free]) ++free;
            if (free < limit) {
                taken[free] = true;
                slot[i] = static_cast<std::uint16_t>(free);
            }
        }
        // keep runs once for each object, in order, and gets an empty slot when the table is full.
        // check refuses worlds with more objects than slots, so it has to come first.
        keep(i, slot[i]);
    }
}

}  // namespace

// Needs a file. The length is cut to what the file holds, and a chunk that starts at or past the
// end gives an empty span. The result points into the file's bytes and is valid only as long as
// they are.
std::span<const std::uint8_t> Source::payload(const assets::Chunk& chunk) const {
    const std::uint64_t size = file->bytes.size();
    if (chunk.offset >= size) return {};
    const std::uint64_t left = size - chunk.offset;
    const std::uint64_t length = chunk.size == kOpenLength ? left : std::min(chunk.size, left);
    return {file->bytes.data() + chunk.offset, static_cast<std::size_t>(length)};
}

std::span<const std::uint8_t> Source::first(std::string_view name) const {
    if (file == nullptr) return {};
    const assets::Chunk* chunk = file->find(name);
    return chunk != nullptr ? payload(*chunk) : std::span<const std::uint8_t>{};
}

// Collects the records of all chunks with this name into one list in file order, so data split
// over several chunks, one for each island for example, reads like one table.
std::vector<std::span<const std::uint8_t>> Source::records(std::string_view name,
                                                           std::size_t record_size) const {
    std::vector<std::span<const std::uint8_t>> out;
    if (file == nullptr || record_size == 0) return out;
    for (const assets::Chunk& chunk : file->chunks) {
        if (chunk.name != name) continue;
        const auto bytes = payload(chunk);
        // The subtraction can't wrap, because at only advances by a record that was found to fit.
        // A remainder shorter than one record is dropped: 25 bytes with records of 10 give two.
        for (std::size_t at = 0; bytes.size() - at >= record_size; at += record_size) {
            out.push_back(bytes.subspan(at, record_size));
        }
    }
    return out;
}

// Gives the record a writer then fills in. Starting from the stored bytes lets fields that the
// writer doesn't set survive the export; an object without a stored record starts from zeros. A
// stored record of another length is cut or padded with zeros.
std::vector<std::uint8_t> start(const RecordIndex& by_key, std::uint64_t key, std::size_t size) {
    std::vector<std::uint8_t> record(size, 0);
    const auto it = by_key.find(key);
    if (it != by_key.end()) {
        std::copy_n(it->second.begin(), std::min(size, it->second.size()), record.begin());
    }
    return record;
}

RecordIndex index_records(const std::vector<std::span<const std::uint8_t>>& records,
                          std::uint64_t (*key)(std::span<const std::uint8_t>)) {
    RecordIndex index;
    for (const auto& record : records) index.emplace(key(record), record);
    return index;
}

// Works only for records that begin with island number, x and y in one byte each, and needs at
// least three bytes.
std::uint64_t site_key(std::span<const std::uint8_t> record) {
    return site_key(record[0], record[1], record[2]);
}

// The stored name ends at its first zero or at the end of the field. If it already equals the new
// one nothing is touched, so the bytes behind the terminator stay too. Otherwise the whole field
// is cleared before the copy, so no tail of a longer old name remains; a longest below field also
// leaves a zero at the end.
void put_name(std::vector<std::uint8_t>& r, std::size_t at, std::size_t field, std::size_t longest,
              std::string_view name) {
    std::size_t end = 0;
    while (end < field && r[at + end] != 0) ++end;
    const std::string_view stored(reinterpret_cast<const char*>(r.data() + at), end);
    if (stored == name) return;
    std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(at), field, std::uint8_t{0});
    const std::size_t n = std::min(name.size(), longest);
    std::copy_n(name.begin(), n, r.begin() + static_cast<std::ptrdiff_t>(at));
}

Writer::Writer(const World& w, const assets::BuildingTable& table)
    : world(w), buildings(table), source{w.source.get()} {
    // For each ware, finds the producing type with the lowest record number. The strict comparison
    // keeps the earlier of two types with the same record. Types without a kind, a production kind
    // or a ware don't count.
    std::array<std::uint32_t, 256> lowest{};
    lowest.fill(0xFFFFFFFF);
    for (const assets::BuildingType& type : buildings.types) {
        if (type.kind == 0 || type.production_kind == 0 || type.ware == 0) continue;
        if (type.record < lowest[type.ware]) {
            lowest[type.ware] = type.record;
            // Stored ids leave out the base of 20000, so type 20123 is kept as 123; island_layer
            // writes tile ids the same way.
            producers_[type.ware] = static_cast<std::uint16_t>(type.id - 20000);
        }
    }
}

void Writer::add(std::string name, std::vector<std::uint8_t> bytes) {
    chunks.push_back(SavedChunk{std::move(name), std::move(bytes)});
}

// Copies the first chunk of this name unchanged from the source file. Without a source or such a
// chunk nothing is added, not even an empty chunk.
void Writer::passthrough(std::string_view name) {
    if (source.file == nullptr) return;
    const assets::Chunk* chunk = source.file->find(name);
    if (chunk == nullptr) return;
    const auto bytes = source.payload(*chunk);
    add(std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Figures 1 to 16 form four groups of four, one figure for each colour. Figure 6 has base 5, so an
// owner of colour 2 gets 7. Without a colour below 4 the figure already in the record wins if it
// is of the same group, 8 for example; otherwise the figure stays as it is.
std::uint16_t Writer::coloured(std::uint8_t owner, std::uint16_t figure, std::uint16_t starting) const {
    if (figure < 1 || figure > 16) return figure;
    const auto base = static_cast<std::uint16_t>((figure - 1) / 4 * 4 + 1);
    if (owner < world.players.size() && world.players[owner].colour < 4) {
        return static_cast<std::uint16_t>(base + world.players[owner].colour);
    }
    if (starting >= base && starting < base + 4) return starting;
    return figure;
}

// Returns the first limit the world breaks. The later steps narrow numbers and positions to a byte
// or a few bits without testing them again, so they depend on this having passed.
hc::Result<hc::Ok> Writer::check() const {
    const std::size_t island_limit = original_size(world) ? 50 : 255;
    if (world.islands.size() > island_limit) return over("more than " + num(island_limit) + " islands");
    for (const WorldIsland& island : world.islands) {
        const std::string n = num(island.number);
        // The number is tested apart from the count, since even a world of three islands may give
        // one of them a number past the limit.
        if (island.number >= island_limit) return over("island number " + n);
        if (island.deposits.size() > 2) return over("island " + n + " has more than two deposits");
        if (island.map.width > kSide || island.map.height > kSide) {
            return over("island " + n + " is wider or higher than 255 tiles");
        }
        bool beyond = false;
        for (const auto& spot : island.slots) {
            // Only spots that are present count, because islands skips the others and their
            // positions never reach the file.
            beyond = beyond || (spot.present != 0 && (spot.x >= kPosition || spot.y >= kPosition));
        }
        for (const Crater& crater : island.craters) {
            beyond = beyond || crater.x >= kPosition || crater.y >= kPosition;
        }
        for (const auto& deposit : island.deposits) {
            beyond = beyond || deposit.x >= kPosition || deposit.y >= kPosition;
        }
        if (beyond) return over("a crater, deer spot or deposit of island " + n + " beyond 255 tiles");
    }
    const VolcanoState& v = world.volcanoes;
    bool erupting_beyond = v.last_recorded && (v.last_x >= kPosition || v.last_y >= kPosition);
    for (const Eruption& e : v.eruptions) {
        erupting_beyond = erupting_beyond || e.x >= kPosition || e.y >= kPosition;
    }
    if (erupting_beyond) return over("an erupting crater beyond 255 tiles");
    if (world.width > 65535 || world.height > 65535)
        return over("the world is too large for the file format");
    for (const City& city : world.cities) {
        // City numbers stop at 6 because a tile has three bits for them, and island_layer uses the
        // value 7 there for no city.
        if (city.number >= kCitiesPerIsland) {
            // A city holds its island's index, while the message shows the island's number. The
            // index stands in when it points to no island.
            const std::uint64_t number =
                city.island < world.islands.size() ? world.islands[city.island].number : city.island;
            return over("more than " + num(kCitiesPerIsland) + " cities on island " + num(number));
        }
    }
    if (original_size(world) && world.cities.size() > kCitiesOnOriginalMap)
        return over("more than 75 cities");
    if (world.players.size() > kPlayers) return over("more than 7 players");
    if (world.ships.size() > kShipSlots) return over("more than 150 ships");
    if (world.soldiers.size() > kSoldierSlots) return over("more than 400 soldiers");
    if (world.towers.size() > kTowerSlots) return over("more than 350 towers");
    return hc::Ok{};
}

// Fills the tables that later steps look slots up in: ships, free traders and soldiers by id,
// towers by their place in world.towers. It must run before the first chunk that names a ship,
// which is the shipyard one.
void Writer::number_slots() {
    give_slots(
        world.ships, kShipSlots, [](const Ship& s) { return s.export_slot; },
        [&](std::size_t i, std::optional<std::uint16_t> slot) {
            if (slot) ship_slots.emplace(world.ships[i].id, *slot);
        });
    std::uint8_t traders = 0;
    for (const Ship& ship : world.ships) {
        if (ship.free_trader == 1) trader_numbers.emplace(ship.id, traders++);
    }
    give_slots(
        world.soldiers, kSoldierSlots, [](const Soldier& s) { return s.spare_tag; },
        [&](std::size_t i, std::optional<std::uint16_t> slot) {
            if (slot) soldier_slots.emplace(world.soldiers[i].id, *slot);
        });
    tower_slots.assign(world.towers.size(), 0);
    give_slots(
        world.towers, kTowerSlots, [](const Tower& t) { return t.spare_tag; },
        [&](std::size_t i, std::optional<std::uint16_t> slot) { tower_slots[i] = slot.value_or(0); });
}

// The order of these calls is the order of the chunks in the file. check and number_slots come
// first, since the rest relies on the limits and slots they establish. The chunks are moved out at
// the end, so a Writer serves for one run.
hc::Result<std::vector<SavedChunk>> Writer::run() {
    HALVKIT_TRY(std::ignore, check());
    number_slots();
    islands();
    passthrough("CUSTOM");
    passthrough("NAME");
    productions();
    cost_buildings(CostBuilding::shipyard, "WERFT", assets::werft::kSize);
    cost_buildings(CostBuilding::military, "MILITAR", assets::militar::kSize);
    houses();
    growth();
    cities();
    players();
    missions();
    traders();
    ships();
    soldiers();
    towers();
    timers();
    return std::move(chunks);
}

}  // namespace exporting

namespace {

bool uses_packages(const World& world) {
    if (!world.goods.own_goods.empty() || !world.own_buildings.empty() || !world.own_figures.empty())
        return true;
    // Five classes and 33 levels are the most a game may have and still be exported.
    if (world.resident_classes.size() > 5 || world.levels.size() > 33) return true;
    // Word 0 of the unlocked bits is skipped; a bit in a later word marks the game as using
    // packages. The list needs at least one word for begin() + 1 to be valid.
    return std::any_of(world.players.begin(), world.players.end(), [](const Player& p) {
        return std::any_of(p.unlocked.begin() + 1, p.unlocked.end(),
                           [](std::uint32_t bits) { return bits != 0; });
    });
}

}  // namespace

hc::Result<std::vector<SavedChunk>> savegame_chunks(const World& world,
                                                    const assets::BuildingTable& buildings) {
    if (uses_packages(world)) {
        return hc::Error{hc::ErrorKind::unsupported,
                         "a game with goods, buildings, figures, classes or levels of packages cannot be "
                         "saved for the original"};
    }
    exporting::Writer writer(world, buildings);
    return writer.run();
}

hc::Result<std::vector<std::uint8_t>> write_savegame(const World& world,
                                                     const assets::BuildingTable& buildings,
                                                     const Simulation* simulation) {
    HALVKIT_TRY(auto chunks, savegame_chunks(world, buildings));
    assets::ChunkWriter out;
    for (const SavedChunk& chunk : chunks) out.add(chunk.name, chunk.bytes);
    // The checksum follows the last game chunk and comes before the TAVROMAP and TAVRO chunks, so
    // moving this call changes which chunks precede it.
    out.add_checksum();
    // The size chunk is left out for a world of 500 by 350.
    if (world.width != 500 || world.height != 350) {
        out.add("TAVROMAP", encode_map_size(world.width, world.height));
    }
    // The extension is built from the bytes written so far, checksum and map size included, so it
    // has to be the last chunk and nothing before it may change afterwards.
    const auto extension = encode_extension(world, buildings, simulation, out.bytes);
    out.add("TAVRO", extension);
    return std::move(out.bytes);
}

}  // namespace tavro::sim
