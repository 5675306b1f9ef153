/*
 * Writes and reads three lists for the computer players' building: orders with their needs,
 * producer changes and slots. Each writer is matched by a reader that takes the same fields in the
 * same order, so the two have to change together. On bad input a reader marks the Reader failed
 * but still returns what it has gathered, so the caller must look at the Reader before using the
 * list. The layout of a slot depends on the version, so the number from slot_section_version has
 * to reach both the slot writer and, on loading, the slot reader.
 */
#include "sim/save/computer_sections.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace tavro::sim::save {

namespace {

// Bytes of an order without its needs: one for the list and four for the need count.
constexpr std::uint32_t kComputerOrderSize = 5;
// Kind, id, condition and gold take one byte apiece and the number four. read_order divides by
// this, so a change to the layout of a need must change it too.
constexpr std::uint32_t kComputerNeedSize = 8;
constexpr std::uint32_t kComputerProducerSize = 14;
constexpr std::uint32_t kComputerSlotSize = 28;
// The five Present bits together, 1 + 2 + 4 + 8 + 16; a further bit must raise this, or
// read_producer refuses it.
constexpr std::uint8_t kMostProducerPresent = 31;
constexpr std::uint8_t kMostProducerWait = 3;

// These values are stored, so renumbering a bit would misread data already written.
enum Present : std::uint8_t {
    kBuilding = 1,
    kAttempts = 2,
    kFertile = 4,
    kAfter = 8,
    kWait = 16,
};

void read_computer_need(Reader& in, ComputerNeed& need) {
    need.kind = static_cast<ComputerNeed::Kind>(in.u8());
    need.id = in.u8();
    need.number = in.u32();
    need.condition = static_cast<ComputerNeed::When>(in.u8());
    need.gold = static_cast<ComputerNeed::When>(in.u8());
}

void read_order(Reader& in, ComputerOrder& order) {
    order.list = static_cast<ComputerList>(in.u8());
    const std::uint32_t count = in.u32();
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 20 bytes
    // left, 20 / 8 gives 2, so a count of 3 fails before any need is added.
    if (!in.ok() || in.remaining() / kComputerNeedSize < count) {
        in.fail();
        return;
    }
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) read_computer_need(in, order.needs.emplace_back());
}

// Tests whether a field is set, not its value: attempts set to 0 still get their bit, which tells
// them apart from unset attempts, also written as 0. Building and wait alone give 1 + 16 = 17.
std::uint8_t present_of(const ComputerProducer& p) {
    return static_cast<std::uint8_t>((p.building ? kBuilding : 0) | (p.attempts ? kAttempts : 0) |
                                     (p.fertile ? kFertile : 0) | (p.after ? kAfter : 0) |
                                     (p.wait ? kWait : 0));
}

void read_producer(Reader& in, ComputerProducer& producer) {
    producer.slot = in.u8();
    const std::uint8_t present = in.u8();
    // The values are read whether or not their bits are set, because the writer puts a 0 in place
    // of an unset field; skipping one would shift what follows.
    const std::uint32_t building = in.u32();
    const std::uint8_t attempts = in.u8();
    const std::uint8_t fertile = in.u8();
    const std::uint8_t after = in.u8();
    const std::uint8_t wait = in.u8();
    in.u32s(producer.counts);
    if (present > kMostProducerPresent || wait > kMostProducerWait) {
        in.fail();
        return;
    }
    if ((present & kBuilding) != 0) producer.building = building;
    if ((present & kAttempts) != 0) producer.attempts = attempts;
    if ((present & kFertile) != 0) producer.fertile = fertile;
    if ((present & kAfter) != 0) producer.after = after;
    if ((present & kWait) != 0) producer.wait = wait;
}

// Decides in write_slot whether name, building and services follow. base_of makes the same lookup
// on reading, so a number that joins or leaves the built-in list changes how stored slots are
// read.
bool built_in(std::uint8_t number) {
    return computer_slot(original_computer_slots(), number) != nullptr;
}

