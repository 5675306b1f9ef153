/*
 * Walks outward from the package goods residents consume to the workshops' package inputs, giving
 * each good that has a usable building the next free slot. Inputs are linked to slots only once
 * the list is complete, and links that close a circle are then cut. The building counts come from
 * a separate calculation, which takes that finished list with a town's demand and passes each
 * workshop's use on to the maker of its input until the counts settle.
 */
#include "sim/ai/town/package_needs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "assets/building_table.h"
#include "assets/goods.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/logistics/logistics_common.h"

namespace tavro::sim::ai {
namespace {

namespace production = logistics_common::production_kind;

constexpr std::uint8_t kLastOriginalWare = 58;
constexpr std::uint8_t kGrass = 52;
constexpr std::uint8_t kFirstCrop = 45;
constexpr std::uint8_t kLastCrop = 51;
constexpr std::uint8_t kTradeGroup = 1;
constexpr std::uint8_t kWorkshopTask = 19;
constexpr std::uint8_t kPastureTask = 26;
constexpr std::uint8_t kPlantationTask = 28;
constexpr std::uint8_t kNoInput = 255;
constexpr std::uint32_t kMostWanted = 8;

struct Queue {
    std::deque<std::uint8_t> wares;
    std::array<bool, 256> queued{};

    // The flag stays set after the ware is taken from the deque, so a ware is handled once and
    // goods that need each other cannot keep the search running.
    void add(std::uint8_t ware) {
        if (queued[ware]) return;
        queued[ware] = true;
        wares.push_back(ware);
    }
};

void queue_consumed_goods(const assets::BuildingTable& buildings, Queue& queue) {
    for (const assets::ResidentClass& resident_class : buildings.classes) {
        for (const assets::ResidentClass::Need& need : resident_class.needs) {
            if (need.ware > kLastOriginalWare && need.amount != 0) queue.add(need.ware);
        }
    }
}

// How a qualifying type is built: its task, fields and crop.
struct Making {
    std::uint8_t task = 0;
    std::uint8_t fields = 0;
    std::uint8_t fertile = 0;
};

std::optional<Making> making_of(const assets::BuildingType& type) {
    const bool two_by_two = type.size_x == 2 && type.size_y == 2;
    const std::int32_t kind = type.production_kind;
    // A type with no input at all counts as a workshop whatever its size, so this test comes
    // before the field rules, which would turn it down.
    if (type.raw == 0 && type.raw_amount == 0 && type.work_amount == 0) {
        if (kind == production::kWorkshop || kind == production::kPlantation || kind == production::kPasture)
            return Making{kWorkshopTask, 0, 0};
    }
    if (kind == production::kPasture && two_by_two && type.raw == kGrass)
        return Making{kPastureTask, kGrass, 0};
    if (kind == production::kPlantation && two_by_two && type.raw >= kFirstCrop && type.raw <= kLastCrop)
        return Making{kPlantationTask, type.raw, type.raw};
    // The comparison with the last original ware comes before the group lookup, so package goods
    // never index the group table.
    if (kind == production::kWorkshop &&
        (type.raw == 0 || type.raw > kLastOriginalWare || assets::kWareGroups[type.raw] == kTradeGroup))
        return Making{kWorkshopTask, 0, 0};
    return std::nullopt;
}

// The first type in table order that makes the ware and qualifies.
std::optional<std::pair<const assets::BuildingType*, Making>> find_maker(
    const assets::BuildingTable& buildings, std::uint8_t ware) {
    for (const assets::BuildingType& type : buildings.types) {
        // Skipping a zero interval here also protects per_minute, which divides by it.
        if (type.id == 0 || type.ware != ware || type.interval == 0 || type.produce_amount == 0) continue;
        if (const auto making = making_of(type)) return std::make_pair(&type, *making);
    }
    return std::nullopt;
}

// Per minute, from an amount per interval; formed in 64 bits so that a
// package's large values cannot wrap.
std::uint32_t per_minute(std::uint32_t amount, std::int32_t interval) {
    // The division rounds down: 32 per interval of 45 gives 1920 / 45 = 42, and 1 per 120 gives 0.
    const std::uint64_t value = std::uint64_t{amount} * 60 / static_cast<std::uint64_t>(interval);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

struct Input {
    std::size_t entry;
    std::uint8_t ware;
};

void link_inputs(std::vector<PackageNeed>& needs, const std::vector<Input>& inputs,
                 const std::array<std::uint8_t, 256>& maker) {
    // A package input nobody makes has no maker entry and stays at 255, the same as no input.
    for (const Input& input : inputs) {
        needs[input.entry].input_slot =
            input.ware > kLastOriginalWare ? maker[input.ware] : original_need_slot(input.ware);
    }
}

bool names_entry(std::uint8_t slot, std::size_t count) {
    return slot >= kFirstPackageNeedSlot && slot < kFirstPackageNeedSlot + count;
}

void break_input_cycles(std::vector<PackageNeed>& needs) {
    // Follows the inputs from each entry and cuts its link if the walk returns to it. With 55
    // using 56 and 56 using 55, entry 55 loses its input and 56 keeps its own. The step limit ends
    // walks that run into a circle the entry is not part of.
    for (PackageNeed& need : needs) {
        std::uint8_t at = need.input_slot;
        for (std::size_t step = 0; step < needs.size() && names_entry(at, needs.size()); ++step) {
            if (at == need.slot) {
                need.input_slot = kNoInput;
                break;
            }
            at = needs[at - kFirstPackageNeedSlot].input_slot;
        }
    }
}

}  // namespace

std::uint8_t original_need_slot(std::uint8_t ware) {
    // These three wares have fixed slots, answered before the table is searched.
    if (ware == 2) return 22;
    if (ware == 3) return 48;
    if (ware == 4) return 28;
    for (const ComputerSlot& slot : original_computer_slots()) {
        if (slot.kind == ComputerSlot::Kind::producer && slot.ware == ware && slot.building == 0)
            return slot.number;
    }
    return kNoInput;
}

std::vector<PackageNeed> package_needs(const assets::BuildingTable& buildings) {
    Queue queue;
    queue_consumed_goods(buildings, queue);
    std::vector<PackageNeed> needs;
    std::vector<Input> inputs;
    std::array<std::uint8_t, 256> maker;
    maker.fill(kNoInput);
    while (!queue.wares.empty() && needs.size() < kMostPackageNeeds) {
        const std::uint8_t ware = queue.wares.front();
        queue.wares.pop_front();
        const auto found = find_maker(buildings, ware);
        // A ware without a maker takes no slot, so slot numbers stay gapless and slot minus 55 is
        // the index.
        if (!found) continue;
        const auto& [type, making] = *found;
        PackageNeed need;
        need.slot = static_cast<std::uint8_t>(kFirstPackageNeedSlot + needs.size());
        need.building = type->id;
        need.ware = ware;
        need.task = making.task;
        need.fields = making.fields;
        need.fertile = making.fertile;
        need.input_slot = kNoInput;
        // Raised to at least 1 because package_wanted divides by it; the input rate may stay 0.
        need.rate = std::max<std::uint32_t>(1, per_minute(type->produce_amount, type->interval));
        need.input_rate = per_minute(type->raw_amount, type->interval);
        maker[ware] = need.slot;
        // Only workshops get an input link, since a plantation's or pasture's raw ware is what
        // grows on its fields. The index is taken before the push below, so it names this entry.
        if (type->production_kind == production::kWorkshop && type->raw != 0) {
            inputs.push_back({needs.size(), type->raw});
            if (type->raw > kLastOriginalWare) queue.add(type->raw);
        }
        needs.push_back(need);
    }
    link_inputs(needs, inputs, maker);
    break_input_cycles(needs);
    return needs;
}

std::vector<std::uint32_t> package_wanted(const std::vector<PackageNeed>& needs,
                                          const std::vector<std::uint32_t>& demand) {
    std::vector<std::uint32_t> wanted(needs.size(), 0);
    // Counts start at 0 and only grow, so without circles each pass settles at least one more link
    // of the chain; the extra pass finds nothing changed.
    for (std::size_t pass = 0; pass <= needs.size(); ++pass) {
        bool changed = false;
        for (std::size_t j = 0; j < needs.size(); ++j) {
            std::uint64_t sum = j < demand.size() ? demand[j] : 0;
            for (std::size_t k = 0; k < needs.size(); ++k) {
                if (needs[k].input_slot == needs[j].slot)
                    sum += std::uint64_t{wanted[k]} * needs[k].input_rate;
            }
            const std::uint64_t rate = std::max<std::uint32_t>(1, needs[j].rate);
            // Rounds up, then caps: a sum of 100 at rate 42 gives 141 / 42 = 3 buildings. The
            // capped count is what feeds the input's demand.
            const auto value =
                static_cast<std::uint32_t>(std::min<std::uint64_t>((sum + rate - 1) / rate, kMostWanted));
            if (value != wanted[j]) {
                wanted[j] = value;
                changed = true;
            }
        }
        if (!changed) break;
    }
    return wanted;
}

}  // namespace tavro::sim::ai
