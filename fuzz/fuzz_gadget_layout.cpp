#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assets/gadget_layout.h"

namespace ta = tavro::assets;

// The input is a folder in memory: the main layout, then for each further
// file a NUL byte, its name up to a line feed and its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t end = input.find('\0');
    const std::string_view main = input.substr(0, end);
    // The texts stay in the input: only a fetch copies one, as it must.
    std::map<std::string_view, std::string_view> files;
    while (end != std::string_view::npos) {
        const std::size_t start = end + 1;
        end = input.find('\0', start);
        const std::string_view part = input.substr(start, end == std::string_view::npos ? end : end - start);
        const std::size_t newline = part.find('\n');
        if (newline == std::string_view::npos) continue;
        files.emplace(part.substr(0, newline), part.substr(newline + 1));
    }
    std::map<std::string, int, std::less<>> asked;
    const ta::IncludeFetch fetch = [&](std::string_view name) -> std::optional<std::string> {
        if (++asked[std::string(name)] > 1) std::abort();
        const auto found = files.find(name);
        if (found == files.end()) return std::nullopt;
        return std::string(found->second);
    };

    const ta::GadgetLayout layout = ta::parse_gad(main, fetch);
    if (layout.warnings.size() > ta::kMaxLayoutWarnings) std::abort();
    if (layout.gadgets.size() > ta::kMaxGadgets) std::abort();
    if (asked.size() > ta::kMaxIncludeLines) std::abort();
    // Each id is looked up once: a layout of thousands of gadgets would
    // otherwise cost a walk of the list per gadget.
    std::unordered_map<std::int32_t, std::size_t> first;
    for (std::size_t i = 0; i < layout.gadgets.size(); ++i) {
        const ta::Gadget& g = layout.gadgets[i];
        if (g.kind >= ta::kGadgetKindNames.size()) std::abort();
        if (g.kind == 0) continue;
        auto found = first.find(g.id);
        if (found == first.end()) {
            const auto index = layout.index_of(g.id);
            if (!index || layout.find(g.id) != &layout.gadgets[*index]) std::abort();
            found = first.emplace(g.id, *index).first;
        }
        if (found->second > i) std::abort();
    }
    for (const auto& [name, value] : layout.constants) {
        if (layout.constant(name) != value) std::abort();
    }
    return 0;
}
