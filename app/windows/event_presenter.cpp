/*
 * Turns batches of simulation events into what one viewer sees and hears: announcements, score
 * updates and videos, returned in event order, besides log lines on stderr. Each batch method
 * filters by viewer and looks records up in the world as it stands at the call, so an event may
 * name something that is gone and is then skipped or described with less. Some state outlives a
 * batch: the rival milestones already told, the alternating defeat video, the notice and the
 * pending end screen. game_events starts that countdown, and the caller must keep polling
 * end_screen_due to learn when it has run out.
 */
#include "app/windows/event_presenter.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "app/windows/display_names.h"
#include "app/windows/island_crops.h"
#include "app/windows/message_table.h"
#include "render/banner.h"
#include "sim/construction/build_check.h"
#include "sim/construction/construction.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/volcano.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/orders/command.h"
#include "sim/outcome/game_event.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/production_cycle.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Place = std::optional<std::pair<double, double>>;

// Halvoria's message numbers the presenter names.
constexpr std::uint32_t kPlague = 1;
constexpr std::uint32_t kFire = 2;
constexpr std::uint32_t kDrought = 3;
constexpr std::uint32_t kShipBought = 10;
constexpr std::uint32_t kRivalCity = 14;
// Added to a ware's number: wares 14 to 21 give messages 52 to 59.
constexpr std::uint32_t kShortageBase = 38;
constexpr std::uint32_t kVeinExhausted = 45;
constexpr std::uint32_t kTreasure = 46;
constexpr std::uint32_t kMonument = 49;
constexpr std::uint32_t kArch = 50;
constexpr std::uint32_t kStarving = 51;
constexpr std::uint32_t kMaterialLock = 72;
constexpr std::uint32_t kAllianceEnded = 77;
constexpr std::uint32_t kAllianceOther = 78;
constexpr std::uint32_t kAllianceSigned = 79;
constexpr std::uint32_t kLost = 83;
constexpr std::uint32_t kRivalWon = 84;
constexpr std::uint32_t kRivalBankrupt = 89;
constexpr std::uint32_t kRivalDefeated = 90;
constexpr std::uint32_t kVolcano = 94;
// The first of four: a winner's colour 0 to 3 is added, giving 107 to 110.
constexpr std::uint32_t kMission = 107;

// The treaty notices' messages by kind.
constexpr std::array<std::uint32_t, 9> kTreatyMessages = {77, 78, 79, 80, 81, 82, 73, 74, 75};
// The built-in message of a level from 3 on; 0 for none.
constexpr std::array<std::uint32_t, 10> kLevelMessages = {62, 60, 61, 65, 66, 63, 64, 0, 68, 67};

// Declared apart from its definition because GCC does not take the attribute on a definition. It
// has the compiler check the arguments against the format.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // The newline is added here, so formats carry none.
    std::fputc('\n', stderr);
}

// The other fields keep their defaults; callers set the banner, the text and the rest where a
// message needs them.
Announcement announcement(std::uint32_t message, Place place = std::nullopt) {
    Announcement said;
    said.message = message;
    said.place = place;
    return said;
}

// The banner number of a player as the sound and the HUD take it; none for
// a player the game lacks.
std::optional<std::uint8_t> banner_of(const sim::World& world, std::uint8_t player) {
    // A colour above 255 gives none; cast to one byte, 256 would pass for banner 0.
    if (player >= world.players.size() || world.players[player].colour > 255) return std::nullopt;
    return static_cast<std::uint8_t>(world.players[player].colour);
}

const sim::Player* player_record(const sim::World& world, std::uint8_t player) {
    // Null for a number outside the list, which callers test before they use the record.
    return player < world.players.size() ? &world.players[player] : nullptr;
}

const sim::WorldIsland* island_of(const sim::World& world, std::uint16_t island) {
    return island < world.islands.size() ? &world.islands[island] : nullptr;
}

std::pair<double, double> island_centre(const sim::WorldIsland& island) {
    // Dividing by 2.0 keeps the half tile: an island at x 100 and 35 wide has its centre at 117.5.
    return {island.x + island.map.width / 2.0, island.y + island.map.height / 2.0};
}

std::pair<double, double> tile_place(const sim::WorldIsland& island, std::int64_t x, std::int64_t y) {
    // Takes tile coordinates relative to the island and gives world ones, adding in 64 bits before
    // the conversion.
    return {static_cast<double>(std::int64_t{island.x} + x), static_cast<double>(std::int64_t{island.y} + y)};
}

