/*
 * Picks the build list a computer player works from, checks lists and producer changes, and writes
 * both back as text. A lookup takes the given order for a list if there is one and falls back to
 * default_order() otherwise. The valid() overloads build on each other, from a single need up to a
 * whole set of orders, and should pass before the data is used. The text functions share the word
 * tables with the checks, so an id that the checks accept by its name can also be written by that
 * name. No state is kept between calls.
 */
#include "sim/ai/town/computer_orders.h"

#include <algorithm>

#include "assets/goods.h"

namespace tavro::sim {

namespace {

using NeedKind = ComputerNeed::Kind;
using When = ComputerNeed::When;

// Has to name the highest enumerator of When, or in_range() would refuse the ones above it.
constexpr auto kMostWhen = static_cast<std::uint8_t>(When::at_8000);
constexpr std::uint8_t kMostWait = 3;
constexpr std::size_t kMostProducerCounts = 16;
// Both ends are allowed values; valid_producer() lets 0 through separately.
constexpr std::uint8_t kFirstFertile = 45;
constexpr std::uint8_t kLastFertile = 51;

// A built-in slot of that number and kind with a name.
bool original_of_kind(std::uint8_t number, ComputerSlot::Kind kind) {
    const ComputerSlot* slot = computer_slot(original_computer_slots(), number);
    // A slot without a name is refused as well, since name_of() would have no word to write for
    // it.
    return slot != nullptr && slot->kind == kind && !slot->name.empty();
}

bool original_producer(std::uint8_t number) {
    return original_of_kind(number, ComputerSlot::Kind::producer);
}

// An empty view means the value is not in the table, which crop_good() uses as its test.
std::string_view word_of(std::span<const ComputerWord> words, std::uint8_t value) {
    const auto found =
        std::find_if(words.begin(), words.end(), [value](const ComputerWord& w) { return w.value == value; });
    return found == words.end() ? std::string_view{} : found->name;
}

bool crop_good(std::uint8_t good) {
    return !word_of(kCropNames, good).empty();
}

// The first rule: every byte within its enumeration.
bool in_range(const ComputerNeed& need) {
    // This must run before number_fits(), which uses the kind as an index into kKindInfo without a
    // check of its own.
    return static_cast<std::size_t>(need.kind) < kNeedKinds &&
           static_cast<std::uint8_t>(need.condition) <= kMostWhen &&
           static_cast<std::uint8_t>(need.gold) <= kMostWhen;
}

bool number_fits(const ComputerNeed& need) {
    const NeedKindInfo& info = kKindInfo[static_cast<std::size_t>(need.kind)];
    // A kind without a number must hold 0, because append_need() would leave another value out of
    // the text.
    return info.has_number ? need.number >= info.least && need.number <= info.most : need.number == 0;
}

bool id_fits(const ComputerNeed& need) {
    switch (need.kind) {
        case NeedKind::producer:
            return original_producer(need.id);
        case NeedKind::public_:
            // Numbers in the own public range pass without a lookup, as no further slots are at
            // hand here; name_of() can still find no name for one.
            return original_of_kind(need.id, ComputerSlot::Kind::public_building) ||
                   (need.id >= kFirstOwnPublicSlot && need.id <= kLastOwnPublicSlot);
        case NeedKind::ware:
            return need.id >= kFirstPackageGood;
        case NeedKind::crop:
            // first_crop() does not look at gold, so a crop entry with a gold limit is refused
            // instead of having it ignored.
            return need.gold == When::always && crop_good(need.id);
        default:
            return need.id == 0;
    }
}

bool valid_producer(const ComputerProducer& change) {
    if (!original_producer(change.slot)) return false;
    // An unset field is skipped throughout, while a set one is checked. For fertile, 0 and 45 to
    // 51 pass and 44 fails.
    if (change.fertile && *change.fertile != 0 &&
        (*change.fertile < kFirstFertile || *change.fertile > kLastFertile))
        return false;
    // kNoSlot is a legal value of its own; otherwise the slot must be another named producer, not
    // the changed one itself.
    if (change.after && *change.after != kNoSlot &&
        (*change.after == change.slot || !original_producer(*change.after)))
        return false;
    if (change.attempts && *change.attempts == 0) return false;
    if (change.wait && *change.wait > kMostWait) return false;
    if (change.counts.size() > kMostProducerCounts) return false;
    return !change.building || *change.building != 0;
}

// An entry's first word: its slot's, good's or crop's name, else its kind's.
void append_need_word(std::string& text, const ComputerNeed& need, const assets::Goods& goods,
                      std::span<const ComputerSlot> slots) {
    switch (need.kind) {
        case NeedKind::producer:
            text += name_of(ComputerSlot::Kind::producer, need.id, {});
            return;
        case NeedKind::public_:
            text += name_of(ComputerSlot::Kind::public_building, need.id, slots);
            return;
        case NeedKind::ware:
            if (const assets::OwnGood* own = goods.own(need.id)) {
                text += own->id;
            } else {
                // A ware id is checked only against its lower bound, so a good that is not found
                // is written by number, as in ware:200.
                text += "ware:" + std::to_string(need.id);
            }
            return;
        case NeedKind::crop:
            text += word_of(kCropNames, need.id);
            return;
        default:
            // Needs that never went through valid() can come here too, so the kind is tested
            // before it is used as an index.
            if (static_cast<std::size_t>(need.kind) < kNeedKinds)
                text += kKindInfo[static_cast<std::size_t>(need.kind)].word;
            return;
    }
}

void append_need(std::string& text, const ComputerNeed& need, const assets::Goods& goods,
                 std::span<const ComputerSlot> slots) {
    append_need_word(text, need, goods, slots);
    const auto kind = static_cast<std::size_t>(need.kind);
    if (kind < kNeedKinds && kKindInfo[kind].has_number) text += " " + std::to_string(need.number);
    if ((need.kind == NeedKind::public_ || need.kind == NeedKind::luxury) && need.condition != When::never) {
        text += " " + when_word(need.kind == NeedKind::public_ ? "covered" : "one_crop", need.condition);
    }
    // never needs its own branch, because when_word() returns nothing for it.
    if (need.gold == When::never) {
        text += " never";
    } else if (need.gold != When::always) {
        text += " " + when_word("gold", need.gold);
    }
}

}  // namespace

// A given order replaces the built-in list as a whole, so one with no needs yields an empty list,
// not the default. The span then points into orders and must not outlive them or a change to them.
std::span<const ComputerNeed> order_of(const std::vector<ComputerOrder>& orders, ComputerList list) {
    const auto found =
        std::find_if(orders.begin(), orders.end(), [list](const ComputerOrder& o) { return o.list == list; });
    return found == orders.end() ? default_order(list) : std::span<const ComputerNeed>(found->needs);
}

std::uint8_t first_crop(const std::vector<ComputerOrder>& orders, std::uint32_t index) {
    const std::span<const ComputerNeed> needs = order_of(orders, ComputerList::first_crops);
    std::vector<std::uint8_t> crops;
    for (const ComputerNeed& need : needs) {
        if (need.kind == NeedKind::crop) crops.push_back(need.id);
    }
    // Returning 0 for no crop also keeps the modulo below from dividing by zero.
    if (crops.empty()) return 0;
    return crops[index % crops.size()];
}

bool valid(const ComputerNeed& need) {
    if (!in_range(need) || !number_fits(need)) return false;
    if (need.condition != When::never && need.kind != NeedKind::public_ && need.kind != NeedKind::luxury)
        return false;
    return id_fits(need);
}

bool valid(const std::vector<ComputerOrder>& orders) {
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const ComputerOrder& order = orders[i];
        if (static_cast<std::size_t>(order.list) >= kComputerLists || order.needs.size() > kMostNeeds)
            return false;
        // Lists must rise strictly, which rules out duplicates too: 2, 5, 5 fails at the third
        // entry. So order_of() can stop at its first match.
        if (i > 0 && orders[i - 1].list >= order.list) return false;
        // The lambda picks the overload for one need; the bare name valid would be ambiguous here.
        if (!std::all_of(order.needs.begin(), order.needs.end(),
                         [](const ComputerNeed& n) { return valid(n); }))
            return false;
    }
    return true;
}

