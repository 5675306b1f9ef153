#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/startup/endless_setup.h"
#include "app/update/update_menu.h"

namespace tavro::app {

// What the main menu asks of the game screen. Every event starts from these
// values and sets only the fields its kind names.
struct MenuEvent {
    enum class Kind : std::uint8_t {
        quit = 0,
        first_video = 1,
        second_video = 2,
        new_endless_game = 3,
        start_game = 4,
        load_slot = 5,
        load_last_game = 6,
        speech = 7,
        multiplayer = 8,
        display = 9,
        mods = 10,
        toggle_mod = 11,
        adopt_mod = 12,
        editor = 13,
        update_action = 14,
    };

    Kind kind = Kind::quit;
    std::uint8_t level = 0;      // a new endless game's level, or the part of a package campaign
    std::uint16_t banner = 0;    // the chosen banner number
    std::string name;            // the player's name; for toggle_mod and adopt_mod the package's id
    std::filesystem::path file;  // the file to start; for toggle_mod and adopt_mod the package's path
    std::uint64_t slot = 0;
    std::optional<EndlessSetup> setup;
    bool own_rules = false;  // the scenario's own rules are in `setup`, not to be remembered
    std::uint8_t chapter = 0;
    bool remember_chapter = false;
    std::string package_scenario;  // full id of a package scenario to start
    std::string package_campaign;  // full id of the package campaign it belongs to
    std::optional<UpdateMenu::Event::Kind> update_action;

    // Copied, moved and destroyed in main_menu.cpp: inline, every menu
    // that answers one would compile its setup's copies again.
    MenuEvent() = default;
    MenuEvent(const MenuEvent& other);
    MenuEvent(MenuEvent&& other) noexcept;
    MenuEvent& operator=(const MenuEvent& other);
    MenuEvent& operator=(MenuEvent&& other) noexcept;
    ~MenuEvent();

    friend bool operator==(const MenuEvent&, const MenuEvent&) = default;
};

}  // namespace tavro::app
