/*
 * Picks the slot list a game uses, finds slots in it and decides whether a whole list may be used.
 * Lookups work on the span from slots_in_force, which is either the game's own list or the
 * built-in table. The check in valid goes by position: each slot is held against a base, taken
 * from the built-in table or rebuilt by own_public_slot for package positions, and a removed slot
 * against removed_slot. Changing what those two functions set therefore also changes which
 * existing lists are accepted.
 */
#include "sim/ai/town/computer_slots.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "assets/goods.h"
#include "sim/balance.h"

namespace tavro::sim {

namespace {

using Kind = ComputerSlot::Kind;

constexpr std::size_t kMostOwnName = 64;
// Bits 0 to 12 and bit 15. A package service may use bit 13, bit 14 or one from 16 up.
constexpr std::uint64_t kBuiltInServices = 0x9fff;
constexpr std::uint8_t kOwnPublicTask = 62;
// With at most 50 own buildings, the flags run from bit 13 to bit 62 and still fit 64 bits, and
// the tasks run from 62 to 111.
constexpr unsigned kOwnPlanFlagBit = 13;
constexpr std::uint32_t kOwnMinHouses = 8;
constexpr std::uint8_t kFoodSlot = 32;
constexpr std::uint8_t kAlcoholSlot = 33;

// The slots of a list by number, the first of each number.
using SlotIndex = std::array<const ComputerSlot*, 256>;

// The 256 entries cover each value of a slot number, so lookups need no range check. The pointers
// lead into the given list, which must outlive the index and not change meanwhile.
SlotIndex index_of(const std::vector<ComputerSlot>& slots) {
    SlotIndex index{};
    for (const ComputerSlot& slot : slots) {
        if (index[slot.number] == nullptr) index[slot.number] = &slot;
    }
    return index;
}

// A slot made by removed_slot is of kind special, so a reference to a removed producer fails here.
bool producer_like(const SlotIndex& index, std::uint8_t number) {
    const ComputerSlot* slot = index[number];
    return slot != nullptr && (slot->kind == Kind::producer || slot->kind == Kind::tower);
}

// A reference that is unset, or names a producer or tower of the list other
// than the slot itself.
bool other_producer_or_none(const SlotIndex& index, std::uint8_t reference, std::uint8_t own) {
    return reference == kNoSlot || (reference != own && producer_like(index, reference));
}

// A trade good of Halvoria's or a package good.
bool slot_ware(std::uint8_t ware) {
    return assets::kWareGroups[ware] == 1 || ware >= 59;
}

bool own_name(std::string_view name) {
    if (name.empty() || name.size() > kMostOwnName) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Exactly one bit outside the built-in mask: 0x2000 passes, 0x6000 has two bits and 0x8000 is in
// the mask.
bool own_service(std::uint64_t services) {
    return std::popcount(services) == 1 && (services & kBuiltInServices) == 0;
}

// The rules that hold for every slot at a package position, and those that
// hold for the ones still in use.
bool valid_own_slot(const ComputerSlot& slot, const std::vector<std::string_view>& sorted_names) {
    if (!own_name(slot.name)) return false;
    const auto [first, last] = std::equal_range(sorted_names.begin(), sorted_names.end(), slot.name);
    // The names of the whole list include this one, so a count of 1 means that no other slot,
    // built in or own, shares it.
    if (last - first != 1) return false;
    return slot.removed || (slot.building != 0 && own_service(slot.services));
}

// A new field of ComputerSlot must be listed here or get a rule in changes_valid; otherwise valid
// accepts whatever value it holds in a slot in use.
bool fixed_fields_kept(const ComputerSlot& slot, const ComputerSlot& base) {
    return slot.kind == base.kind && slot.task == base.task && slot.building == base.building &&
           slot.ware == base.ware && slot.raw == base.raw && slot.fields == base.fields &&
           slot.wait == base.wait && slot.attempts == base.attempts && slot.fertile == base.fertile &&
           slot.mountain == base.mountain && slot.mine == base.mine && slot.product == base.product &&
           slot.product_from == base.product_from && slot.product_building == base.product_building &&
           slot.plan_flag == base.plan_flag && slot.services == base.services;
}

bool swap_valid(const ComputerSlot& slot, const SlotIndex& index) {
    // Either all three swap fields are unset, or the slot and crop are both given and only
    // instead_unlocked may stay unset.
    if (slot.instead == kNoSlot && slot.instead_crop == 0 && slot.instead_unlocked == kNoSlot) return true;
    return slot.instead != kNoSlot && slot.instead_crop != 0 && slot.instead != slot.number &&
           producer_like(index, slot.instead) &&
           (slot.instead_unlocked == kNoSlot || producer_like(index, slot.instead_unlocked));
}

bool counts_valid(const ComputerSlot& slot) {
    if (slot.counts.size() > kMostSlotCounts) return false;
    if (slot.counts.empty()) return true;
    return (slot.number == kFoodSlot || slot.number == kAlcoholSlot) &&
           std::all_of(slot.counts.begin(), slot.counts.end(), slot_ware);
}

// A slot in use against its base: the fixed fields as they are, the
// changeable ones within their rules.
bool changes_valid(const ComputerSlot& slot, const ComputerSlot& base, const SlotIndex& index) {
    if (!fixed_fields_kept(slot, base)) return false;
    // A package may drop the built-in predecessor but not choose another. If it removes the mill,
    // slot 4, the bakery must give up its after and its process_from, and then its process_rank
    // must be 0 as well.
    if (slot.after != kNoSlot &&
        (slot.after != base.after || !other_producer_or_none(index, slot.after, slot.number)))
        return false;
    if (!swap_valid(slot, index)) return false;
    if (!other_producer_or_none(index, slot.process_from, slot.number)) return false;
    if (slot.process_rank != 0 && (slot.process_from == kNoSlot || slot.process_per == 0)) return false;
    if (slot.subsidy_tons != 0 && !slot_ware(slot.subsidy_ware)) return false;
    if (!counts_valid(slot)) return false;
    if (slot.subsidy_class >= 16 || slot.min_houses > kMostMinHouses) return false;
    // Only public buildings may change these two: a tavern may go from 8 houses to 20, while a
    // bakery stays at 0.
    return slot.kind == Kind::public_building ||
           (slot.min_houses == base.min_houses && slot.roads_on_fail == base.roads_on_fail);
}

}  // namespace

std::span<const ComputerSlot> slots_in_force(const Balance& balance) {
    if (balance.computer_slots.empty()) return original_computer_slots();
    return balance.computer_slots;
}

// Searches by number instead of indexing, since positions and numbers part after 41.
const ComputerSlot* computer_slot(std::span<const ComputerSlot> slots, std::uint8_t number) {
    const auto found = std::find_if(slots.begin(), slots.end(),
                                    [number](const ComputerSlot& s) { return s.number == number; });
    return found == slots.end() ? nullptr : &*found;
}

const ComputerSlot* find_computer_slot(std::span<const ComputerSlot> slots, std::string_view name) {
    const auto found =
        std::find_if(slots.begin(), slots.end(), [name](const ComputerSlot& s) { return s.name == name; });
    return found == slots.end() ? nullptr : &*found;
}

ComputerSlot own_public_slot(std::size_t index, std::string name, std::uint32_t building,
                             std::uint64_t services) {
    // An index above 49 yields the same number, task and flag as 49: slot 205, task 111, bit 62.
    // Index 0 yields slot 254, task 62, bit 13.
    const auto n = static_cast<std::uint8_t>(std::min(index, kMostOwnPublicSlots - 1));
    ComputerSlot slot;
    slot.name = std::move(name);
    slot.number = static_cast<std::uint8_t>(kLastOwnPublicSlot - n);
    slot.kind = Kind::public_building;
    slot.task = static_cast<std::uint8_t>(kOwnPublicTask + n);
    slot.building = building;
    slot.plan_flag = std::uint64_t{1} << (kOwnPlanFlagBit + n);
    slot.services = services;
    slot.min_houses = kOwnMinHouses;
    slot.roads_on_fail = true;
    return slot;
}

ComputerSlot removed_slot(std::string name, std::uint8_t number) {
    ComputerSlot slot;
    slot.name = std::move(name);
    slot.number = number;
    slot.removed = true;
    return slot;
}

bool valid(const std::vector<ComputerSlot>& slots) {
    if (slots.empty()) return true;
    const std::vector<ComputerSlot>& table = original_computer_slots();
    const std::size_t built_in = table.size();
    // Removed slots keep their place and still count here, so a list has 54 to 104 entries.
    if (slots.size() < built_in || slots.size() > built_in + kMostOwnPublicSlots) return false;

    const SlotIndex index = index_of(slots);
    std::vector<std::string_view> names;
    // The views point into the names of the given list, so sorting them copies no text.
    names.reserve(slots.size());
    for (const ComputerSlot& slot : slots) names.push_back(slot.name);
    std::sort(names.begin(), names.end());

    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ComputerSlot& slot = slots[i];
        ComputerSlot own;
        if (i >= built_in) {
            if (!valid_own_slot(slot, names)) return false;
            // Building and services come from the slot itself and were checked just above; its
            // number, task and plan flag must follow from its position.
            own = own_public_slot(i - built_in, slot.name, slot.building, slot.services);
        }
        const ComputerSlot& base = i < built_in ? table[i] : own;
        if (slot.number != base.number || slot.name != base.name) return false;
        if (slot.removed) {
            // Any value left over in another field refuses the list. An own building that is
            // removed stays as a placeholder, so the second one keeps number 253.
            if (slot != removed_slot(slot.name, slot.number) || base.kind == Kind::special) return false;
        } else if (!changes_valid(slot, base, index)) {
            return false;
        }
    }
    return true;
}

}  // namespace tavro::sim
