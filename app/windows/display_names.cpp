/*
 * Finds the names shown for cities, ships and players, with catalogue texts where none is stored,
 * and runs the editing of a city's or ship's name. NameEdit holds one edit at a time and never
 * writes to the world: start, commit and the functions that end an edit return a rename command
 * for the caller to pass on. In each frame shown must run before end_frame, which ends an edit
 * whose name was not displayed. For a click, start must run before end_click.
 */
#include "app/windows/display_names.h"

#include <array>
#include <string>

#include "sim/world/city.h"
#include "sim/world/ship.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

constexpr std::array<std::string_view, 12> kLobbyColours = {
    "net.colour.red",     "net.colour.blue",  "net.colour.yellow", "net.colour.white",
    "net.colour.orange",  "net.colour.green", "net.colour.teal",   "net.colour.pink",
    "net.colour.magenta", "net.colour.grey",  "net.colour.purple", "net.colour.brown"};
// Banners 0 to 3 use this table and banners 7 to 14 the next one, so the order of the entries is
// fixed by the banner numbers.
constexpr std::array<std::string_view, 4> kColourNames = {"player.colour.red", "player.colour.blue",
                                                          "player.colour.yellow", "player.colour.white"};
constexpr std::array<std::string_view, 8> kMoreColourNames = {
    "player.colour.orange",  "player.colour.green", "player.colour.teal",   "player.colour.pink",
    "player.colour.magenta", "player.colour.grey",  "player.colour.purple", "player.colour.brown"};

// Strips spaces only, no other white space; a text of nothing but spaces becomes empty.
std::string trimmed_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string city_name(const sim::City& city) {
    if (!city.name.empty()) return city.name;
    // Both numbers count from 0 in the world and from 1 on screen: island 2, city 0 is shown with
    // 3 and 1.
    return ui::tr("city.default", {std::to_string(std::uint32_t{city.island} + 1),
                                   std::to_string(std::uint32_t{city.number} + 1)});
}

std::string ship_name(const sim::Ship& ship) {
    if (!ship.name.empty()) return ship.name;
    const std::string id = std::to_string(ship.id);
    return ui::tr(ship.figure == sim::Ship::kTradeCart ? "cart.default" : "ship.default", {id});
}

std::string player_colour_name(std::uint64_t index) {
    if (index < kLobbyColours.size()) return ui::tr(kLobbyColours[index]);
    return ui::tr("net.colour.number", {std::to_string(index + 1)});
}

// Banner 9 takes entry 2 of the second table, teal. Banners 4 to 6 and those from 15 up have no
// colour name and show their number plus one, so 4 becomes 5.
std::string colour_player_name(std::uint16_t banner) {
    if (banner < kColourNames.size()) return ui::tr(kColourNames[banner]);
    if (banner >= 7 && banner < 7 + kMoreColourNames.size()) return ui::tr(kMoreColourNames[banner - 7]);
    return ui::tr("player.default", {std::to_string(std::uint32_t{banner} + 1)});
}

// The given list can replace only the names of banners 0 to 3; a missing or empty entry falls back
// to the catalogue.
std::string colour_player_name(std::uint16_t banner, const std::vector<std::string>& playcol) {
    if (banner < kColourNames.size() && banner < playcol.size() && !playcol[banner].empty())
        return playcol[banner];
    return colour_player_name(banner);
}

// Stores names in the world itself, and only while its clock stands at 0. Players 7 to 14 qualify
// if they are computer players, still carry the colour of their own number and have no name yet.
void name_more_players(sim::World& world) {
    if (world.time_ms != 0) return;
    for (std::size_t number = 7; number < 7 + kMoreColourNames.size() && number < world.players.size();
         ++number) {
        sim::Player& player = world.players[number];
        if (player.kind == sim::PlayerKind::computer && player.colour == number && player.name.empty())
            player.name = ui::tr(kMoreColourNames[number - 7]);
    }
}

std::string player_name(const sim::Player& player) {
    return player.name.empty() ? colour_player_name(player.colour) : player.name;
}

// The fields that a kind does not use are set to zero, so targets made from the same ship hold
// equal values.
NameTarget NameTarget::of(const sim::Ship& ship) {
    return NameTarget{kShip, ship.id, 0, 0};
}

NameTarget NameTarget::of(const sim::City& city) {
    return NameTarget{kCity, 0, city.island, city.number};
}

// The result points into the world and is good only as long as that city or ship stays in place.
// Null means that the target is gone, while an empty string means that it has no name of its own.
const std::string* name_of(const sim::World& world, const NameTarget& target) {
    if (target.kind == NameTarget::kCity) {
        const sim::City* city = world.city(target.island, target.city);
        return city != nullptr ? &city->name : nullptr;
    }
    if (target.kind == NameTarget::kShip) {
        const sim::Ship* ship = world.ship(target.ship);
        return ship != nullptr ? &ship->name : nullptr;
    }
    return nullptr;
}

