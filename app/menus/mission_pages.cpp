// The mission page (the chosen entry's text, choices and high scores) and the
// colour page (the player's name and banner) of the main menu.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/menus/host_setup.h"
#include "app/menus/main_menu.h"
#include "app/panels/banners.h"
#include "app/startup/file_names.h"
#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/high_scores.h"
#include "assets/scenario_chunks.h"
#include "assets/text_table.h"
#include "halvkit/core/files.h"
#include "halvkit/core/saturate.h"
#include "halvkit/core/text_encoding.h"
#include "render/banner.h"
#include "sim/save/save_info.h"
#include "sim/world/game_identity.h"
#include "sim/world/scenario_checks.h"
#include "ui/catalogue.h"
#include "ui/panel.h"

namespace tavro::app {

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

// MISSION.GAD
constexpr std::int32_t kMissionStart = 32001;
constexpr std::int32_t kMissionBack = 32002;
// Buttons in this range are hidden as a block for tutorials, which show no high scores.
constexpr std::int32_t kScoresFirst = 32004;  // 32004 to 32007 belong to the high scores
constexpr std::int32_t kScoresUp = 32006;
constexpr std::int32_t kScoresDown = 32007;
// Choice button i has id 32011 + i and its label 32021 + i, so the third choice uses 32013 and
// 32023.
constexpr std::int32_t kFirstChoice = 32011;
constexpr std::int32_t kFirstChoiceLabel = 32021;
constexpr std::int32_t kMissionText = 32031;
constexpr std::int32_t kMissionUnused = 32041;
// Each score row uses four gadgets 10 ids apart: name, score, place and level mark. Row 2 is
// therefore 32053, 32063, 32073 and 32083.
constexpr std::int32_t kFirstScoreName = 32051;
constexpr std::int32_t kTextUp = 32091;
constexpr std::int32_t kTextDown = 32092;
constexpr std::int32_t kTextSlider = 32094;
constexpr std::int32_t kChoices = 5;
constexpr std::int32_t kScoreRows = 4;
constexpr std::uint64_t kScorePage = 4;
// With pages of 4 the list can start at place 0, 4 or 8, and the down button stops there even when
// the file holds more scores.
constexpr std::uint64_t kScoresShown = 12;

// FARBWAHL.GAD and the menu's own gadgets on it
constexpr std::int32_t kNameField = 35002;
constexpr std::int32_t kFirstShield = 35011;
constexpr std::int32_t kFirstFlag = 35021;
constexpr std::int32_t kLeftLabel = 35041;
constexpr std::int32_t kRightLabel = 35042;
constexpr std::int32_t kFirstSwatch = 35051;
constexpr std::int32_t kSwatches = 8;
// Swatch i stands for banner 7 + i, so the eight swatches cover banners 7 to 14.
constexpr std::uint16_t kFirstExtraBanner = 7;

constexpr std::uint32_t kTutorial = 0;
constexpr std::uint32_t kEndless = 1;
constexpr std::uint32_t kNoCampaign = 255;
// Upper bound in bytes (1 MiB) asked for when a savegame's head is read for its briefing, so that
// showing the page need not load a large save whole.
constexpr std::uint64_t kBriefingHead = 1048576;

// Lowers the letters A to Z and leaves every other byte alone, so UTF-8 sequences survive and the
// result does not depend on the locale.
std::string lowered_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Compares the extension without regard to ASCII case, so "a.TAVRO" counts as well. An empty path
// has no extension and gives false.
bool own_savegame(const fs::path& file) {
    return lowered_ascii(hc::path_to_utf8(file.extension())) == ".tavro";
}

// The distinct choice numbers of the entry's files, as first met.
std::vector<std::uint8_t> choice_digits(const MenuScenario& entry) {
    std::vector<std::uint8_t> digits;
    for (const auto& file : entry.files) {
        // Files without a choice number get no button on the page.
        if (file.first == MainMenu::kNoChoice) continue;
        if (std::find(digits.begin(), digits.end(), file.first) == digits.end()) digits.push_back(file.first);
    }
    return digits;
}

// Turns the "no choice" marker into 0, so the result can serve as a part index, a level or a
// chapter number.
std::uint8_t choice_or_zero(std::uint8_t choice) {
    return choice == MainMenu::kNoChoice ? 0 : choice;
}

// An empty path, a file that cannot be read and one that does not parse all give nullopt; callers
// then go on without the file's data.
std::optional<assets::ChunkFile> read_chunks(const fs::path& file) {
    if (file.empty()) return std::nullopt;
    auto bytes = hc::read_file(file);
    if (!bytes.ok()) return std::nullopt;
    auto chunks = assets::ChunkFile::from_bytes(std::move(bytes).value());
    if (!chunks.ok()) return std::nullopt;
    return std::move(chunks).value();
}

// The briefing an own savegame carries, in the current language.
std::string savegame_briefing(const fs::path& file) {
    // The real size is handed on next to the bytes, because the bytes may be just the beginning of
    // the file.
    const auto head = hc::read_file_head(file, kBriefingHead);
    if (!head.ok()) return {};
    const auto info = sim::scenario_info_of(head.value().bytes, head.value().size);
    if (!info) return {};
    // The savegame holds its briefings as UTF-8, while the details text is kept in Windows-1252.
    return hc::utf8_to_cp1252(sim::scenario_text(info->briefings, ui::current_language()));
}

// The mission text of a scenario file: that of the human player's mission.
std::string scenario_briefing(const assets::ChunkFile& file, const assets::GameDirectory& directory) {
    const auto missions = assets::load_missions(file);
    if (!missions.ok() || missions.value().empty()) return {};
    const std::vector<assets::MissionRecord>& list = missions.value();
    // Mission 0 stands unless a player of kind 0 names a valid mission. A player whose mission
    // number lies past the list is passed over and the search goes on, so the index used below is
    // in range.
    std::size_t mission = 0;
    if (const auto players = assets::load_players(file); players.ok()) {
        for (const assets::PlayerRecord& player : players.value()) {
            if (player.kind == 0 && player.mission < list.size()) {
                mission = player.mission;
                break;
            }
        }
    }
    return directory.expand(list[mission].text);
}

// A nullopt means the file could not be read or parsed, which lets load_details try a second
// folder.
std::optional<std::vector<assets::HighScore>> read_scores(const fs::path& file) {
    auto bytes = hc::read_file(file);
    if (!bytes.ok()) return std::nullopt;
    const std::vector<std::uint8_t>& data = bytes.value();
    return assets::parse_high_scores(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Builds the tint that refresh_colour lays over a shield or flag while a swatch is lit; the shape
// offset is the one value besides the colour that differs between callers.
ui::ColourTint slot_tint(assets::Rgba colour, std::int32_t shape_offset) {
    ui::ColourTint tint;
    tint.colour = colour;
    tint.variant_step = 1;
    tint.variant_count = 4;
    tint.own_variant = 3;
    tint.reference_variant = 3;
    tint.shape_offset = shape_offset;
    return tint;
}

}  // namespace

// Adds the eight swatches and two name labels to the layout, placed around the name field. A
// layout without that field is left unchanged, and refresh_colour then skips the swatches it
// cannot find.
void MainMenu::add_colour_gadgets(assets::GadgetLayout& layout) {
    const assets::Gadget* found = layout.find(kNameField);
    if (found == nullptr) return;
    // This must be a copy: the push_back calls below can move the gadget list and would leave the
    // found pointer dangling.
    const assets::Gadget name = *found;
    // The layout is outside input: positions are formed wide and held to
    // the gadgets' range.
    const std::int64_t top = std::int64_t{name.position[1]} + (std::int64_t{name.size[1]} - 52) / 2;
    // Four swatches 46 apart and 40 wide span 3 * 46 + 40 = 178, so starting 190 to the left
    // leaves a gap of 12 before the name field, the same as on the right.
    const std::int64_t left = std::int64_t{name.position[0]} - 190;
    const std::int64_t right = std::int64_t{name.position[0]} + std::int64_t{name.size[0]} + 12;
    const std::int32_t block = layout.constant("BLK_START").value_or(1);
    const auto colours = layout.constant("GFXFARB");
    // The swatch graphic lies 25 after the layout's GFXFARB constant; 82 is used when the layout
    // does not define it.
    const std::int32_t swatch_sprite = colours ? hc::clamp_i32(std::int64_t{*colours} + 25) : 82;
    for (std::int32_t i = 0; i < kSwatches; ++i) {
        assets::Gadget swatch;
        swatch.id = kFirstSwatch + i;
        swatch.kind = 2;
        // The base is the index the gadget is about to take in the list, so it has to be read
        // before the push_back.
        swatch.base = hc::clamp_i32(static_cast<std::int64_t>(layout.gadgets.size()));
        swatch.press_step = 4;
        // Swatches 0 to 3 go left of the name field and 4 to 7 right of it: number 5 lands at
        // right + 46.
        const std::int64_t x = i < 4 ? left + 46 * i : right + 46 * (i - 4);
        swatch.position = {hc::clamp_i32(x), hc::clamp_i32(top)};
        swatch.size = {40, 52};
        swatch.block = block;
        swatch.graphic = swatch_sprite;
        layout.gadgets.push_back(swatch);
    }
    for (const auto& [id, x] : {std::pair{kLeftLabel, left}, std::pair{kRightLabel, right}}) {
        // The label starts as a copy of the name field, so whatever is not set below keeps the
        // field's values.
        assets::Gadget label = name;
        label.id = id;
        label.kind = 6;
        label.base = hc::clamp_i32(static_cast<std::int64_t>(layout.gadgets.size()));
        label.no_select = true;
        label.position_offset = {89, 18};
        // The swatches are 52 high, so 56 leaves 4 between them and the label. The label's width
        // of 178 is that of a group of four.
        label.position = {hc::clamp_i32(x), hc::clamp_i32(top + 56)};
        label.size = {178, 22};
        layout.gadgets.push_back(label);
    }
}

// Records the layout's own shield and flag graphics for the four body colours. refresh_colour
// needs them to put the plain look back after a tint, and skips a slot that was not filled here.
void MainMenu::read_colour_slots() {
    if (!colour_panel) return;
    for (std::int32_t k = 0; k < 4; ++k) {
        const assets::Gadget* shield = colour_panel->find(kFirstShield + k);
        const assets::Gadget* flag = colour_panel->find(kFirstFlag + k);
        if (shield == nullptr || flag == nullptr) continue;
        colour_slots[static_cast<std::size_t>(k)] =
            ColourSlot{shield->graphic, flag->graphic, flag->press_step, true};
    }
}

// Gives the file whose number equals the current choice, or the entry's first file when none
// matches. The path is empty when nothing valid is selected or the entry has no files.
fs::path MainMenu::chosen_file() const {
    if (selected >= scenarios.size()) return {};
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    if (entry.files.empty()) return {};
    for (const auto& file : entry.files) {
        if (file.first == choice) return file.second;
    }
    return entry.files.front().second;
}

// The result is the highest choice index that may be picked, not a count: 0 opens the first button
// alone, and 4 opens all five. A campaign without recorded progress gives 0, and entries outside a
// campaign give 4.
std::uint32_t MainMenu::campaign_parts_open(const MenuScenario& entry) const {
    if (!entry.package_campaign.empty()) return progress.package_parts_open(entry.package_campaign);
    if (entry.campaign == kNoCampaign) return 4;
    const auto found = progress.campaigns.find(entry.campaign);
    return found == progress.campaigns.end() ? 0 : found->second;
}

// Makes an entry current and settles its choice before load_details runs, since that picks the
// file, part text and score file by the choice. An index past the list is stored but loads
// nothing; the other methods check for it.
void MainMenu::select_scenario(std::uint64_t index) {
    selected = index;
    if (selected >= scenarios.size()) return;
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    choice = entry.files.size() <= 1 ? MainMenu::kNoChoice : entry.files.front().first;
    // A tutorial opens at the stored chapter if the entry has a file for it, and otherwise keeps
    // the first file's number.
    if (!entry.files.empty() && entry.mission == kTutorial) {
        const bool has_chapter = std::any_of(entry.files.begin(), entry.files.end(), [&](const auto& file) {
            return file.first == tutorial_chapter;
        });
        if (has_chapter) choice = tutorial_chapter;
    }
    score_top = 0;
    load_details();
}

// Opens the menu straight on the mission page of the first entry whose name or file stem matches,
// ignoring ASCII case. Headings cannot match. On false the menu has still been opened, but the
// mission page has not been chosen.
bool MainMenu::open_mission(std::string_view name) {
    open();
    if (!games_panel || !mission_panel || name.empty()) return false;
    load_scenarios();
    const std::string wanted = lowered_ascii(name);
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const MenuScenario& entry = scenarios[i];
        if (entry.heading) continue;
        if (lowered_ascii(entry.name) != wanted && lowered_ascii(entry.stem) != wanted) continue;
        select_scenario(i);
        page = Page::mission;
        return true;
    }
    return false;
}

// Looks through every tutorial entry, not just the first, and returns the path as UTF-8, or an
// empty string when no file has that chapter number.
std::string MainMenu::tutorial_file(std::uint8_t chapter) {
    load_scenarios();
    for (const MenuScenario& entry : scenarios) {
        if (entry.heading || entry.mission != 0) continue;
        for (const auto& [number, path] : entry.files) {
            if (number == chapter) return hc::path_to_utf8(path);
        }
    }
    return {};
}

// Rebuilds the text and the scores for the current entry and choice. A text for the chosen part
// beats the entry's own, and the savegame or scenario file is asked for one when both are empty.
// The text scroll goes back to the top; score_top is left to the caller.
void MainMenu::load_details() {
    text_scroll = 0;
    details.clear();
    high_scores.clear();
    if (selected >= scenarios.size()) return;
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    details = entry.briefing;
    const std::uint8_t k = choice_or_zero(choice);
    if (k < entry.parts.size() && !entry.parts[k].briefing.empty()) details = entry.parts[k].briefing;
    const fs::path file = chosen_file();
    const bool savegame = own_savegame(file);
    // The scenario file is read once for its text and for its high scores'
    // name.
    std::optional<assets::ChunkFile> chunks;
    // Set after the first attempt whether or not it worked, so a file that fails to read is not
    // read again for the scores. Savegames are never parsed as chunk files here.
    bool chunks_read = false;
    const auto scenario_chunks = [&]() -> const std::optional<assets::ChunkFile>& {
        if (!chunks_read && !savegame) chunks = read_chunks(file);
        chunks_read = true;
        return chunks;
    };
    if (details.empty() && savegame) details = savegame_briefing(file);
    if (details.empty() && !savegame) {
        if (const auto& read = scenario_chunks()) details = scenario_briefing(*read, directory);
    }
    // The notes come last: added earlier, they would make the details non-empty and keep the
    // file's own briefing from being loaded.
    append_level_notes();
    if (entry.files.empty()) return;
    // The fallback name is the entry's stem with ".hss", used for savegames, for files that do not
    // parse and when no keyed name results.
    fs::path name = hc::path_from_utf8(entry.stem);
    name += ".hss";
    // The scores are kept under the game's own name, which a scenario may
    // give otherwise than its file.
    if (const auto& read = scenario_chunks()) {
        sim::GameIdentity identity = sim::game_identity(*read);
        // For a campaign game the chosen part replaces the ranking before the score file's name is
        // formed.
        if (identity.campaign != static_cast<std::int32_t>(kNoCampaign)) identity.ranking = k;
        // The reference below needs an object that outlives the expression when there is no text
        // table, hence a static empty list.
        static const std::vector<std::string> kNoNames;
        const std::vector<std::string>& campaigns = texts != nullptr ? texts->section("KAMPAGNE") : kNoNames;
        fs::path keyed = high_score_file(identity, campaigns, false);
        if (!keyed.empty()) name = std::move(keyed);
    }
    std::optional<std::vector<assets::HighScore>> scores;
    if (!scores_folder.empty()) scores = read_scores(scores_folder / name);
    // The second place searched is the folder of the entry's first file, whichever file is chosen.
    // If that fails too, the list stays empty.
    if (!scores) scores = read_scores(entry.files.front().second.parent_path() / name);
    if (scores) high_scores = std::move(*scores);
}

// Adds the notes on an endless level below the details, for choices 0 to 3.
void MainMenu::append_level_notes() {
    if (selected >= scenarios.size()) return;
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    if (entry.mission != kEndless || choice > 3) return;
    // A line starting with "* " means the text already has its own list, so no second one is
    // added.
    if (details.find("\n* ") != std::string::npos) return;
    // One text per level, "menu.endless_level_notes.0" to ".3".
    const std::string key = "menu.endless_level_notes." + std::to_string(choice);
    const std::string notes = ui::tr(key);
    if (notes.empty()) return;
    if (!details.empty()) details += '\n';
    details += notes;
}

// Copies the current entry, choice and scores into the panel's gadgets without changing the menu's
// state, so it can run again after any click.
void MainMenu::refresh_mission() {
    if (!mission_panel || selected >= scenarios.size()) return;
    ui::Panel& panel = *mission_panel;
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    const bool tutorial = entry.mission == kTutorial;
    const std::vector<std::uint8_t> digits = choice_digits(entry);
    const std::uint32_t open = campaign_parts_open(entry);
    for (std::int32_t i = 0; i < kChoices; ++i) {
        const bool shown = static_cast<std::size_t>(i) < digits.size();
        panel.set_visible(kFirstChoice + i, shown);
        panel.set_visible(kFirstChoiceLabel + i, shown);
        if (!shown) continue;
        const std::uint8_t digit = digits[static_cast<std::size_t>(i)];
        std::string label;
        if (tutorial) {
            label = text("TUTORKIND", digit);
        } else if (entry.mission == kEndless) {
            label = text("ENDLESSKIND", digit);
        } else if (entry.campaign != kNoCampaign) {
            const std::uint64_t line = std::uint64_t{entry.campaign} * 5 + digit;
            if (line <= std::numeric_limits<std::uint32_t>::max()) label = text("KAMPAGNE", line);
        }
        // Parts count from 0 internally and from 1 on screen, so digit 2 without a text of its own
        // reads as part 3.
        if (label.empty()) label = ui::tr("menu.part", {std::to_string(digit + 1)});
        panel.set_text(kFirstChoiceLabel + i, std::move(label));
        panel.set_selected(kFirstChoice + i, digit == choice);
        // This must agree with the test in mission_click: with open = 1, buttons 0 and 1 are
        // normal and the rest are faded and refuse the click.
        panel.set_faded(kFirstChoice + i, open < static_cast<std::uint32_t>(i));
    }
    panel.set_text(kMissionText, details);
    panel.set_visible(kMissionUnused, false);
    for (std::int32_t id = kScoresFirst; id <= kScoresDown; ++id) panel.set_visible(id, !tutorial);
    for (std::int32_t j = 0; j < kScoreRows; ++j) {
        // With score_top 4, row 2 shows entry 6 and is labelled "7.". Rows past the list or with
        // an empty name are hidden.
        const std::uint64_t n = score_top + static_cast<std::uint64_t>(j);
        const std::int32_t g = kFirstScoreName + j;
        const bool shown =
            !tutorial && n < high_scores.size() && !high_scores[static_cast<std::size_t>(n)].name.empty();
        panel.set_visible(g, shown);
        panel.set_visible(g + 10, shown);
        panel.set_visible(g + 20, shown);
        panel.set_visible(g + 30, shown && entry.mission == kEndless);
        if (!shown) continue;
        const assets::HighScore& score = high_scores[static_cast<std::size_t>(n)];
        panel.set_text(g, score.name);
        panel.set_text(g + 10, std::to_string(score.score));
        panel.set_text(g + 20, std::to_string(n + 1) + ".");
        if (entry.mission == kEndless) {
            // Rankings above 4 share the fifth mark. The sum is formed wide and then clamped,
            // since the sprite number could otherwise overflow.
            const std::int64_t mark = std::int64_t{mark_sprite} + std::min<std::uint32_t>(score.ranking, 4);
            panel.set_graphic(g + 30, hc::clamp_i32(mark), 0, std::nullopt);
        }
    }
}

// Brings text_scroll back within what the text allows and stores the limits that mission_slide
// later reads. It has to run after the text is set, because the scroll range depends on it.
void MainMenu::update_text_scroll(const ui::Fonts& fonts) {
    if (!mission_panel) return;
    ui::Panel& panel = *mission_panel;
    const std::int32_t m = panel.max_scroll(kMissionText, fonts);
    text_scroll = std::min(text_scroll, m);
    panel.set_scroll(kMissionText, text_scroll);
    text_max_scroll = m;
    text_rows = panel.flow_rows(kMissionText);
    for (const std::int32_t id : {kTextUp, kTextDown, kTextSlider}) panel.set_faded(id, m == 0);
    // With nothing to scroll the slider rests in the middle, 50 of 100, and the arrows are faded.
    std::int64_t value = 50;
    std::int64_t range = 100;
    if (m > 0) {
        // The slider value falls as the text moves down. With m = 10 and 8 rows the range is 10 +
        // 16 - 1 = 25, so scroll 0 gives 25 - 4 - 0 = 21 and scroll 10 gives 11. mission_slide
        // undoes this formula, so both must change together.
        range = std::int64_t{m} + 2 * std::int64_t{text_rows} - 1;
        value = range - std::int64_t{text_rows} / 2 - text_scroll;
    }
    panel.set_slider(kTextSlider, 1, value, hc::clamp_i32(range));
}

void MainMenu::mission_click(std::int32_t id, std::vector<MenuEvent>& events) {
    if (selected >= scenarios.size()) return;
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    if (id == kMissionStart) {
        // An event comes back for tutorials alone; for other entries start_entry has switched the
        // page instead.
        if (auto event = start_entry()) events.push_back(std::move(*event));
    } else if (id == kMissionBack) {
        page = Page::games;
    } else if (id == kScoresUp) {
        // The start is unsigned, so it is compared before subtracting; anything below a full page
        // goes to 0.
        score_top = score_top >= kScorePage ? score_top - kScorePage : 0;
    } else if (id == kScoresDown) {
        if (score_top + kScorePage < kScoresShown) score_top += kScorePage;
    } else if (id >= kFirstChoice && id < kFirstChoice + kChoices) {
        const std::vector<std::uint8_t> digits = choice_digits(entry);
        const auto i = static_cast<std::uint32_t>(id - kFirstChoice);
        // A faded button still reports its click, so the lock is tested again here, along with
        // buttons that have no choice behind them.
        if (i < digits.size() && i <= campaign_parts_open(entry)) {
            choice = digits[i];
            load_details();
        }
    } else if (id == kTextUp) {
        text_scroll = std::max(text_scroll - 1, 0);
    } else if (id == kTextDown) {
        // May step past the end of the text; update_text_scroll pulls it back. The test just
        // prevents integer overflow.
        if (text_scroll < std::numeric_limits<std::int32_t>::max()) ++text_scroll;
    }
}

// Turns the slider's position back into a scroll row, the reverse of update_text_scroll. With m =
// 10 and 8 rows, value 21 gives 25 - (4 + 21) = 0. Clamping matters because the slider can stand
// outside the 11 to 21 that real rows map to.
void MainMenu::mission_slide() {
    if (!mission_panel || text_max_scroll <= 0) return;
    const std::int64_t range = std::int64_t{text_max_scroll} + 2 * std::int64_t{text_rows} - 1;
    const std::int64_t value = mission_panel->slider(kTextSlider, 1, hc::clamp_i32(range));
    const std::int64_t scroll = range - (std::int64_t{text_rows} / 2 + value);
    text_scroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(scroll, 0, text_max_scroll));
}