void write_slot(Writer& out, const ComputerSlot& slot, std::uint16_t version) {
    out.u8(slot.number);
    out.boolean(slot.removed);
    out.u8(slot.instead);
    out.u8(slot.instead_crop);
    out.u8(slot.instead_unlocked);
    out.u8(slot.single_below_stock);
    out.u8(slot.single_below_users);
    out.u8(slot.raw_stock);
    out.u8(slot.process_from);
    out.u8(slot.process_per);
    out.boolean(slot.process_round_up);
    out.u8(slot.process_rank);
    out.u8(slot.process_max);
    out.u8(slot.subsidy_ware);
    out.u8(slot.subsidy_tons);
    out.u8(slot.subsidy_above);
    out.u8(slot.subsidy_class);
    out.u16(slot.subsidy_people);
    out.u8(slot.after);
    out.u8s(slot.counts);
    out.u32(slot.min_houses);
    out.boolean(slot.roads_on_fail);
    // A built-in slot takes these last fields from original_computer_slots on reading, so they are
    // not stored.
    if (built_in(slot.number)) return;
    out.string(slot.name);
    out.u32(slot.building);
    if (version >= 3) {
        out.u64(slot.services);
    } else {
        // Keeps only the low 16 bits: 65536 would become 0, which is why slot_section_version asks
        // for 3 above 65535.
        out.u16(static_cast<std::uint16_t>(slot.services));
    }
}

// The stored fields, in their order, into the slot as it is read.
void read_stored(Reader& in, ComputerSlot& stored) {
    stored.number = in.u8();
    stored.removed = in.boolean();
    stored.instead = in.u8();
    stored.instead_crop = in.u8();
    stored.instead_unlocked = in.u8();
    stored.single_below_stock = in.u8();
    stored.single_below_users = in.u8();
    stored.raw_stock = in.u8();
    stored.process_from = in.u8();
    stored.process_per = in.u8();
    stored.process_round_up = in.boolean();
    stored.process_rank = in.u8();
    stored.process_max = in.u8();
    stored.subsidy_ware = in.u8();
    stored.subsidy_tons = in.u8();
    stored.subsidy_above = in.u8();
    stored.subsidy_class = in.u8();
    stored.subsidy_people = in.u16();
    stored.after = in.u8();
    in.u8s(stored.counts);
    stored.min_houses = in.u32();
    stored.roads_on_fail = in.boolean();
}

// The built-in slot of the stored number, or a package's public building
// rebuilt from what follows; none, the reader failed, for anything else.
std::optional<ComputerSlot> base_of(Reader& in, std::uint8_t number, std::uint16_t version) {
    if (const ComputerSlot* original = computer_slot(original_computer_slots(), number)) return *original;
    if (version < 2 || number < kFirstOwnPublicSlot || number > kLastOwnPublicSlot) {
        in.fail();
        return std::nullopt;
    }
    // Read into locals first, since C++ leaves the evaluation order of call arguments open and the
    // bytes must be taken as name, building, services.
    std::string name = in.string();
    const std::uint32_t building = in.u32();
    const std::uint64_t services = version >= 3 ? in.u64() : in.u16();
    // The index counts down from the last number: 254 gives 0 and 205 gives 49.
    return own_public_slot(kLastOwnPublicSlot - number, std::move(name), building, services);
}

// What a package may change, from the stored slot over its base.
void take_changes(ComputerSlot& slot, ComputerSlot&& stored) {
    // Number, name, building and services stay as the base has them. A new changeable field needs
    // a line here as well as in write_slot and read_stored.
    slot.after = stored.after;
    slot.instead = stored.instead;
    slot.instead_crop = stored.instead_crop;
    slot.instead_unlocked = stored.instead_unlocked;
    slot.single_below_stock = stored.single_below_stock;
    slot.single_below_users = stored.single_below_users;
    slot.raw_stock = stored.raw_stock;
    slot.process_from = stored.process_from;
    slot.process_per = stored.process_per;
    slot.process_round_up = stored.process_round_up;
    slot.process_rank = stored.process_rank;
    slot.process_max = stored.process_max;
    slot.subsidy_ware = stored.subsidy_ware;
    slot.subsidy_tons = stored.subsidy_tons;
    slot.subsidy_above = stored.subsidy_above;
    slot.subsidy_class = stored.subsidy_class;
    slot.subsidy_people = stored.subsidy_people;
    slot.counts = std::move(stored.counts);
    slot.min_houses = stored.min_houses;
    slot.roads_on_fail = stored.roads_on_fail;
}

