/*
 * Keeps sets of player numbers as bits: 0 to 31 in the inline word, higher ones in the shared
 * list, where n sits in word n / 32 - 1 at bit n % 32.
 */
#include "assets/slot_set.h"

#include <algorithm>

namespace tavro::assets {

void SlotSet::insert(std::uint64_t n) {
    if (n < 32) {
        bits |= std::uint32_t{1} << n;
        return;
    }
    const std::uint64_t word = n / 32 - 1;
    // The list is copied before the write because other sets may hold it. For n = 70 the word is
    // 1, so the copy grows to at least 2 words and gets bit 6 of the second.
    auto words = more ? std::make_shared<std::vector<std::uint32_t>>(*more)
                      : std::make_shared<std::vector<std::uint32_t>>();
    if (words->size() < n / 32) {
        words->resize(static_cast<std::size_t>(n / 32), 0);
    }
    (*words)[static_cast<std::size_t>(word)] |= std::uint32_t{1} << (n % 32);
    more = std::move(words);
}

bool SlotSet::contains(std::uint64_t n) const {
    if (n < 32) {
        return (bits >> n & 1) != 0;
    }
    const std::uint64_t word = n / 32 - 1;
    // A number beyond the list is simply no member; a lookup does not grow it.
    if (!more || word >= more->size()) {
        return false;
    }
    return ((*more)[static_cast<std::size_t>(word)] >> (n % 32) & 1) != 0;
}

bool operator==(const SlotSet& a, const SlotSet& b) {
    if (a.bits != b.bits) {
        return false;
    }
    const std::size_t na = a.more ? a.more->size() : 0;
    const std::size_t nb = b.more ? b.more->size() : 0;
    for (std::size_t i = 0; i < std::max(na, nb); ++i) {
        const std::uint32_t wa = i < na ? (*a.more)[i] : 0;
        const std::uint32_t wb = i < nb ? (*b.more)[i] : 0;
        if (wa != wb) {
            return false;
        }
    }
    return true;
}

}  // namespace tavro::assets
