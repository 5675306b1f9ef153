/*
 * Carries the resident classes, the levels and the players' further unlock words through five
 * sections. Public buildings and messages are kept out of the class and level records and go to
 * sections of their own, which hold only the entries that are set and name each by its index. The
 * has_ functions tell whether such a section would hold anything. Readers test ranges as they go
 * and mark the Reader failed, yet still return what they read, so a result counts only while the
 * Reader is ok.
 */
#include "sim/save/class_sections.h"

#include <algorithm>

#include "sim/save/name_list.h"
#include "sim/world/world.h"

namespace tavro::sim::save {

namespace {

// The least a class takes: 4 for an empty name, 1 for the number, 16 for four i32, and 4 each for
// the counts of needs and names, 4 + 1 + 16 + 8 = 29.
constexpr std::uint32_t kClassSize = 29;
constexpr std::uint32_t kNeedSize = 5;
constexpr std::uint32_t kClassNameSize = 8;
constexpr std::size_t kMostResidentClasses = 8;
constexpr std::uint8_t kLastNumber = 4;
constexpr std::uint32_t kMostPerHouse = 255;

constexpr std::uint32_t kPublicSize = 5;
constexpr std::size_t kMostPublic = 8;
constexpr std::uint8_t kLastClassIndex = 7;      // a game has at most eight classes
constexpr std::uint64_t kNoPublicBits = 0x1003;  // services that no public building gives

constexpr std::uint32_t kLevelSize = 9;
constexpr std::size_t kMostLevels = 256;
constexpr std::uint32_t kMostInhabitants = 10'000'000;
constexpr std::uint32_t kMessageSize = 5;
constexpr std::size_t kLongestMessage = 130;

// One byte for the player and seven u32 words, 1 + 28. With the word that travels with the player
// this makes 8 words of 32 bits, or 256 levels, the same as kMostLevels.
constexpr std::uint32_t kUnlockSize = 29;

bool wide_public_buildings(const assets::ResidentClass& c) {
    return c.public_buildings && std::any_of(c.public_buildings->begin(), c.public_buildings->end(),
                                             [](std::uint64_t e) { return e > 0xFFFF; });
}

// Levels 1 to 32 travel in the first unlock word with the player.
bool has_further_levels(const Player& player) {
    return std::any_of(player.unlocked.begin() + 1, player.unlocked.end(),
                       [](std::uint32_t word) { return word != 0; });
}

// The range test stands before the group test, so wares from kFirstOwnWare on are not looked up in
// kWareGroups and pass without it.
void read_need(Reader& in, assets::ResidentClass::Need& need) {
    need.ware = in.u8();
    need.amount = static_cast<std::uint32_t>(in.i32());
    // Food stands among the needs wherever haeuser.cod lists it for a class,
    // and a World's classes are the installation's as the packages changed
    // them: a saved game with such a class must read back.
    if (need.ware < assets::kFirstOwnWare && assets::kWareGroups[need.ware] != 1) in.fail();
}

void read_class(Reader& in, assets::ResidentClass& c) {
    in.string(c.name);
    c.number = in.u8();
    // The section has no field for service_class, so it is set from the number just read.
    c.service_class = c.number;
    c.share = static_cast<std::uint32_t>(in.i32());
    // Signed in the data, unsigned in memory: -1 becomes 4294967295 and so fails the upper bound
    // tested at the end.
    c.max_per_house = static_cast<std::uint32_t>(in.i32());
    c.tax = static_cast<std::uint32_t>(in.i32());
    c.hiscore_weight = static_cast<std::uint32_t>(in.i32());
    in.list(c.needs, kNeedSize, [&](assets::ResidentClass::Need& need) { read_need(in, need); });
    read_names(in, c.names, kClassNameSize);
    if (c.number > kLastNumber || c.max_per_house < 1 || c.max_per_house > kMostPerHouse) in.fail();
}

// One class's list: the elements are taken only when the bytes left can
// hold them, and read up to the first that fails.
void read_public_buildings(Reader& in, std::pair<std::uint8_t, std::vector<std::uint64_t>>& entry,
                           std::uint16_t version) {
    const std::uint64_t width = version >= 2 ? 8 : 2;
    entry.first = in.u8();
    // Taken before the count is read, because reading moves the position. With 3 bytes left the
    // u32 is not whole, and its value must not be used.
    const bool counted = in.remaining() >= 4;
    const std::uint32_t count = in.u32();
    // With 20 bytes left at width 8, 20 / 8 gives 2, so a count of 3 is refused before any element
    // is stored.
    if (!counted || in.remaining() / width < count) {
        in.fail();
        return;
    }
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::uint64_t element = version >= 2 ? in.u64() : in.u16();
        entry.second.push_back(element);
        // The mask covers bits 0, 1 and 12: 0x1004 fails for bit 12, 0x0804 passes. After a
        // failure in.ok() ends the loop, so a bad element is the last one stored.
        if (element == 0 || (element & kNoPublicBits) != 0) in.fail();
    }
    if (entry.first > kLastClassIndex || entry.second.size() > kMostPublic) in.fail();
}

}  // namespace

void write_classes(Writer& out, const World& world) {
    out.list(world.resident_classes, kClassSize, [&](const assets::ResidentClass& c) {
        out.string(c.name);
        out.u8(c.number);
        out.i32(static_cast<std::int32_t>(c.share));
        out.i32(static_cast<std::int32_t>(c.max_per_house));
        out.i32(static_cast<std::int32_t>(c.tax));
        out.i32(static_cast<std::int32_t>(c.hiscore_weight));
        out.list(c.needs, kNeedSize, [&](const assets::ResidentClass::Need& need) {
            out.u8(need.ware);
            out.i32(static_cast<std::int32_t>(need.amount));
        });
        write_names(out, c.names, kClassNameSize);
    });
}