Place city_place(const sim::World& world, const sim::City& city) {
    const sim::WorldIsland* island = island_of(world, city.island);
    if (island == nullptr) return std::nullopt;
    // The kontor marks the city when both its coordinates are known; otherwise the middle of the
    // island has to do.
    if (city.kontor_x && city.kontor_y) return tile_place(*island, *city.kontor_x, *city.kontor_y);
    return island_centre(*island);
}

Place city_place(const sim::World& world, std::uint16_t island, std::uint8_t number) {
    // Looks the city up only once the island is known to exist; a missing island or city gives no
    // place.
    if (island_of(world, island) == nullptr) return std::nullopt;
    const sim::City* city = world.city(island, number);
    return city != nullptr ? city_place(world, *city) : std::nullopt;
}

std::string log_name(const sim::City* city) {
    // The running_low message uses this name too, so a city the world lacks is called "?" there as
    // well.
    return city != nullptr ? city->name : std::string("?");
}

std::uint64_t residents_of(const sim::City& city) {
    // Summed in 64 bits, so that adding the 32-bit groups cannot overflow.
    std::uint64_t sum = 0;
    for (const std::uint32_t n : city.residents) sum += n;
    return sum;
}

// The player's city with the most residents; the first in the World's
// order wins ties.
const sim::City* most_populous(const sim::World& world, std::uint8_t player) {
    const sim::City* best = nullptr;
    std::uint64_t most = 0;
    for (const sim::City& city : world.cities) {
        if (city.owner != player) continue;
        const std::uint64_t residents = residents_of(city);
        // The null test lets a city without residents win when it is the only one. The strict
        // comparison keeps the earlier of equals: 40, 70, 70 picks the second city.
        if (best == nullptr || residents > most) {
            best = &city;
            most = residents;
        }
    }
    return best;
}

Place most_populous_place(const sim::World& world, std::uint8_t player) {
    const sim::City* city = most_populous(world, player);
    // A player without a city has no place, and the announcement goes out without one.
    return city != nullptr ? city_place(world, *city) : std::nullopt;
}

}  // namespace

EventPresenter::EventPresenter(PlayerLabel label) : label_(std::move(label)) {}

std::string EventPresenter::label(const sim::Player& player, std::uint8_t index) const {
    // A presenter made without one must not end the program over a log line.
    if (!label_) return "player " + std::to_string(index);
    return label_(player, index);
}

// City events.

PresenterOutputs EventPresenter::city_events(const sim::World& world, std::uint8_t viewer,
                                             const std::vector<sim::CityEvent>& events) {
    using Kind = sim::CityEvent::Kind;
    // Rivals' population milestones are handled first, because the filter below drops every event
    // that is not the viewer's own.
    PresenterOutputs out;
    for (const sim::CityEvent& event : events) {
        // Messages 19 to 29 are the milestones told about rivals as well. A viewer who is no
        // player hears none of them here.
        if (event.kind == Kind::population && viewer != sim::kNoPlayer && event.player != viewer &&
            event.message >= 19 && event.message <= 29) {
            // Player and message packed into one number, so each pair is told once: player 3 with
            // message 20 gives 3 * 256 + 20 = 788. The message fits the low byte, since it is at
            // most 29.
            const std::uint32_t key = std::uint32_t{event.player} << 8 | event.message;
            if (std::find(announced_rivals.begin(), announced_rivals.end(), key) != announced_rivals.end())
                continue;
            announced_rivals.push_back(key);
            // The rival's version of a milestone lies 12 higher: 20 becomes 32.
            Announcement said =
                announcement(std::uint32_t{event.message} + 12, city_place(world, event.island, event.city));
            said.banner = banner_of(world, event.player);
            out.emplace_back(std::move(said));
            continue;
        }
        if (event.player != viewer) continue;
        // The city may be missing; the event is still told, without a place.
        const sim::City* city = world.city(event.island, event.city);
        const std::string name = log_name(city);
        const Place place = city != nullptr ? city_place(world, *city) : std::nullopt;
        switch (event.kind) {
            case Kind::shortage:
                log_line("%s: short of ware %u", name.c_str(), unsigned{event.ware});
                // Every shortage is logged, but only wares 14 to 21 have a message, and only while
                // `warned` is 0.
                if (event.ware >= 14 && event.ware <= 21 && event.warned == 0)
                    out.emplace_back(announcement(kShortageBase + event.ware, place));
                break;
            case Kind::hunger:
                log_line("%s: the people are starving", name.c_str());
                out.emplace_back(announcement(kStarving, place));
                break;
            case Kind::level:
                log_line("%s: build level %u reached", name.c_str(), unsigned{event.level});
                // Empty when the level has no message or its own is switched off; the log line
                // above is written either way.
                if (auto said = level_announcement(world, event.level, name, place))
                    out.emplace_back(std::move(*said));
                break;
            case Kind::monument:
                out.emplace_back(announcement(kMonument, place));
                break;
            case Kind::material_lock:
                log_line("%s: the people get no building material", name.c_str());
                out.emplace_back(announcement(kMaterialLock, place));
                break;
            case Kind::population:
                out.emplace_back(announcement(event.message, place));
                break;
            case Kind::running_low: {
                // The message says at least 1 minute, while the log keeps the event's own number,
                // even 0.
                const unsigned minutes = event.minutes == 0 ? 1u : unsigned{event.minutes};
                log_line("%s: ware %u lasts about %u more minutes", name.c_str(), unsigned{event.ware},
                         unsigned{event.minutes});
                // Other wares have no message number and end with the log line.
                if (event.ware < 14 || event.ware > 21) break;
                Announcement said = announcement(kShortageBase + event.ware, place);
                // The number is the one a real shortage uses, so the text has to say that the ware
                // is only running low.
                said.text = ui::tr("message.running_low",
                                   {good_name(world, event.ware), name, std::to_string(minutes)});
                out.emplace_back(std::move(said));
                break;
            }
        }
    }
    return out;
}

