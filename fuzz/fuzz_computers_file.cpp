/*
 * Feeds arbitrary text to the reader of a package's computers file and aborts when a result breaks
 * a rule. Each input starts from empty orders, producers and warnings, and shares only the
 * constant goods, buildings and slots in Packages. What the reader accepts is then written out as
 * text and read again, so reader and writer are checked against each other.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content_package.h"
#include "assets/goods.h"
#include "fuzz/package_folder.h"
#include "halvkit/core/data_file.h"
#include "sim/ai/town/computer_orders.h"
#include "sim/ai/town/computer_slots.h"
#include "sim/ai/town/package_files.h"

namespace ts = tavro::sim;
namespace ta = tavro::assets;

namespace computers_file_fuzz {

struct Packages {
    ta::Goods goods;
    std::vector<ta::OwnBuilding> own = {{"pack:loom", 21000}};
    std::vector<ts::ComputerSlot> slots = ts::original_computer_slots();

    Packages() {
        ta::OwnGood silk;
        silk.ware = 60;
        silk.id = "pack:silk";
        goods.own_goods.push_back(silk);
        // Carries the same number, 21000, as pack:loom in own, and lands after the original slots,
        // which the member initializer has already filled in.
        slots.push_back(ts::own_public_slot(0, "temple", 21000, std::uint64_t{1} << 13));
    }
};

}  // namespace computers_file_fuzz

// Any text: the lists and changes stay usable, every warning names the file,
// and each changed list written out reads back as the same needs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const computers_file_fuzz::Packages packages;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ts::ComputerOrder> orders;
    std::vector<ts::ComputerProducer> producers;
    std::vector<std::string> warnings;
    ts::apply_computers_file(orders, "pack", text, warnings, packages.goods, &producers, packages.own,
                             packages.slots);
    if (!tavro_fuzz::labelled(warnings, "pack/computers.toml")) std::abort();
    // Must come before the loop, which uses order.list unchecked as an index into
    // kComputerListNames.
    if (!ts::valid(orders) || !ts::valid(producers)) std::abort();
    for (const ts::ComputerOrder& order : orders) {
        const std::string name(ts::kComputerListNames[static_cast<std::size_t>(order.list)]);
        const std::string written = ts::order_text(order.needs, packages.goods, packages.slots);
        std::vector<ts::ComputerOrder> again;
        std::vector<std::string> none;
        // Builds a file of one table with a single order key, read into an empty list so that
        // nothing from the first reading can hide a loss.
        ts::apply_computers_file(again, "pack",
                                 "[" + name + "]\norder = " + halvkit::core::data_string(written) + "\n",
                                 none, packages.goods, nullptr, packages.own, packages.slots);
        // Even a warning fails here, since this text comes from the writer and not from the input.
        if (!none.empty() || again.size() != 1 || again[0] != order) std::abort();
    }
    return 0;
}
