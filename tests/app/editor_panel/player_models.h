#pragma once

// Editor models for the players, relations and neutral parties pages: the
// players as the game screen lists them, with their standings towards one
// another and towards the neutral parties the map has.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/editor/editor_model.h"

namespace tavro_test::editor_panel {

struct PlayersModel {
    tavro::app::EditorModel model;

    // `count` players in the editor's slot order (0 to 3, then 7 on), the
    // first human: "Player k", named "Name k", colour "Colour k", money
    // 1000 k, k % 10 monuments and (k + 1) % 10 arches, at peace without
    // treaties, and standing towards the parties the model has.
    PlayersModel& players(std::size_t count) {
        static constexpr std::array<std::uint8_t, 12> kSlots = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14};
        model.players.clear();
        for (std::size_t i = 0; i < count && i < kSlots.size(); ++i) {
            tavro::app::EditorPlayer p;
            const std::string k = std::to_string(i + 1);
            p.slot = kSlots[i];
            p.label = "Player " + k;
            p.name = "Name " + k;
            p.human = i == 0;
            p.banner = kSlots[i];
            p.colour = "Colour " + k;
            p.money = static_cast<std::int32_t>(1000 * (i + 1));
            p.monuments = static_cast<std::uint16_t>((i + 1) % 10);
            p.arches = static_cast<std::uint16_t>((i + 2) % 10);
            p.faction_name = "Settlers";
            model.players.push_back(std::move(p));
        }
        for (tavro::app::EditorPlayer& p : model.players) {
            p.standings.assign(model.players.size(), {.peace = true, .trade = false});
            p.towards.assign(model.neutrals.size(), {});
        }
        model.player_count = model.players.size();
        model.can_add_player = model.players.size() < 12;
        model.can_remove_player = !model.players.empty() && model.players.back().slot > 3;
        return *this;
    }
    // The parties the map has, each player at their default standing.
    PlayersModel& parties(std::initializer_list<tavro::app::EditorNeutral> list, bool villages) {
        model.neutrals.assign(list);
        model.native_villages = villages;
        for (tavro::app::EditorPlayer& p : model.players) p.towards.assign(model.neutrals.size(), {});
        return *this;
    }
    // Settler factions 0 .. count - 1, each player of faction 0.
    PlayersModel& factions(std::size_t count) {
        model.slot_factions.clear();
        for (std::size_t i = 0; i < count; ++i) model.slot_factions.push_back(static_cast<std::uint8_t>(i));
        return *this;
    }
    // Both sides of a standing between the players at rows a and b.
    PlayersModel& standing(std::size_t a, std::size_t b, bool peace, bool trade) {
        model.players[a].standings[b] = {.peace = peace, .trade = trade};
        model.players[b].standings[a] = {.peace = peace, .trade = trade};
        return *this;
    }
    // The row's standing towards the party at that position of `neutrals`.
    PlayersModel& towards(std::size_t row, std::size_t position, tavro::app::EditorPlayer::Towards value) {
        model.players[row].towards[position] = value;
        return *this;
    }
    PlayersModel& money(std::size_t row, std::int32_t value) {
        model.players[row].money = value;
        return *this;
    }
    PlayersModel& notice(std::string text, bool problem) {
        model.notice = std::move(text);
        model.notice_problem = problem;
        return *this;
    }

    tavro::app::EditorModel build() const { return model; }
};

}  // namespace tavro_test::editor_panel