std::optional<Announcement> EventPresenter::level_announcement(const sim::World& world, std::uint8_t level,
                                                               const std::string& city, Place place) const {
    // A level's own message goes before the built-in one.
    if (level < world.levels.size() && world.levels[level].message) {
        const std::string& id = *world.levels[level].message;
        // An empty id silences the level: the built-in message is not used in its place.
        if (id.empty()) return std::nullopt;
        // Without a message table no id is found, and the level falls through to its built-in
        // message after the log line.
        const auto found = messages_ != nullptr ? messages_->find(id) : std::nullopt;
        if (found) {
            Announcement said = announcement(*found, place);
            said.text = messages_->text(*found, ui::current_language(), {{"city", city}});
            return said;
        }
        log_line("levels.toml: no message \"%s\" (messages.toml)", id.c_str());
    }
    // The table starts at level 3: level 3 gives entry 0, message 62, and level 12 entry 9,
    // message 67. Level 10 has a 0 there and stays silent. The range is tested first because it
    // guards the index.
    if (level < 3 || level > 12 || kLevelMessages[level - 3] == 0) return std::nullopt;
    return announcement(kLevelMessages[level - 3], place);
}

std::string EventPresenter::good_name(const sim::World& world, std::uint8_t ware) const {
    // The world's own goods come first, then the installation's names, then the bare number as in
    // "#21", so some name is always returned.
    if (const assets::OwnGood* own = world.goods.own(std::uint32_t{ware}))
        return own->name(ui::current_language());
    if (ware < ware_names_.size()) return ware_names_[ware];
    return "#" + std::to_string(ware);
}

// Ship events.