// Answers the start button in one of three ways: a tutorial yields an event at once, an endless
// game goes to the colour page, and the rest go to the settings page. It indexes the list
// unchecked, so the caller must make sure that selected is in range.
std::optional<MenuEvent> MainMenu::start_entry() {
    const MenuScenario& entry = scenarios[static_cast<std::size_t>(selected)];
    if (entry.mission == kTutorial) {
        MenuEvent event;
        event.kind = MenuEvent::Kind::start_game;
        event.file = chosen_file();
        event.name = player_name;
        event.chapter = choice_or_zero(choice);
        event.remember_chapter = true;
        return event;
    }
    // Without a colour panel an endless entry falls through to the settings page below.
    if (entry.mission == kEndless && colour_panel) {
        page = Page::colour;
        banners.shuffle_art_patterns(kFirstExtraBanner, kSwatches, seed_draw());
        if (player_name.empty()) player_name = default_name();
        replace_name = true;
        // The page opens in name entry, during which colour_click ignores every click and
        // refresh_colour shows no hover.
        editing_name = true;
        return std::nullopt;
    }
    // Works on a copy, so rules taken from the scenario file do not end up in the stored
    // scenario_setup.
    EndlessSetup setup = scenario_setup;
    const auto rules = scenario_rules_of(chosen_file());
    scenario_has_rules = rules.has_value();
    if (rules) setup.rules = *rules;
    settings_menu.open(setup, SetupScope::scenario, GameSettingsMenu::Mode::start);
    page = Page::settings;
    return std::nullopt;
}