bool can_rename(const sim::World& world, std::uint8_t player, const NameTarget& target) {
    if (player == sim::kNoPlayer) return false;
    if (target.kind == NameTarget::kCity) {
        const sim::City* city = world.city(target.island, target.city);
        return city != nullptr && city->owner == player;
    }
    if (target.kind == NameTarget::kShip) {
        const sim::Ship* ship = world.ship(target.ship);
        return ship != nullptr && ship->owner == player && !ship->sunk;
    }
    return false;
}

// Every kind other than a city is treated as a ship, so the target must be one that can_rename has
// accepted.
sim::Command rename_command(std::uint8_t player, const NameTarget& target, std::string name) {
    if (target.kind == NameTarget::kCity) {
        sim::CityOrder order;
        order.player = player;
        order.island = target.island;
        order.city = target.city;
        order.kind = sim::CityOrder::kRename;
        order.resident_class = 0;
        order.tax = 0x80;  // −128 as a byte
        order.lock = false;
        order.name = std::move(name);
        return order;
    }
    sim::ShipCommand order;
    order.player = player;
    order.ship = target.ship;
    order.kind = 3;
    order.slot = 255;
    order.price_factor = 128;
    order.name = std::move(name);
    order.white_flag = true;
    order.x = 0;
    order.y = 0;
    order.count = 1;
    return order;
}

std::optional<sim::Command> NameEdit::start(const sim::World& world, std::uint8_t who,
                                            const NameTarget& what) {
    // Set ahead of every return, so that end_click leaves the edit open after the click that began
    // it or hit it again.
    started = true;
    if (target && *target == what && player == who) return std::nullopt;
    // The previous edit is closed before the new one is checked, and its command is returned even
    // if the new target is refused; otherwise that rename would be lost.
    std::optional<sim::Command> ended = commit();
    const std::string* stored = name_of(world, what);
    if (stored == nullptr || who == sim::kNoPlayer || !can_rename(world, who, what)) return ended;
    target = what;
    player = who;
    old_name = *stored;
    text = stored->substr(0, kMaxName);
    // Counts as displayed from the start, or end_frame could end the edit before shown has had a
    // chance to run.
    seen = true;
    return ended;
}

std::optional<sim::Command> NameEdit::commit() {
    if (!target) return std::nullopt;
    std::string name = trimmed_blanks(text);
    // Target, player and the comparison are saved first because cancel wipes them. The edit is
    // over in any case, but an unchanged or invalid name yields no command.
    const NameTarget what = *target;
    const std::uint8_t who = player;
    const bool unchanged = name == old_name;
    cancel();
    if (unchanged || !sim::valid_name(name, kMaxName)) return std::nullopt;
    return rename_command(who, what, std::move(name));
}

// Besides giving the text, this marks the edit as displayed in the current frame. The underscore
// is a cursor for the screen and never enters the edited text.
std::string NameEdit::shown(const NameTarget& what, std::string_view name) {
    if (target && *target == what) {
        seen = true;
        return text + "_";
    }
    return std::string(name);
}

void NameEdit::type(std::string_view typed) {
    if (!target) return;
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        // Control codes and 127 are skipped one by one, while reaching kMaxName drops the whole
        // rest.
        if (byte < 32 || byte == 127) continue;
        if (text.size() >= kMaxName) return;
        text.push_back(c);
    }
}

std::optional<sim::Command> NameEdit::key(int code) {
    if (!target) return std::nullopt;
    if (code == 27) {
        cancel();
    } else if (code == 13) {
        return commit();
    } else if (code == 8 && !text.empty()) {
        text.pop_back();
    }
    return std::nullopt;
}

// The started flag is left alone on purpose: start sets it and then calls commit, which ends up
// here, and end_click still needs it afterwards.
void NameEdit::cancel() {
    target.reset();
    player = 255;
    text.clear();
    old_name.clear();
    seen = false;
}

// A click that did not go through start landed elsewhere and completes the open edit.
std::optional<sim::Command> NameEdit::end_click() {
    if (target && !started) return commit();
    return std::nullopt;
}

std::optional<sim::Command> NameEdit::end_frame(const sim::World& world) {
    if (!target) return std::nullopt;
    // A target that vanished or changed owner ends the edit without a command, so this test must
    // precede the commit below.
    if (player == sim::kNoPlayer || name_of(world, *target) == nullptr ||
        !can_rename(world, player, *target)) {
        cancel();
        return std::nullopt;
    }
    if (!seen) return commit();
    // Cleared for the next frame, in which shown has to set it again to keep the edit open.
    seen = false;
    return std::nullopt;
}

}  // namespace tavro::app
