/*
 * Lays a package's changes to the computer players' town plan over a copy of the sample scenario's
 * balance and reports what came of it. The slots file is applied first, then the computers file,
 * and both collect their complaints in one list of warnings. The changed lists in the copy are
 * then turned back into text for the printout, and a final check of the whole balance helps to
 * decide the result.
 */
#include "tools/stage/town_plan_sample.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "halvkit/core/data_file.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/package_files.h"
#include "sim/balance.h"
#include "tools/halvwrite/sample_packages.h"

namespace {

namespace ts = tavro::sim;

constexpr const char* kPackage = "harbour";

// The names of the slots that differ from the built-in table; an empty list
// is the built-in table itself.
std::string changed_slots(const std::vector<ts::ComputerSlot>& slots) {
    // Slots are compared with the built-in table place by place, so one beyond that table's end
    // counts as changed.
    const std::vector<ts::ComputerSlot>& built_in = ts::original_computer_slots();
    std::string names;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i < built_in.size() && slots[i] == built_in[i]) continue;
        if (!names.empty()) names += ", ";
        names += slots[i].name;
    }
    return names;
}

}  // namespace

bool show_package_town_plan(const ts::World& sample, const tavro::assets::BuildingTable& buildings) {
    // A copy, so that the caller's world keeps its own balance.
    ts::Balance rules = sample.balance;
    std::vector<std::string> warnings;
    ts::apply_slots_file(rules.computer_slots, kPackage, halvwrite::kHarbourSlots, warnings, sample.goods,
                         sample.own_buildings, &buildings);
    // This must follow the slots file: it is handed computer_slots as that file has just left
    // them.
    ts::apply_computers_file(rules.computer_orders, kPackage, halvwrite::kHarbourComputers, warnings,
                             sample.goods, &rules.computer_producers, sample.own_buildings,
                             rules.computer_slots);
    std::printf("The computer players' town plan with %s's slots.toml and computers.toml:\n", kPackage);
    for (const std::string& warning : warnings) std::printf("  warning: %s\n", warning.c_str());
    if (warnings.empty()) std::printf("  no warning\n");
    const std::string slots = changed_slots(rules.computer_slots);
    std::printf("  slots changed: %s\n", slots.empty() ? "none" : slots.c_str());
    for (const ts::ComputerOrder& order : rules.computer_orders) {
        // The needs are written out with the changed slots, the same list the computers file was
        // applied with.
        const std::string text = ts::order_text(order.needs, sample.goods, rules.computer_slots);
        std::printf("  [%s] order = %s\n",
                    std::string(ts::kComputerListNames[static_cast<std::size_t>(order.list)]).c_str(),
                    halvkit::core::data_string(text).c_str());
    }
    for (const ts::ComputerProducer& change : rules.computer_producers) {
        std::printf("  %s\n", ts::producer_text(change).c_str());
    }
    const bool changed =
        !rules.computer_slots.empty() || !rules.computer_orders.empty() || !rules.computer_producers.empty();
    const bool usable = ts::valid(rules);
    if (!usable) std::printf("  the changed rules do not pass their check\n");
    return warnings.empty() && changed && usable;
}
