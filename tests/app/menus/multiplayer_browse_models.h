#pragma once

// What the multiplayer menu's core and browse tests share: found games as the
// LAN search reports them, and a menu driven by clicks on its laid-out
// widgets at a chosen scale, without fonts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus/multiplayer_menu.h"
#include "tests/ui/form_style.h"

namespace tavro_test::browse {

using tavro::app::MultiplayerEvent;
using tavro::app::MultiplayerMenu;
using tavro::app::MultiplayerModel;
using Widget = tavro::ui::Form::Widget;

// A game in its lobby with two of four places taken.
inline tavro::net::FoundGame found_game(std::string address, std::uint16_t port, std::string name,
                                        std::string host) {
    tavro::net::FoundGame game;
    game.address = std::move(address);
    game.info.port = port;
    game.info.name = std::move(name);
    game.info.host = std::move(host);
    game.info.persons = 2;
    game.info.places = 4;
    game.ping = 12;
    return game;
}

// One of each kind a player meets: a plain lobby, another protocol, one with
// a password, a full running game that admits spectators, a running game with
// a free place, and a full running game that admits nobody.
inline std::vector<tavro::net::FoundGame> found_games() {
    std::vector<tavro::net::FoundGame> games;
    games.push_back(found_game("192.168.1.20", 17190, "Harbour", "Ana"));
    tavro::net::FoundGame other = found_game("192.168.1.21", 17190, "Old island", "Bo");
    other.info.protocol = 29;
    games.push_back(other);
    tavro::net::FoundGame locked = found_game("192.168.1.22", 17300, "Closed bay", "Cyd");
    locked.info.password = true;
    locked.ping = 3;
    games.push_back(locked);
    tavro::net::FoundGame full = found_game("192.168.1.23", 17190, "Full sea", "Dag");
    full.info.running = true;
    full.info.persons = 4;
    games.push_back(full);
    tavro::net::FoundGame open = found_game("10.0.0.5", 17191, "Open coast", "Eli");
    open.info.running = true;
    open.info.persons = 3;
    games.push_back(open);
    tavro::net::FoundGame shut = found_game("10.0.0.6", 17190, "Shut reef", "Fen");
    shut.info.running = true;
    shut.info.persons = 4;
    shut.info.spectators = false;
    games.push_back(shut);
    return games;
}

// A model with the player's name "Ana" and the games given.
inline MultiplayerModel browse_model(std::vector<tavro::net::FoundGame> games = {}) {
    MultiplayerModel model;
    model.player_name = "Ana";
    model.games = std::move(games);
    return model;
}

// A menu whose world numbers come from a counter, laid out before each look.
struct BrowseMenu {
    MultiplayerMenu menu{tavro_test::ui::numbered_style()};
    std::uint32_t draws = 0;

    BrowseMenu() {
        menu.random_draw = [this] { return 100000 + 17 * ++draws; };
    }

    const Widget* find(const MultiplayerModel& model, std::int32_t id) {
        menu.layout(model);
        for (const Widget& w : menu.form.widgets) {
            if (w.id == id) return &w;
        }
        return nullptr;
    }
    // The laid-out widget of that kind showing the text.
    const Widget* text(const MultiplayerModel& model, Widget::Kind kind, const std::string& shown) {
        menu.layout(model);
        for (const Widget& w : menu.form.widgets) {
            if (w.kind == kind && w.text == shown) return &w;
        }
        return nullptr;
    }
    // A press and a release at a point in UI units, given to the menu in
    // window pixels at its scale.
    std::vector<MultiplayerEvent> click_at(const MultiplayerModel& model, std::int32_t x, std::int32_t y,
                                           tavro::ui::MouseButton button = tavro::ui::MouseButton::left) {
        const double s = menu.scale > 0 ? menu.scale : 1.0;
        const auto px = static_cast<std::int32_t>(x * s);
        const auto py = static_cast<std::int32_t>(y * s);
        std::vector<MultiplayerEvent> events = menu.mouse(model, px, py, true, button);
        std::vector<MultiplayerEvent> released = menu.mouse(model, px, py, false, button);
        events.insert(events.end(), released.begin(), released.end());
        return events;
    }
    // A click on the middle of a laid-out widget; nothing when it is not there.
    std::vector<MultiplayerEvent> click(const MultiplayerModel& model, std::int32_t id) {
        const Widget* w = find(model, id);
        if (w == nullptr) {
            ADD_FAILURE() << "no widget " << id;
            return {};
        }
        return click_at(model, w->rect.x + w->rect.w / 2, w->rect.y + w->rect.h / 2);
    }
};

}  // namespace tavro_test::browse
