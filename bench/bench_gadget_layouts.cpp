// Reading gadget layouts when the interface is built: every layout of the
// sample installation with its includes, and a layout whose records reach the
// highest number a layout may hold. There is no reference reader to compare
// with; a panel's layout should read in well under a millisecond.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/gadget_layout.h"
#include "bench/compare.h"
#include "tools/halvwrite/sample_install.h"

namespace ta = tavro::assets;

namespace {

std::string lower(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct Layouts {
    std::vector<std::string> texts;
    std::map<std::string, std::string, std::less<>> includes;
};

const Layouts& samples() {
    static const Layouts layouts = [] {
        Layouts l;
        for (const auto& layout : halvwrite::sample_gadget_layouts()) l.texts.push_back(layout.text);
        // The layouts name their includes inside the folder, in another case.
        for (const auto& [path, text] : halvwrite::sample_gadget_includes()) {
            l.includes.emplace(lower(path.substr(path.find('/') + 1)), text);
        }
        return l;
    }();
    return layouts;
}

// A few gadgets spread up to the last record number a layout keeps.
const std::string& spread() {
    static const std::string text = [] {
        std::string t = "GFXBASE = 100\n";
        for (int record = 0; record < static_cast<int>(ta::kMaxGadgets); record += 512) {
            const int number = record == 3584 ? static_cast<int>(ta::kMaxGadgets) - 1 : record;
            t += "Objekt: GADGET\nNummer: " + std::to_string(number) +
                 "\nId: " + std::to_string(1000 + record) +
                 "\nKind: GAD_GFX\nPos: 10, 20\nSize: 120, 14\nGfxnr: GFXBASE + 3\nSliderflg: 1\nEndObj\n";
        }
        return t;
    }();
    return text;
}

void parse_samples(benchmark::State& state) {
    const Layouts& l = samples();
    const ta::IncludeFetch fetch = [&l](std::string_view name) -> std::optional<std::string> {
        const auto found = l.includes.find(lower(name));
        if (found == l.includes.end()) return std::nullopt;
        return found->second;
    };
    for (auto _ : state) {
        for (const std::string& text : l.texts) benchmark::DoNotOptimize(ta::parse_gad(text, fetch));
    }
}

void parse_spread(benchmark::State& state) {
    const std::string& text = spread();
    if (ta::parse_gad(text, {}).gadgets.size() != ta::kMaxGadgets)
        state.SkipWithError("the records fell short");
    for (auto _ : state) benchmark::DoNotOptimize(ta::parse_gad(text, {}));
}

}  // namespace

BENCHMARK(parse_samples)->Name("gad/parse_samples")->Unit(benchmark::kMicrosecond);
BENCHMARK(parse_spread)->Name("gad/parse_spread")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Made before any timing starts.
    samples();
    spread();
    return tavro_bench::run_and_compare(argc, argv);
}
