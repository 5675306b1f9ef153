/*
 * Looks after the deposit entries of one planned island and finds the template files of one run.
 * An 8-byte deposit entry holds only the low bytes of its position; the high bytes lie in two
 * parallel lists, so a full position comes from the accessors here. File lookups are remembered by
 * name, misses included, so a run resolves and reads a name at most once. `seed_streams` takes its
 * start from `seed`, so the seed has to be set first.
 */
#include "sim/generation/generator.h"

#include <algorithm>

#include "assets/building_table.h"
#include "assets/game_directory.h"

namespace tavro::sim {

const std::vector<assets::IslandTile>& Slot::first_layer() const {
    // Static, because the method returns a reference that must outlive the call.
    static const std::vector<assets::IslandTile> kNoTiles;
    const assets::Island& tiles = template_island != nullptr ? *template_island : island;
    return tiles.layers.empty() ? kNoTiles : tiles.layers.front();
}

std::uint16_t Slot::deposit_x(std::size_t i) const {
    // An index past the high-byte list counts as high byte 0. Low byte 44 with high byte 1 gives x
    // = 300.
    const std::uint8_t high = i < deposit_x_high.size() ? deposit_x_high[i] : 0;
    return static_cast<std::uint16_t>(deposits[i][1] | high << 8);
}

std::uint16_t Slot::deposit_y(std::size_t i) const {
    const std::uint8_t high = i < deposit_y_high.size() ? deposit_y_high[i] : 0;
    return static_cast<std::uint16_t>(deposits[i][2] | high << 8);
}

bool Slot::write_deposit(std::uint8_t good, std::uint16_t x, std::uint16_t y, std::uint8_t small,
                         std::uint16_t stock) {
    std::size_t i = 0;
    while (i < deposit_count && (deposit_x(i) != x || deposit_y(i) != y)) ++i;
    if (i == deposit_count) {
        if (deposit_count >= deposit_capacity || i >= deposits.size()) return false;
        if (deposit_x_high.size() <= i) deposit_x_high.resize(i + 1, 0);
        if (deposit_y_high.size() <= i) deposit_y_high.resize(i + 1, 0);
        ++deposit_count;
    }
    // Bytes 3 and 5 are left alone, so writing over a deposit keeps the players who know it. A
    // stock of 7680 (0x1E00) is stored as bytes 0 and 30.
    DepositEntry& entry = deposits[i];
    entry[0] = good;
    entry[1] = static_cast<std::uint8_t>(x & 0xFF);
    entry[2] = static_cast<std::uint8_t>(y & 0xFF);
    entry[4] = small;
    entry[6] = static_cast<std::uint8_t>(stock & 0xFF);
    entry[7] = static_cast<std::uint8_t>(stock >> 8);
    deposit_x_high[i] = static_cast<std::uint8_t>(x >> 8);
    deposit_y_high[i] = static_cast<std::uint8_t>(y >> 8);
    return true;
}

std::vector<assets::IslandHeader::Deposit> Slot::deposits_in_use() const {
    std::vector<assets::IslandHeader::Deposit> in_use;
    const std::size_t count = std::min<std::size_t>(deposit_count, deposits.size());
    for (std::size_t i = 0; i < count; ++i) {
        const DepositEntry& entry = deposits[i];
        assets::IslandHeader::Deposit deposit;
        deposit.kind = entry[0];
        deposit.x = deposit_x(i);
        deposit.y = deposit_y(i);
        deposit.known = assets::SlotSet(entry[3]);
        deposit.flag = entry[4];
        deposit.value = static_cast<std::uint16_t>(entry[6] | entry[7] << 8);
        in_use.push_back(deposit);
    }
    return in_use;
}

std::size_t Slot::deposits_of(std::uint8_t good) const {
    const std::size_t count = std::min<std::size_t>(deposit_count, deposits.size());
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (good == 0 || deposits[i][0] == good) ++found;
    }
    return found;
}

bool Slot::two_iron_deposits() const {
    return deposit_count == 2 && deposits.size() >= 2 && deposits[0][0] == kIronOreGood &&
           deposits[1][0] == kIronOreGood;
}

void Generator::seed_streams() {
    // Both streams share the seed but run on different sequences, so draws from one don't shift
    // the other.
    shape_random.seed(seed, kShapeSequence);
    climate_random.seed(seed, kClimateSequence);
}

bool Generator::cancelled() const {
    return cancel && cancel->load();
}

void Generator::warn(std::string text) {
    if (warnings != nullptr) warnings->push_back(std::move(text));
}

bool Generator::has_file(const std::string& name) {
    auto found = paths.find(name);
    if (found == paths.end()) {
        // Without a directory the path stays empty, and the name is remembered as missing.
        std::optional<std::filesystem::path> path;
        if (directory != nullptr) path = directory->resolve(name);
        found = paths.emplace(name, std::move(path)).first;
    }
    return found->second.has_value();
}

std::shared_ptr<const ShelvedTemplate> Generator::game_template(const std::string& name) {
    if (const auto found = templates.find(name); found != templates.end()) return found->second;
    std::shared_ptr<const ShelvedTemplate> read;
    if (has_file(name)) {
        // A shelf bound to another building table is replaced by one of this run's own, so
        // templates are read with the buildings this run uses.
        if (shelf == nullptr || (buildings != nullptr && &shelf->buildings() != buildings)) {
            static const assets::BuildingTable kNoBuildings;
            shelf = std::make_shared<TemplateShelf>(buildings != nullptr ? *buildings : kNoBuildings);
        }
        read = shelf->read(*paths.at(name));
    }
    // Null is stored too, so a missing or unreadable template isn't tried again.
    templates.emplace(name, read);
    return read;
}

}  // namespace tavro::sim
