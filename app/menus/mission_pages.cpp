#include "app/menus/main_menu.h"

#include "halvkit/core/files.h"

namespace tavro::app {

namespace {

namespace hc = halvkit::core;

// ASCII letters made small, every other byte kept.
std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

void MainMenu::add_colour_gadgets(assets::GadgetLayout&) {}

void MainMenu::read_colour_slots() {}

void MainMenu::select_scenario(std::uint64_t index) {
    selected = index;
}

bool MainMenu::open_mission(std::string_view name) {
    open();
    if (!games_panel || !mission_panel || name.empty()) return false;
    load_scenarios();
    const std::string wanted = lower_ascii(name);
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const MenuScenario& entry = scenarios[i];
        if (entry.heading) continue;
        if (lower_ascii(entry.name) != wanted && lower_ascii(hc::path_to_utf8(entry.stem)) != wanted)
            continue;
        select_scenario(i);
        page = Page::mission;
        return true;
    }
    return false;
}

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

std::filesystem::path MainMenu::chosen_file() const {
    return {};
}

std::uint32_t MainMenu::campaign_parts_open(const MenuScenario&) const {
    return 4;
}

void MainMenu::load_details() {}

void MainMenu::append_level_notes() {}

void MainMenu::refresh_mission() {}

void MainMenu::update_text_scroll(const ui::Fonts&) {}

void MainMenu::mission_click(std::int32_t, std::vector<MenuEvent>&) {}

void MainMenu::mission_slide() {}

std::optional<MenuEvent> MainMenu::start_entry() {
    return std::nullopt;
}

void MainMenu::refresh_colour() {}

void MainMenu::colour_click(std::int32_t) {}

void MainMenu::open_banner_settings(std::uint16_t) {}

}  // namespace tavro::app
