/*
 * Applies arbitrary slot file text to two starting plans, an empty one and one that a package has
 * already changed, and checks the resulting plan and warnings. The building table and the changed
 * plan are built once and shared; each check works on its own copy of the plan, so one input can't
 * affect the next.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/building_table.h"
#include "assets/content_package.h"
#include "assets/goods.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/package_files.h"

namespace ts = tavro::sim;
namespace ta = tavro::assets;

namespace slots_file_fuzz {

constexpr std::string_view kPath = "pack/slots.toml";

// Two package buildings with a service each, and a third without one.
struct Packages {
    ta::BuildingTable table;
    std::vector<ta::OwnBuilding> own;
    std::vector<ts::ComputerSlot> with_own_slots;

    Packages() {
        for (const std::uint64_t service :
             {std::uint64_t{1} << 13, std::uint64_t{1} << 14, std::uint64_t{0}}) {
            ta::BuildingType type;
            type.size_x = 1;
            type.size_y = 1;
            type.service_mask = service;
            const auto id = table.add(type);
            if (!id.ok()) std::abort();
            // The size is read before the push, so the ids run from pack:hall0 to pack:hall2, and
            // the text below can name the first.
            own.push_back({"pack:hall" + std::to_string(own.size()), id.value()});
        }
        std::vector<std::string> warnings;
        ts::apply_slots_file(
            with_own_slots, "base",
            "[temple]\nkind = \"public\"\nbuilding = \"pack:hall0\"\n[woodcutter]\nraw_stock = 9\n", warnings,
            ta::Goods(), own, &table);
        // A warning or an empty plan would mean this text was not taken, and the second starting
        // plan would add nothing to the first.
        if (!warnings.empty() || with_own_slots.empty()) std::abort();
    }
};

bool located(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        // The length test keeps the index on the next line in range: "pack/slots.toml: x" passes,
        // the bare path does not.
        if (warning.size() <= kPath.size() || warning.compare(0, kPath.size(), kPath) != 0) return false;
        if (warning[kPath.size()] != ':' && warning[kPath.size()] != ' ') return false;
    }
    return true;
}

void check(std::vector<ts::ComputerSlot> slots, std::string_view text, const Packages& packages) {
    std::vector<std::string> warnings;
    ts::apply_slots_file(slots, "pack", text, warnings, ta::Goods(), packages.own, &packages.table);
    if (!located(warnings)) std::abort();
    // An empty list stands for the built-in plan, so that is what gets validated in its place.
    if (!ts::valid(slots.empty() ? ts::original_computer_slots() : slots)) std::abort();
    // A plan equal to the built-in one has to come back as the empty list, which keeps one form
    // for it.
    if (!slots.empty() && slots == ts::original_computer_slots()) std::abort();
}

}  // namespace slots_file_fuzz

// Any text, on the built-in plan and on one that holds a package's slot:
// the plan stays usable and every warning names the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const slots_file_fuzz::Packages packages;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    slots_file_fuzz::check({}, text, packages);
    slots_file_fuzz::check(packages.with_own_slots, text, packages);
    return 0;
}
