#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor_rules.h"

namespace halvkit::core {
struct DataLine;
}
namespace tavro::sim {
struct ScenarioText;
}

namespace tavro::app {

// One mission of the edited map as the goals page shows it: its text as
// stored, a row per goal field in field order, and for each player of the
// slot list whether it holds this mission.
struct EditorMission {
    std::string text;
    std::vector<EditorRule> goals;
    std::vector<bool> holders;

    friend bool operator==(const EditorMission&, const EditorMission&) = default;
};

// The rows of the description page, in the order the model holds them.
enum class EditorScenarioRow : std::uint8_t {
    name_de = 0,
    name_en = 1,
    briefing_de = 2,
    briefing_en = 3,
    stars = 4,
    author = 5,
    version = 6,
    limits = 7,
};
inline constexpr std::size_t kEditorScenarioRows = static_cast<std::size_t>(EditorScenarioRow::limits) + 1;

// Sets the text of the first entry of the language, or appends one; an
// empty text takes the language away, the other entries keeping their order.
void set_text(std::vector<sim::ScenarioText>& texts, std::string_view language, std::string text);

// The lines of a package scenario's table for one list of texts under the
// key prefix ("name", "briefing"): a "prefix.language" line for each entry
// with a text and a language code of a-z and '-' (1 to 16 characters), and
// the keys of German and English that have none, to be taken out. A missing
// list (null) gives no lines and both keys. Both lists are appended to.
void scenario_lines(std::string_view prefix, const std::vector<sim::ScenarioText>* texts,
                    std::vector<halvkit::core::DataLine>& lines, std::vector<std::string>& removed);

}  // namespace tavro::app