PresenterOutputs EventPresenter::ship_events(const sim::World& world, std::uint8_t viewer,
                                             const std::vector<sim::ShipEvent>& events) const {
    using Kind = sim::ShipEvent::Kind;
    // Only a sale leads to an announcement; the discoveries are just logged.
    PresenterOutputs out;
    for (const sim::ShipEvent& event : events) {
        if (event.player != viewer) continue;
        if (event.kind == Kind::sold) {
            // In a sale the event's player is the one told and `other` is the buyer. Ships that
            // belong to nobody would match a viewer who is no player, hence this test.
            if (viewer == sim::kNoPlayer) continue;
            const sim::Ship* ship = world.ship(event.ship);
            const sim::Player* buyer = player_record(world, event.other);
            // The text needs both the ship's and the buyer's name, so without either record the
            // sale is passed over.
            if (ship == nullptr || buyer == nullptr) continue;
            const std::string name = ship_name(*ship);
            // 4096 fine units make one tile: 10240 lies at 2.5.
            Announcement said =
                announcement(kShipBought, std::pair{ship->fine_x / 4096.0, ship->fine_y / 4096.0});
            said.banner = banner_of(world, event.other);
            // A negative sum is shown as 0 here, while the log below prints it as it is.
            said.text =
                ui::tr("message.ship_bought",
                       {player_name(*buyer), name, std::to_string(std::max<std::int64_t>(event.money, 0))});
            said.view_check = false;
            out.emplace_back(std::move(said));
            log_line("%s bought the ship %s for %lld", label(*buyer, event.other).c_str(), name.c_str(),
                     static_cast<long long>(event.money));
            // Leaves before the island lookup, as a sale needs no island.
            continue;
        }
        const sim::WorldIsland* island = island_of(world, event.island);
        // What follows is about an island and names its number, so an unknown one ends the event
        // here.
        if (island == nullptr) continue;
        const unsigned number = island->number;
        switch (event.kind) {
            case Kind::village_found:
                log_line("you discovered a native village! (island %u)", number);
                break;
            case Kind::hideout_found:
                log_line("the pirates' hideout has been found! (island %u)", number);
                break;
            case Kind::crops_explored:
                log_line("the crops of island %u are explored: %s", number,
                         crops_text(*island, world.balance.climates).c_str());
                break;
            case Kind::deposit_found:
                log_line("%s on island %u (%u,%u)!",
                         event.detail == 3 ? "you discovered a gold vein" : "an ore deposit lies", number,
                         unsigned{event.x}, unsigned{event.y});
                break;
            case Kind::exploring_ended:
                log_line("island %u explored", number);
                break;
            default:
                break;
        }
    }
    return out;
}

// Disasters, mines, droughts and volcanoes.

PresenterOutputs EventPresenter::disaster_events(const sim::World& world, std::uint8_t viewer,
                                                 const std::vector<sim::DisasterEvent>& events) const {
    using Kind = sim::DisasterEvent::Kind;
    // Only the outbreak itself is announced. Buildings that burn down are logged, and a start
    // whose `spread` is not 0 passes silently, so one fire does not repeat its message as it
    // spreads.
    PresenterOutputs out;
    for (const sim::DisasterEvent& event : events) {
        if (event.player != viewer) continue;
        const std::string name = log_name(world.city(event.island, event.city));
        if (event.kind == Kind::burned_down) {
            log_line("%s: a building burned down (%u,%u)", name.c_str(), unsigned{event.x},
                     unsigned{event.y});
        } else if (event.kind == Kind::started && event.spread == 0) {
            const sim::WorldIsland* island = island_of(world, event.island);
            if (island == nullptr) continue;
            // Disaster 2 is the fire; any other number that gets here is told as the plague.
            const bool fire = event.disaster == 2;
            log_line("%s: %s (%u,%u)", name.c_str(),
                     fire ? "a fire broke out!" : "the plague haunts your settlement!", unsigned{event.x},
                     unsigned{event.y});
            out.emplace_back(announcement(fire ? kFire : kPlague, tile_place(*island, event.x, event.y)));
        }
    }
    return out;
}

PresenterOutputs EventPresenter::production_events(const sim::World& world, std::uint8_t viewer,
                                                   const std::vector<sim::ProductionEvent>& events) const {
    // The event carries no player, just the number of a production record. Whom it concerns is
    // read from the map cell the mine stands on.
    PresenterOutputs out;
    for (const sim::ProductionEvent& event : events) {
        if (event.kind != sim::ProductionEvent::Kind::vein_exhausted) continue;
        if (event.production >= world.productions.size()) continue;
        const sim::Production& record = world.productions[event.production];
        const sim::WorldIsland* island = island_of(world, record.island);
        // A slot that is no longer in use may hold stale coordinates, so it is not looked at
        // further.
        if (record.in_use != 1 || island == nullptr) continue;
        // Both coordinates have to be inside the map before the cell is read.
        if (record.x >= island->map.width || record.y >= island->map.height) continue;
        if (island->map.cell(record.x, record.y).owner != viewer) continue;
        log_line("a mine's vein is exhausted (%u,%u)", unsigned{record.x}, unsigned{record.y});
        out.emplace_back(announcement(kVeinExhausted, tile_place(*island, record.x, record.y)));
    }
    return out;
}