bool valid(const std::vector<ComputerProducer>& producers) {
    for (std::size_t i = 0; i < producers.size(); ++i) {
        if (!valid_producer(producers[i])) return false;
        if (i > 0 && producers[i - 1].slot >= producers[i].slot) return false;
    }
    return true;
}

// Built-in slots come first, and further ones are asked only for public buildings whose number no
// built-in slot has. A slot of another kind gives an empty view. The view can point into further,
// so keep those slots alive while using it.
std::string_view name_of(ComputerSlot::Kind kind, std::uint8_t number,
                         std::span<const ComputerSlot> further) {
    const ComputerSlot* slot = computer_slot(original_computer_slots(), number);
    if (slot == nullptr && kind == ComputerSlot::Kind::public_building) slot = computer_slot(further, number);
    return slot != nullptr && slot->kind == kind ? std::string_view(slot->name) : std::string_view{};
}

std::string when_word(std::string_view word, When when) {
    const auto index = static_cast<std::size_t>(when);
    // The bound keeps a value with no suffix from reading past kGoldSuffix.
    if (when == When::never || index >= kGoldSuffix.size()) return {};
    std::string text(word);
    text += kGoldSuffix[index];
    return text;
}

std::string order_text(std::span<const ComputerNeed> needs, const assets::Goods& goods,
                       std::span<const ComputerSlot> slots) {
    std::string text;
    for (const ComputerNeed& need : needs) {
        if (!text.empty()) text += ", ";
        append_need(text, need, goods, slots);
    }
    return text;
}

// The pointer goes into the vector and is lost when that changes; null means the slot has no
// change.
const ComputerProducer* producer_change(const std::vector<ComputerProducer>& producers, std::uint8_t slot) {
    const auto found = std::find_if(producers.begin(), producers.end(),
                                    [slot](const ComputerProducer& p) { return p.slot == slot; });
    return found == producers.end() ? nullptr : &*found;
}

// Only fields that are set are written, so an unset field stays distinct from one set to 0 or
// kNoSlot.
std::string producer_text(const ComputerProducer& change) {
    std::string text = "[producer.";
    text += name_of(ComputerSlot::Kind::producer, change.slot, {});
    text += "]";
    if (change.building) text += " building = halvoria:" + std::to_string(*change.building);
    if (change.attempts) text += " attempts = " + std::to_string(*change.attempts);
    if (change.fertile) {
        text += " fertile = \"";
        text += word_of(kFertileNames, *change.fertile);
        text += "\"";
    }
    if (change.after) {
        text += " after = \"";
        text += name_of(ComputerSlot::Kind::producer, *change.after, {});
        text += "\"";
    }
    if (change.wait) {
        text += " wait = ";
        text += word_of(kWaitNames, *change.wait);
    }
    if (!change.counts.empty()) {
        text += " counts =";
        for (const std::uint32_t building : change.counts) text += " halvoria:" + std::to_string(building);
    }
    return text;
}

}  // namespace tavro::sim