void read_slot(Reader& in, ComputerSlot& slot, std::uint16_t version) {
    ComputerSlot stored;
    read_stored(in, stored);
    if (!in.ok()) return;
    // Comes before the removed test because a package slot's name, building and services follow
    // even when it is removed; left unread, they would be taken for the start of the next slot.
    std::optional<ComputerSlot> base = base_of(in, stored.number, version);
    if (!base) return;
    if (stored.removed) {
        // Only name and number are carried over; the stored changes are dropped.
        slot = removed_slot(std::move(base->name), base->number);
        return;
    }
    slot = std::move(*base);
    take_changes(slot, std::move(stored));
}

}  // namespace

void write_computer_orders(Writer& out, const std::vector<ComputerOrder>& orders) {
    out.list(orders, kComputerOrderSize, [&](const ComputerOrder& order) {
        out.u8(static_cast<std::uint8_t>(order.list));
        out.list(order.needs, kComputerNeedSize, [&](const ComputerNeed& need) {
            out.u8(static_cast<std::uint8_t>(need.kind));
            out.u8(need.id);
            out.u32(need.number);
            out.u8(static_cast<std::uint8_t>(need.condition));
            out.u8(static_cast<std::uint8_t>(need.gold));
        });
    });
}

std::vector<ComputerOrder> read_computer_orders(Reader& in) {
    std::vector<ComputerOrder> orders;
    in.list(orders, kComputerOrderSize, [&](ComputerOrder& order) { read_order(in, order); });
    if (in.ok() && !valid(orders)) in.fail();
    return orders;
}

void write_computer_producers(Writer& out, const std::vector<ComputerProducer>& producers) {
    out.list(producers, kComputerProducerSize, [&](const ComputerProducer& p) {
        out.u8(p.slot);
        out.u8(present_of(p));
        out.u32(p.building.value_or(0));
        out.u8(p.attempts.value_or(0));
        out.u8(p.fertile.value_or(0));
        out.u8(p.after.value_or(0));
        out.u8(p.wait.value_or(0));
        out.u32s(p.counts);
    });
}

std::vector<ComputerProducer> read_computer_producers(Reader& in) {
    std::vector<ComputerProducer> producers;
    in.list(producers, kComputerProducerSize, [&](ComputerProducer& p) { read_producer(in, p); });
    if (in.ok() && !valid(producers)) in.fail();
    return producers;
}

std::uint16_t slot_section_version(const std::vector<ComputerSlot>& slots) {
    // Built-in slots are left out whatever their services, as write_slot does not store those.
    const bool wide = std::any_of(slots.begin(), slots.end(), [](const ComputerSlot& s) {
        return s.services > std::numeric_limits<std::uint16_t>::max() && !built_in(s.number);
    });
    if (wide) return 3;
    // Version 1 has no room for package slots: base_of refuses any number that is not built in.
    return slots.size() > original_computer_slots().size() ? 2 : 1;
}

void write_computer_slots(Writer& out, const std::vector<ComputerSlot>& slots, std::uint16_t version) {
    out.list(slots, kComputerSlotSize, [&](const ComputerSlot& slot) { write_slot(out, slot, version); });
}

std::vector<ComputerSlot> read_computer_slots(Reader& in, std::uint16_t version) {
    std::vector<ComputerSlot> slots;
    in.list(slots, kComputerSlotSize, [&](ComputerSlot& slot) { read_slot(in, slot, version); });
    // Checks the rebuilt slots together, after base_of has judged each number only by itself.
    if (in.ok() && !valid(slots)) in.fail();
    return slots;
}

}  // namespace tavro::sim::save