PresenterOutputs EventPresenter::island_events(const sim::World& world, std::uint8_t viewer,
                                               const std::vector<sim::IslandEvent>& events) const {
    using Kind = sim::IslandEvent::Kind;
    // The event names only an island, so it concerns a viewer who owns a city there and is silent
    // for others.
    PresenterOutputs out;
    for (const sim::IslandEvent& event : events) {
        const sim::City* city = nullptr;
        for (const sim::City& c : world.cities) {
            // There is no early exit: of several cities of the viewer on one island, the last in
            // the world's order is taken.
            if (c.island == event.island && c.owner == viewer) city = &c;
        }
        if (city == nullptr) continue;
        const std::string& name = city->name;
        switch (event.kind) {
            case Kind::drought_started:
                log_line("%s: the drought destroys your harvest!", name.c_str());
                // Of the four kinds only the start of a drought is announced; the others go to the
                // log.
                out.emplace_back(announcement(kDrought, city_place(world, *city)));
                break;
            case Kind::drought_over:
                log_line("%s: the drought is over", name.c_str());
                break;
            case Kind::crops_withered:
                log_line("%s: %u fields withered", name.c_str(), static_cast<unsigned>(event.count));
                break;
            case Kind::crops_recovered:
                log_line("%s: %u fields grow again", name.c_str(), static_cast<unsigned>(event.count));
                break;
        }
    }
    return out;
}

PresenterOutputs EventPresenter::volcano_events(const sim::World& world, std::uint8_t viewer,
                                                const std::vector<sim::VolcanoEvent>& events) const {
    PresenterOutputs out;
    for (const sim::VolcanoEvent& event : events) {
        // The simulation decides with `announce` whether an eruption is to be told at all.
        if (event.kind != sim::VolcanoEvent::started || !event.announce) continue;
        const sim::WorldIsland* island = island_of(world, event.island);
        // Told only to a viewer who has explored the island. The size test guards the index and
        // also drops a viewer whose number is outside the list.
        if (island == nullptr || viewer >= island->explored.size() || !island->explored[viewer]) continue;
        log_line("a volcano has erupted! (island %u)", unsigned{island->number});
        out.emplace_back(announcement(kVolcano, island_centre(*island)));
    }
    return out;
}

// Construction and the results of orders.

PresenterOutputs EventPresenter::construction_events(
    const sim::World& world, std::uint8_t viewer, const std::vector<sim::ConstructionEvent>& events) const {
    using Kind = sim::ConstructionEvent::Kind;
    // Foundings are logged whoever founded the city, but announced only when it is a rival's; a
    // treasure is both logged and announced for its finder alone.
    PresenterOutputs out;
    for (const sim::ConstructionEvent& event : events) {
        const sim::WorldIsland* island = island_of(world, event.island);
        if (event.kind == Kind::city_founded) {
            const sim::City* city = world.city(event.island, event.city);
            if (city == nullptr) continue;
            log_line("a new city was founded: %s", city->name.c_str());
            // This test stands after the log line, so the viewer's own foundings and those without
            // an island record still appear in the log.
            if (city->owner == viewer || island == nullptr) continue;
            // Points at the middle of the island, not at the city's kontor as other city messages
            // do.
            Announcement said = announcement(kRivalCity, island_centre(*island));
            said.banner = banner_of(world, city->owner);
            out.emplace_back(std::move(said));
        } else if (event.kind == Kind::treasure_found && event.player == viewer && island != nullptr) {
            log_line("you found a treasure: %u gold (island %u)", static_cast<unsigned>(event.gold),
                     unsigned{island->number});
            out.emplace_back(announcement(kTreasure, tile_place(*island, event.x, event.y)));
        }
    }
    return out;
}

void EventPresenter::command_results(const std::vector<sim::CommandResult>& results) const {
    for (const sim::CommandResult& result : results) {
        // A result is either a plan, reported by how much of it was built, or a demolition; one
        // with neither prints nothing.
        if (result.plan) {
            const sim::BuildPlan& plan = *result.plan;
            // Only the first refusal is named, even if later items failed for other reasons:
            // "built 7 of 9 - " and that reason.
            const auto refused = std::find_if(
                plan.items.begin(), plan.items.end(),
                [](const sim::PlannedBuild& item) { return item.refusal != sim::BuildRefusal::ok; });
            // The line is put together in pieces, as the reason may be absent, so log_line with
            // its newline does not fit here.
            std::fprintf(stderr, "built %zu of %zu", static_cast<std::size_t>(plan.accepted),
                         plan.items.size());
            if (refused != plan.items.end())
                std::fprintf(stderr, " - %s", sim::refusal_name(refused->refusal));
            std::fputc('\n', stderr);
        } else if (result.demolished != 0) {
            // Goods are counted in 32nds of a ton and the log shows whole tons: 80 gives 2 t.
            log_line("demolished %zu, back: %lld gold, %u t tools, %u t wood, %u t bricks",
                     static_cast<std::size_t>(result.demolished), static_cast<long long>(result.refund.money),
                     static_cast<unsigned>(result.refund.tools / 32),
                     static_cast<unsigned>(result.refund.wood / 32),
                     static_cast<unsigned>(result.refund.bricks / 32));
        }
    }
}

