/*
 * Writes and reads a list of islands, each with its explored flags and one player set for each
 * deposit. A set travels in one of two forms: below version 2 as its first word alone, from
 * version 2 on as a list of words, with words_of and set_of converting to and from the list. The
 * number from explored_version must reach both write_explored and read_explored, because the
 * section itself doesn't record which form it uses.
 */
#include "sim/save/explored_section.h"

#include <memory>

namespace tavro::sim::save {

namespace {

bool has_more(const assets::SlotSet& set) {
    return set.more != nullptr && !set.more->empty();
}

// The first word, then every further word; a set of the first word alone
// is that word, or nothing when it is 0.
std::vector<std::uint32_t> words_of(const assets::SlotSet& set) {
    std::vector<std::uint32_t> words;
    if (has_more(set)) {
        words.push_back(set.bits);
        words.insert(words.end(), set.more->begin(), set.more->end());
    } else if (set.bits != 0) {
        words.push_back(set.bits);
    }
    return words;
}

// Trailing zero words say nothing and are dropped.
assets::SlotSet set_of(const std::vector<std::uint32_t>& words) {
    assets::SlotSet set(words.empty() ? 0 : words.front());
    // For {5, 0, 7, 0} last falls from 4 to 3, so bits is 5 and more holds {0, 7}. For {5, 0} it
    // falls to 1 and more is not set, which keeps has_more false and the set eligible for version
    // 1.
    std::size_t last = words.size();
    while (last > 1 && words[last - 1] == 0) --last;
    if (last > 1)
        set.more =
            std::make_shared<const std::vector<std::uint32_t>>(words.begin() + 1, words.begin() + last);
    return set;
}

}  // namespace

std::uint16_t explored_version(const World& world) {
    for (const WorldIsland& island : world.islands) {
        for (const auto& deposit : island.deposits) {
            if (has_more(deposit.known)) return 2;
        }
    }
    return 1;
}

void write_explored(Writer& out, const World& world, std::uint16_t version) {
    out.u32(static_cast<std::uint32_t>(world.islands.size()));
    for (const WorldIsland& island : world.islands) {
        out.bools(island.explored);
        out.u32(static_cast<std::uint32_t>(island.deposits.size()));
        for (const auto& deposit : island.deposits) {
            // Below version 2 the further words are not written, so a lower version than
            // explored_version gives would lose players.
            if (version >= 2) {
                out.u32s(words_of(deposit.known));
            } else {
                out.u32(deposit.known.bits);
            }
        }
    }
}

std::vector<Decoded::ExplorePart> read_explored(Reader& in, std::uint16_t version) {
    std::vector<Decoded::ExplorePart> islands;
    in.list(islands, 8, [&](Decoded::ExplorePart& island) {
        in.bools(island.explored);
        in.list(island.deposits, 4, [&](assets::SlotSet& set) {
            if (version < 2) {
                set = assets::SlotSet(in.u32());
                return;
            }
            std::vector<std::uint32_t> words;
            in.u32s(words);
            set = set_of(words);
        });
    });
    return islands;
}

}  // namespace tavro::sim::save