std::vector<assets::ResidentClass> read_classes(Reader& in) {
    std::vector<assets::ResidentClass> classes;
    in.list(classes, kClassSize, [&](assets::ResidentClass& c) { read_class(in, c); });
    if (classes.empty() || classes.size() > kMostResidentClasses) in.fail();
    return classes;
}

bool has_class_public_buildings(const World& world) {
    return std::any_of(world.resident_classes.begin(), world.resident_classes.end(),
                       [](const assets::ResidentClass& c) { return c.public_buildings.has_value(); });
}

// One wide element in one class moves the whole section to version 2: 0xFFFF still fits version 1,
// 0x10000 does not. Classes without a list do not count.
std::uint16_t class_public_buildings_version(const World& world) {
    const bool wide =
        std::any_of(world.resident_classes.begin(), world.resident_classes.end(), wide_public_buildings);
    return wide ? 2 : 1;
}

void write_class_public_buildings(Writer& out, const World& world, std::uint16_t version) {
    // out.list takes a whole container, so the indexes are gathered first. A class without its own
    // list gets no record, while one whose list is set but empty gets a record with no elements;
    // the two must stay distinct.
    std::vector<std::uint8_t> listed;
    for (std::size_t i = 0; i < world.resident_classes.size(); ++i) {
        if (world.resident_classes[i].public_buildings) listed.push_back(static_cast<std::uint8_t>(i));
    }
    out.list(listed, kPublicSize, [&](std::uint8_t index) {
        out.u8(index);
        // The dereference holds because only classes with a list were put into listed.
        const std::vector<std::uint64_t>& elements = *world.resident_classes[index].public_buildings;
        out.list(elements, version >= 2 ? 8 : 2, [&](std::uint64_t element) {
            if (version >= 2) {
                out.u64(element);
            } else {
                out.u16(static_cast<std::uint16_t>(element));
            }
        });
    });
}

std::vector<std::pair<std::uint8_t, std::vector<std::uint64_t>>> read_class_public_buildings(
    Reader& in, std::uint16_t version) {
    std::vector<std::pair<std::uint8_t, std::vector<std::uint64_t>>> lists;
    in.list(lists, kPublicSize, [&](std::pair<std::uint8_t, std::vector<std::uint64_t>>& entry) {
        read_public_buildings(in, entry, version);
    });
    return lists;
}

void write_levels(Writer& out, const World& world) {
    out.list(world.levels, kLevelSize, [&](const assets::InfraLevel& level) {
        out.string(level.name);
        out.u8(level.resident_class);
        out.u32(level.min_residents);
    });
}

std::vector<assets::InfraLevel> read_levels(Reader& in) {
    std::vector<assets::InfraLevel> levels;
    in.list(levels, kLevelSize, [&](assets::InfraLevel& level) {
        in.string(level.name);
        level.resident_class = in.u8();
        level.min_residents = in.u32();
        if (level.resident_class > kLastClassIndex || level.min_residents > kMostInhabitants) in.fail();
    });
    if (levels.empty() || levels.size() > kMostLevels) in.fail();
    return levels;
}

bool has_level_messages(const World& world) {
    return std::any_of(world.levels.begin(), world.levels.end(),
                       [](const assets::InfraLevel& level) { return level.message.has_value(); });
}

void write_level_messages(Writer& out, const World& world) {
    std::vector<std::uint8_t> set;
    for (std::size_t i = 0; i < world.levels.size(); ++i) {
        // The index fits one byte as long as there are at most 256 levels, the bound read_levels
        // sets: the last index is then 255.
        if (world.levels[i].message) set.push_back(static_cast<std::uint8_t>(i));
    }
    out.list(set, kMessageSize, [&](std::uint8_t index) {
        out.u8(index);
        out.string(*world.levels[index].message);
    });
}

std::vector<std::pair<std::uint8_t, std::string>> read_level_messages(Reader& in) {
    std::vector<std::pair<std::uint8_t, std::string>> messages;
    in.list(messages, kMessageSize, [&](std::pair<std::uint8_t, std::string>& entry) {
        entry.first = in.u8();
        in.string(entry.second);
        const std::string& text = entry.second;
        // An empty text passes, as write_level_messages also writes a message that is set but
        // empty.
        if (!text.empty() && (text.find(':') == std::string::npos || text.size() > kLongestMessage))
            in.fail();
    });
    return messages;
}

bool has_unlocks(const World& world) {
    return std::any_of(world.players.begin(), world.players.end(), has_further_levels);
}

void write_unlocks(Writer& out, const World& world) {
    std::vector<std::uint8_t> reached;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
        if (has_further_levels(world.players[i])) reached.push_back(static_cast<std::uint8_t>(i));
    }
    out.list(reached, kUnlockSize, [&](std::uint8_t index) {
        out.u8(index);
        // Begins at 1 because word 0 goes with the player. The reader fills levels from its first
        // element, so levels[0] is unlocked[1] and starts at level 33.
        for (std::size_t word = 1; word < world.players[index].unlocked.size(); ++word) {
            out.u32(world.players[index].unlocked[word]);
        }
    });
}

std::vector<Decoded::UnlockedMore> read_unlocks(Reader& in) {
    std::vector<Decoded::UnlockedMore> unlocks;
    in.list(unlocks, kUnlockSize, [&](Decoded::UnlockedMore& entry) {
        entry.player = in.u8();
        // The number of words is not in the data: the size of levels here must be one less than
        // that of unlocked, or the next entry would start at the wrong byte.
        for (std::uint32_t& word : entry.levels) word = in.u32();
    });
    return unlocks;
}

}  // namespace tavro::sim::save