// Diplomacy.

PresenterOutputs EventPresenter::diplomacy_notices(const sim::World& world, std::uint8_t viewer,
                                                   const std::vector<sim::DiplomacyNotice>& events) const {
    using Kind = sim::DiplomacyNotice::Kind;
    PresenterOutputs out;
    for (const sim::DiplomacyNotice& notice : events) {
        // The kind's number picks the path: 0 to 8 index kTreatyMessages, 9 and above get a text
        // made here. Changing the order of the enum would change the messages.
        const auto kind = static_cast<std::uint8_t>(notice.kind);
        if (notice.to == viewer && kind >= 9) {
            const sim::Player* actor = player_record(world, notice.from);
            if (actor == nullptr) continue;
            // An offer and a call for help share message 78; their texts tell them apart.
            Announcement said = announcement(notice.kind == Kind::alliance_ended    ? kAllianceEnded
                                             : notice.kind == Kind::alliance_signed ? kAllianceSigned
                                                                                    : kAllianceOther,
                                             most_populous_place(world, notice.from));
            said.banner = banner_of(world, notice.from);
            said.view_check = false;
            const std::string name = player_name(*actor);
            if (notice.kind == Kind::alliance_offered) {
                said.text = ui::tr("message.alliance_offered", {name});
            } else if (notice.kind == Kind::alliance_signed) {
                said.text = ui::tr("message.alliance_signed", {name});
            } else if (notice.kind == Kind::help_asked) {
                const sim::Player* third = player_record(world, notice.third);
                // A third player the game lacks leaves his place in the text empty.
                said.text = ui::tr("message.help_asked",
                                   {name, third != nullptr ? player_name(*third) : std::string()});
            } else {
                said.text = ui::tr("message.alliance_ended", {name});
            }
            out.emplace_back(std::move(said));
        } else if (notice.to == viewer && kind < kTreatyMessages.size()) {
            // Kinds 6 to 8 are about one city and point there; the lower ones point at the
            // sender's most populous city.
            const Place place = kind >= 6 ? city_place(world, notice.island, notice.city)
                                          : most_populous_place(world, notice.from);
            Announcement said = announcement(kTreatyMessages[kind], place);
            // A notice from no player keeps the default banner.
            if (notice.from != sim::kNoPlayer) said.banner = banner_of(world, notice.from);
            out.emplace_back(std::move(said));
        } else if (auto said = rival_treaty(world, viewer, notice)) {
            out.emplace_back(std::move(*said));
        }
    }
    return out;
}

std::optional<Announcement> EventPresenter::rival_treaty(const sim::World& world, std::uint8_t viewer,
                                                         const sim::DiplomacyNotice& notice) const {
    using Kind = sim::DiplomacyNotice::Kind;
    // Reached only for notices addressed to someone else, since the caller's first two branches
    // take all that go to the viewer. Those the viewer sent are dropped here, which leaves
    // treaties between two others, told only while rival_wars is on.
    if (viewer == sim::kNoPlayer || !rival_wars || notice.from == viewer) return std::nullopt;
    // Of rival treaties only the start of a war and the peace that ends it are news.
    if (notice.kind != Kind::peace_ended && notice.kind != Kind::peace_signed) return std::nullopt;
    const sim::Player* actor = player_record(world, notice.from);
    const sim::Player* addressee = player_record(world, notice.to);
    if (actor == nullptr || addressee == nullptr) return std::nullopt;
    // An empty seat still has a record, so the null test alone would let it through.
    if (actor->kind == sim::PlayerKind::nobody || addressee->kind == sim::PlayerKind::nobody)
        return std::nullopt;
    const bool war = notice.kind == Kind::peace_ended;
    // The kind indexes the table directly, which relies on both kinds passed above being numbered
    // below 9.
    Announcement said = announcement(kTreatyMessages[static_cast<std::size_t>(notice.kind)],
                                     most_populous_place(world, notice.from));
    said.banner = banner_of(world, notice.from);
    said.text = ui::tr(war ? "message.rival_war" : "message.rival_peace",
                       {player_name(*actor), player_name(*addressee)});
    said.view_check = false;
    log_line("%s: %s and %s", war ? "war" : "peace", label(*actor, notice.from).c_str(),
             label(*addressee, notice.to).c_str());
    return said;
}