// Redraws the colour page from the current state: the name, the swatches, the two labels and the
// four shield and flag pairs. Hovering or holding a swatch previews its banner on the pair that
// shares its body colour.
void MainMenu::refresh_colour() {
    if (!colour_panel) return;
    ui::Panel& panel = *colour_panel;
    panel.set_text(kNameField, editing_name ? player_name + "_" : player_name);
    std::optional<std::int32_t> hovered;
    std::optional<std::int32_t> held;
    // While the name is being typed, hovered and held stay empty, so no swatch lights up.
    if (!editing_name) {
        hovered = panel.hovered();
        held = panel.held();
    }
    const render::Banner* shown = nullptr;
    for (std::int32_t i = 0; i < kSwatches; ++i) {
        const std::int32_t g = kFirstSwatch + i;
        const assets::Gadget* swatch = panel.find(g);
        if (swatch == nullptr) continue;
        const std::size_t number = kFirstExtraBanner + static_cast<std::size_t>(i);
        // Stays null when fewer banners are loaded than there are swatches.
        const render::Banner* banner = number < banners.banners.size() ? &banners.banners[number] : nullptr;
        const bool lit = !editing_name && (hovered == g || held == g);
        render::BannerArt look;
        // The lit pictures follow four after the normal ones: a swatch with graphic 82 starts at
        // 82, or at 86 when lit. A negative result is held at 0.
        look.first = static_cast<std::uint32_t>(
            std::max<std::int64_t>(std::int64_t{swatch->graphic} + (lit ? 4 : 0), 0));
        look.stride = 1;
        look.count = 4;
        look.fallback = 3;
        look.package_arms_first = true;
        set_banner_graphic(panel, g, look, banner, lit ? 0 : 4);
        if (lit) shown = banner;
    }
    std::string left;
    std::string right;
    if (hovered && shown != nullptr) {
        // Swatches 0 to 3 name their banner in the left label and 4 to 7 in the right one. Both
        // strings start empty, so the label not in use is cleared on each refresh.
        const std::int64_t c = std::int64_t{*hovered} - kFirstSwatch;
        if (c >= 0 && c < 4) left = banner_name(shown->id);
        if (c >= 4 && c < 8) right = banner_name(shown->id);
    }
    panel.set_text(kLeftLabel, std::move(left));
    panel.set_text(kRightLabel, std::move(right));
    for (std::int32_t k = 0; k < 4; ++k) {
        const std::optional<ColourSlot>& present = colour_slots[static_cast<std::size_t>(k)];
        if (!present || !present->present) continue;
        const ColourSlot& slot = *present;
        const std::int32_t shield = kFirstShield + k;
        const std::int32_t flag = kFirstFlag + k;
        // Only the pair whose number equals the lit banner's body is tinted; the others go back to
        // plain.
        if (shown != nullptr && shown->body == k) {
            // The offset leads from the shield's sprite to the pressed flag's: shield 50, flag 60
            // and step 4 give 60 + 4 - 50 = 14.
            const std::int64_t offset =
                std::int64_t{slot.flag_sprite} + slot.flag_step - std::int64_t{slot.shield_sprite};
            panel.set_graphic(shield, slot.shield_sprite, 0, slot_tint(shown->colour, hc::clamp_i32(offset)));
            // A selected flag keeps its plain graphic even while its shield is tinted.
            if (panel.selected(flag)) {
                panel.set_graphic(flag, slot.flag_sprite, slot.flag_step, std::nullopt);
            } else {
                panel.set_graphic(flag, slot.flag_sprite, slot.flag_step,
                                  slot_tint(shown->colour, slot.flag_step));
            }
        } else {
            // The plain graphics are set again each time, or the tint of an earlier hover would
            // stay behind.
            panel.set_graphic(shield, slot.shield_sprite, 0, std::nullopt);
            panel.set_graphic(flag, slot.flag_sprite, slot.flag_step, std::nullopt);
        }
    }
}

// Flags choose banners 0 to 3 and swatches 7 to 14: id 35053 is swatch 2, hence banner 9. Clicks
// are dropped until name entry has ended; clicking the name field starts it again.
void MainMenu::colour_click(std::int32_t id) {
    if (!colour_panel || editing_name) return;
    if (id >= kFirstFlag && id < kFirstFlag + 4) {
        open_banner_settings(static_cast<std::uint16_t>(id - kFirstFlag));
    } else if (id >= kFirstSwatch && id < kFirstSwatch + kSwatches) {
        open_banner_settings(static_cast<std::uint16_t>(kFirstExtraBanner + (id - kFirstSwatch)));
    } else if (id == kNameField) {
        editing_name = true;
    }
}

// Ends the colour page for flags and swatches alike: keeps the banner, stops name entry and opens
// the endless settings with the chosen level, where "no choice" counts as level 0.
void MainMenu::open_banner_settings(std::uint16_t chosen) {
    banner = chosen;
    editing_name = false;
    settings_menu.open(endless_setup, SetupScope::endless, GameSettingsMenu::Mode::start);
    settings_menu.level = choice_or_zero(choice);
    page = Page::settings;
}

}  // namespace tavro::app
