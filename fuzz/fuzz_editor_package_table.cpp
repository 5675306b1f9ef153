#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor_packages.h"
#include "halvkit/core/data_file.h"
#include "sim/world/scenario_info.h"

namespace hc = halvkit::core;
namespace ts = tavro::sim;

namespace {

bool same_entries(const hc::DataTable& a, const hc::DataTable& b) {
    if (a.name != b.name || a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (a.entries[i].key != b.entries[i].key || a.entries[i].value != b.entries[i].value) return false;
    }
    return true;
}

// A description with a German title, an English briefing holding quotes,
// a line break and a non-ASCII letter, and a title of a code the table
// leaves out.
const ts::ScenarioInfo& fuzz_description() {
    static const ts::ScenarioInfo info = [] {
        ts::ScenarioInfo i;
        i.names = {{"de",
                    "Die \xC3\x9C"
                    "berfahrt"},
                   {"EN", "never written"}};
        i.briefings = {{"en", "Sail \"north\"\nand trade."}};
        i.difficulty = 4;
        return i;
    }();
    return info;
}

}  // namespace

// The first line is the scenario's name, the rest the scenarios.toml text:
// the editor's rewrite either fails (and the editor writes nothing), or its
// text reads back with the scenario's table holding the keys as built and
// every other table as it was.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view name = input.substr(0, end);
    const std::string_view text = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const ts::ScenarioInfo& info = fuzz_description();
    const auto rewritten = tavro::app::scenario_file_text(text, name, &info);
    if (!rewritten.ok()) return 0;
    const auto before = hc::parse_data_file(text);
    const auto after = hc::parse_data_file(rewritten.value());
    if (!before.ok() || !after.ok()) std::abort();

    const std::vector<hc::DataLine> built = tavro::app::scenario_table(name, &info).lines;
    std::vector<hc::DataTable> others_before;
    std::vector<hc::DataTable> others_after;
    // A key of the table's own that the editor does not write, such as a
    // title of a language code it does not know, stays as it was.
    const hc::DataValue* kept_odd = nullptr;
    for (const hc::DataTable& t : before.value()) {
        if (t.name != name || t.line == 0) {
            others_before.push_back(t);
        } else if (kept_odd == nullptr) {
            kept_odd = t.find("name.EN");
        }
    }
    std::size_t own = 0;
    for (const hc::DataTable& t : after.value()) {
        if (t.name != name || t.line == 0) {
            others_after.push_back(t);
            continue;
        }
        ++own;
        for (const char* removed : {"name.en", "briefing.de"})
            if (t.find(removed) != nullptr) std::abort();
        const hc::DataValue* file = t.find("file");
        const hc::DataValue* stars = t.find("stars");
        const hc::DataValue* german = t.find("name.de");
        const hc::DataValue* english = t.find("briefing.en");
        if (file == nullptr || *file != hc::DataValue("maps/" + std::string(name) + ".tavro")) std::abort();
        if (stars == nullptr || *stars != hc::DataValue(std::int64_t{4})) std::abort();
        if (german == nullptr || *german != hc::DataValue(info.names[0].text)) std::abort();
        if (english == nullptr || *english != hc::DataValue(info.briefings[0].text)) std::abort();
        const hc::DataValue* odd = t.find("name.EN");
        if ((odd == nullptr) != (kept_odd == nullptr) || (odd != nullptr && *odd != *kept_odd)) std::abort();
        if (built.size() != 4) std::abort();
    }
    if (own != 1 || others_before.size() != others_after.size()) std::abort();
    for (std::size_t i = 0; i < others_before.size(); ++i)
        if (!same_entries(others_before[i], others_after[i])) std::abort();
    return 0;
}