// The game's outcome.

PresenterOutputs EventPresenter::game_events(const sim::World& world, std::uint8_t viewer,
                                             const std::vector<sim::GameEvent>& events,
                                             std::uint64_t now_ms) {
    using Kind = sim::GameEvent::Kind;
    // The log names every win and defeat; what is returned depends on the viewer. The whole batch
    // is handed on to defeated, which has to see events that come later in it.
    PresenterOutputs out;
    for (const sim::GameEvent& event : events) {
        const sim::Player* record = player_record(world, event.player);
        const std::string name =
            record != nullptr ? label(*record, event.player) : "player " + std::to_string(event.player);
        switch (event.kind) {
            case Kind::won:
                log_line("%s accomplished the mission!", name.c_str());
                if (event.player != viewer) break;
                // The end screen waits 5 seconds, so the announcement is heard first.
                expect_end_screen(sim::kGameWon, 5000, now_ms);
                if (record != nullptr && event.message == kMission) {
                    // Colours 0 to 3 have a mission message each, colour 2 taking 107 + 2 = 109.
                    // Any other colour has none and takes kRivalWon.
                    if (record->colour <= 3) {
                        Announcement said = announcement(kMission + record->colour);
                        said.video_tracks = 3;
                        out.emplace_back(std::move(said));
                    } else {
                        out.emplace_back(announcement(kRivalWon));
                    }
                } else {
                    // A win with another message number is announced with that number unchanged.
                    out.emplace_back(announcement(event.message));
                }
                break;
            case Kind::game_over:
                log_line("the game is over");
                // Put out before the viewer's own announcement and for every viewer, even when
                // game_over then adds nothing.
                out.emplace_back(ScoreUpdate{sim::kNoPlayer, true});
                game_over(world, viewer, event, record, name, now_ms, out);
                break;
            case Kind::defeated:
                log_line("%s is defeated", name.c_str());
                // The update names the defeated player and goes out whoever is watching, before
                // any announcement of the defeat.
                out.emplace_back(ScoreUpdate{event.player, false});
                defeated(world, viewer, event, events, now_ms, out);
                break;
            case Kind::arch_allowed:
                if (event.player != viewer) break;
                log_line("you may build a triumphal arch");
                out.emplace_back(announcement(kArch));
                break;
        }
    }
    return out;
}

void EventPresenter::game_over(const sim::World& world, std::uint8_t viewer, const sim::GameEvent& event,
                               const sim::Player* winner, const std::string& name, std::uint64_t now_ms,
                               PresenterOutputs& out) {
    const sim::Player* own = player_record(world, viewer);
    // Tells only a player who lost: the winner has his own event, a viewer without a record has
    // lost nothing, and one who has already won keeps that result.
    if (event.player == viewer || own == nullptr || own->won != 0) return;
    expect_end_screen(sim::kGameLost, 5000, now_ms);
    // Without a known winner or a mission message there is only the plain notice of defeat.
    if (winner == nullptr || event.message != kMission) {
        out.emplace_back(announcement(kLost));
        return;
    }
    if (winner->colour <= 3) {
        Announcement said = announcement(kMission + winner->colour);
        // The same messages as for the viewer's own win, but with 5 in place of 3, so the two
        // cases differ for whoever plays them.
        said.video_tracks = 5;
        out.emplace_back(std::move(said));
        return;
    }
    // A winner of another colour has no message number of his own, so the first one is sent with
    // his banner and a text that names him.
    Announcement said = announcement(kMission);
    said.banner = banner_of(world, event.player);
    said.text = rival_won_text(*winner, name);
    said.view_check = false;
    out.emplace_back(std::move(said));
}

void EventPresenter::defeated(const sim::World& world, std::uint8_t viewer, const sim::GameEvent& event,
                              const std::vector<sim::GameEvent>& batch, std::uint64_t now_ms,
                              PresenterOutputs& out) {
    using Kind = sim::GameEvent::Kind;
    using Reason = sim::GameEvent::Reason;
    if (event.player == viewer) {
        // Half a second instead of the 5 used elsewhere, because a video follows at once.
        expect_end_screen(sim::kGameLost, 500, now_ms);
        out.emplace_back(announcement(kLost));
        if (event.reason == Reason::bankrupt) {
            out.emplace_back(DirectVideo{998});
        } else {
            // Defeats other than bankruptcy alternate between two videos: the first, with the
            // counter at 0, plays 1010, the second 2020, the third 1010 again.
            out.emplace_back(DirectVideo{static_cast<std::uint16_t>(defeat_videos % 2 == 0 ? 1010 : 2020)});
            ++defeat_videos;
        }
        return;
    }
    Announcement said;
    // A rival's bankruptcy is told first and whoever caused it; otherwise a defeat is told only if
    // another player brought it about.
    if (event.reason == Reason::bankrupt) {
        said = announcement(kRivalBankrupt);
    } else if (event.other != sim::kNoPlayer) {
        // If the same batch allows the viewer an arch for this very defeat, the arch message tells
        // it already and a second one is left out. The whole batch is searched, so the order of
        // the two events does not matter.
        const bool arch = std::any_of(batch.begin(), batch.end(), [&](const sim::GameEvent& e) {
            return e.kind == Kind::arch_allowed && e.player == viewer && e.other == event.player;
        });
        if (arch) return;
        said = announcement(kRivalDefeated);
    } else {
        return;
    }
    said.banner = banner_of(world, event.player);
    out.emplace_back(std::move(said));
}

std::string EventPresenter::rival_won_text(const sim::Player& player, std::string_view name) const {
    if (banners_ != nullptr && player.colour < banners_->banners.size()) {
        const std::string& id = banners_->banners[player.colour].id;
        const std::size_t colon = id.find(':');
        // The part of the banner's id after the colon picks the sentence: "x:red" gives
        // "message.won.red". An id without a colon is used whole.
        const std::string key = "message.won." + (colon == std::string::npos ? id : id.substr(colon + 1));
        const std::string& text = ui::tr(key);
        // A result equal to the key counts as no entry, and the general sentence below is used
        // instead.
        if (text != key) return text;
    }
    // Prefers the player's own name and falls back on the label the caller passed.
    return ui::tr("message.won", {player.name.empty() ? std::string(name) : player.name});
}

// The notice line and the end-screen countdown.

void EventPresenter::notify(std::string text, std::string_view log, std::uint64_t now) {
    // There is room for one notice: a new one replaces the old at once and starts its time afresh.
    notice_ = std::move(text);
    notice_until_ = now + kNoticeMs;
    // A string_view need not end in a null character, so its length is passed along with it.
    if (!log.empty()) std::fprintf(stderr, "notice: %.*s\n", static_cast<int>(log.size()), log.data());
}

void EventPresenter::expect_end_screen(sim::GameOutcome outcome, std::uint64_t delay_ms,
                                       std::uint64_t now_ms) {
    // The first outcome stands. If a defeat with 500 ms and the game's end with 5000 ms arrive
    // together, the defeat's delay is kept. Once the end screen has been shown, no new countdown
    // starts.
    if (pending_end || end_screen_shown) return;
    pending_end = PendingEnd{outcome, delay_ms, now_ms, false};
}

std::optional<sim::GameOutcome> EventPresenter::end_screen_due(std::uint64_t now_ms, bool hold, bool paused) {
    if (!pending_end) return std::nullopt;
    PendingEnd& end = *pending_end;
    const std::uint64_t before = end.last_ms;
    // The time is taken on every call, held and paused ones included, so that a pause is not
    // subtracted in one piece when it ends.
    end.last_ms = now_ms;
    if (hold) {
        // Being held uses up the delay: the screen is due at the first call without a hold,
        // whatever time was left and even while paused.
        end.skip = true;
        return std::nullopt;
    }
    if (!paused) {
        // A clock that went backwards counts as no time passed, where the unsigned difference
        // would be huge.
        const std::uint64_t passed = now_ms > before ? now_ms - before : 0;
        // Takes off no more than is left, so the count stops at 0: with 300 ms left and 450
        // passed, it subtracts 300.
        end.remaining_ms -= std::min(passed, end.remaining_ms);
    }
    if (!end.skip && end.remaining_ms != 0) return std::nullopt;
    // Copied before the reset, because `end` refers into pending_end. The reset makes the outcome
    // come out just once.
    const sim::GameOutcome outcome = end.outcome;
    pending_end.reset();
    return outcome;
}

}  // namespace tavro::app
