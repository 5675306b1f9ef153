/*
 * Turns simulation events, orders, messages and visible figures into effect requests, spoken
 * messages and shots reported to the music. The event handlers walk a list, work out a place in
 * tiles and pass it to at() or message(). at() sends the place through the view map, so set_view()
 * has to come first for placed effects to be heard. Variants come from one shared counter, so a
 * draw in one method shifts later choices in the others. figures() adds the sounds of running
 * animations, held back by a record of kinds for the current call and a memory of cycles across
 * calls.
 */
#include <cmath>

#include "app/sound/game_sound.h"
#include "app/windows/message_table.h"
#include "assets/figure_table.h"
#include "render/ship_trail.h"
#include "sim/construction/construction.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/military.h"
#include "sim/world/world.h"

namespace tavro::app {

namespace {

constexpr double kFine = 4096.0;  // fixed-point positions per tile

// Effects of the interface and of orders.
constexpr std::uint16_t kShipAttack = 79;
// Together with the attack numbers these start the runs from which order() picks: soldier attack
// 73 to 78, ship attack 79 to 82, soldier move 83 to 86, ship move 87 to 91. The runs touch, so a
// larger modulus in order() would reach into the next one.
constexpr std::uint16_t kShipMove = 87;
constexpr std::uint16_t kSoldierAttack = 73;
constexpr std::uint16_t kSoldierMove = 83;
constexpr std::uint16_t kSoldierKilled = 11;
constexpr std::uint16_t kWaves = 33;
constexpr std::uint16_t kFirstBird = 27;

// Serves both as a playback category and as an index into the speech switches; message() uses it
// both ways.
constexpr std::uint8_t kRoutesCategory = 8;

// Animations of one figure type each get a bit of the flat record.
constexpr std::size_t kAnimationsPerFigure = 256;

// The edges count as inside, unlike in within_view(). The first corner has to hold the smaller
// coordinates.
bool inside(const GameSound::Box& box, double x, double y) {
    return x >= box.first.x && x <= box.second.x && y >= box.first.y && y <= box.second.y;
}

// A mapped place strictly inside the view; not-a-number places are not.
bool within_view(const std::pair<float, float>& at) {
    return std::fabs(at.first) < 1.0f && std::fabs(at.second) < 1.0f;
}

}  // namespace

// Sounds requested later are placed with the map stored here, so it has to follow the view. Width
// and height are handed on with the shots in shot_heard(), the reach is used by scenery().
void GameSound::set_view(ViewMap map, float width, float height, audio::SceneryReach reach) {
    screen_map_ = std::move(map);
    view_width_ = width;
    view_height_ = height;
    reach_ = reach;
}

// Without a map there is no place, and the callers then drop the sound instead of calling an empty
// map.
std::optional<std::pair<float, float>> GameSound::mapped(double x, double y) const {
    if (!screen_map_) return std::nullopt;
    return screen_map_(x, y);
}

// An unknown place counts as off screen, which is what the voices are told for messages without
// one.
bool GameSound::on_screen(std::optional<std::pair<double, double>> place) const {
    if (!place) return false;
    const auto at = mapped(place->first, place->second);
    return at && within_view(*at);
}

std::uint32_t GameSound::next_variant_hash() {
    // The product is cut to 32 bits and its upper 16 bits are returned, so the result lies between
    // 0 and 65535. Counter 0 gives 0, counter 1 gives 2654435761 / 65536 = 40503. Neighbouring
    // counters thus give numbers far apart, while the sequence stays repeatable.
    const auto h =
        static_cast<std::uint32_t>(std::uint64_t{variant_counter_} * 2654435761u % (1ull << 32)) / 65536;
    ++variant_counter_;
    return h;
}

std::uint8_t GameSound::variant(std::uint8_t count) {
    // A count of 0 or 1 leaves nothing to choose: the counter stays where it is, and the modulo
    // below cannot divide by zero.
    if (count < 2) return 0;
    return static_cast<std::uint8_t>(next_variant_hash() % count);
}

// Effect 0 means no sound. A place outside the view is still requested with its view coordinates;
// only a place the map cannot give is dropped here.
void GameSound::at(std::uint16_t effect, double x, double y) {
    if (effect == 0 || !output_) return;
    if (const auto place = mapped(x, y)) effects_.request(effect, place->first, place->second);
}

void GameSound::at(std::uint16_t first, std::uint8_t count, double x, double y) {
    // Drawn before the test for 0, so a figure without a sound but with a count of 2 or more still
    // advances the counter. Moving the draw below the test would change the variants picked
    // afterwards.
    const std::uint8_t v = variant(count);
    // A figure without a sound names none, whatever its count says.
    if (first == 0) return;
    at(static_cast<std::uint16_t>(first + v), x, y);
}

void GameSound::click() {
    // 0, 0 is the middle of the view, whose edges lie at -1 and 1, so a click needs no map.
    if (output_) effects_.request(kClick, 0.0f, 0.0f);
}

void GameSound::order(bool ships, bool attack, double x, double y) {
    // One draw for each order, taken even when there is no output. With a hash of 40503 a ship
    // attack becomes 79 + 40503 % 4 = 82 and a soldier's move 83 + 3 = 86.
    const std::uint32_t h = next_variant_hash();
    std::uint16_t effect = 0;
    if (ships) {
        effect = static_cast<std::uint16_t>(attack ? kShipAttack + h % 4 : kShipMove + h % 5);
    } else {
        effect = static_cast<std::uint16_t>(attack ? kSoldierAttack + h % 6 : kSoldierMove + h % 4);
    }
    at(effect, x, y);
}

// Returns the flags that hold for the message and passes the same flags to the listener. The
// voices are asked first, because their answer can differ from the flags of the definition.
// Expects messages_ to be set.
std::uint16_t GameSound::message(std::uint32_t number, std::optional<std::pair<double, double>> place,
                                 std::optional<std::uint8_t> banner, std::string_view text, bool voiced) {
    const std::vector<MessageDefinition>& definitions = messages_->definitions;
    // A number past the table leaves this null: the message then has no voice and flags of 0, but
    // the listener is still told.
    const MessageDefinition* definition = number < definitions.size() ? &definitions[number] : nullptr;
    // With the speech switch of this category off the message ends here, before the listener, so
    // it is dropped altogether and not merely silent.
    if (definition != nullptr && definition->playback.category == kRoutesCategory &&
        !settings_.speech[kRoutesCategory]) {
        return 0;
    }
    std::uint16_t flags = 0;
    if (definition != nullptr) {
        // Only a voiced message with an output reaches the voices. Otherwise the flags of the
        // definition stand unchanged.
        flags = output_ && voiced ? voices_.message(definition->playback, on_screen(place))
                                  : definition->playback.flags;
    }
    if (listener_) listener_(number, flags, place, banner, text);
    return flags;
}

void GameSound::speak(std::uint16_t speech, std::uint8_t count) {
    if (output_) voices_.speak(speech, count);
}

void GameSound::stop_voices() {
    voices_.stop_all();
}

// Requests at most one building sound a call: the first placed building with a sound and a valid
// island ends the loop, so a row of buildings placed at once is heard once.
void GameSound::construction(const sim::World& world, const std::vector<sim::ConstructionEvent>& events) {
    for (const sim::ConstructionEvent& event : events) {
        if (event.kind != sim::ConstructionEvent::Kind::placed || event.type == nullptr) continue;
        if (event.type->build_sound == 0 || event.island >= world.islands.size()) continue;
        const sim::WorldIsland& island = world.islands[event.island];
        // Half the size moves the sound from the corner tile to the middle of the building: island
        // at 100, tile 10 and size 3 give 100 + 10 + 1.5 = 111.5.
        at(event.type->build_sound, island.x + event.x + event.type->size_x * 0.5,
           island.y + event.y + event.type->size_y * 0.5);
        return;
    }
}

// Gives the place in tiles, or nothing when the ship or soldier no longer exists or the island
// index is out of range. A building yields its stored tile without a shift to its middle.
std::optional<std::pair<double, double>> GameSound::place_of(const sim::World& world,
                                                             const sim::Target& target) const {
    switch (target.kind) {
        case sim::Target::kShip:
            if (const sim::Ship* ship = world.ship(target.id)) {
                double x = 0.0;
                double y = 0.0;
                render::ship_place(*ship, x, y);
                return std::make_pair(x, y);
            }
            return std::nullopt;
        case sim::Target::kBuilding:
            if (target.island < world.islands.size()) {
                const sim::WorldIsland& island = world.islands[target.island];
                return std::make_pair(static_cast<double>(island.x) + target.x,
                                      static_cast<double>(island.y) + target.y);
            }
            return std::nullopt;
        case sim::Target::kSoldier:
            if (const sim::Soldier* soldier = world.soldier(target.id)) {
                // Soldiers are kept in fixed-point positions: 6144 / 4096 is tile 1.5.
                return std::make_pair(soldier->x / kFine, soldier->y / kFine);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Reports the shot to the music separately from its effect, so shots of figures without a shot
// sound count too, and so do shots while there is no output.
void GameSound::shot_heard(double x, double y, std::uint64_t clock) {
    if (!music_) return;
    if (const auto place = mapped(x, y))
        music_->shot(place->first, place->second, view_width_, view_height_, clock);
}

// The event's actor is the sound's subject (the shooter, the castle's
// soldier, the landing ship) and its subject the sound's target.
void GameSound::combat(const sim::World& world, const assets::FigureTable& table,
                       const std::vector<sim::MilitaryEvent>& events, std::uint8_t player,
                       std::uint64_t clock) {
    using Kind = sim::MilitaryEvent::Kind;
    for (const sim::MilitaryEvent& event : events) {
        const double x = event.x / kFine;
        const double y = event.y / kFine;
        // Who has to be told depends on the event: the owner of a shelled building is the
        // subject's player, the owner of a trained unit the actor's. The cases below therefore
        // compare player with first, second or both.
        const std::uint8_t first = event.actor_player;
        const std::uint8_t second = event.subject_player;
        switch (event.kind) {
            case Kind::fired:
                if (const assets::FigureType* type = assets::defined_figure(table, event.figure)) {
                    at(type->shot_sound, type->shot_sound_count, x, y);
                }
                // Outside the test above, so a shot of an undefined figure still reaches the
                // music.
                shot_heard(x, y, clock);
                break;
            case Kind::shot_landed: {
                // The shooter's own figure decides the hit sound while the shooter exists and its
                // type has one. Otherwise the figure of the event decides; without that fallback a
                // shot that lands after its shooter is gone would be silent.
                const assets::FigureType* sounding = nullptr;
                std::uint16_t own = 0;
                if (event.actor.kind == sim::Target::kShip) {
                    if (const sim::Ship* ship = world.ship(event.actor.id)) own = ship->figure;
                } else if (event.actor.kind == sim::Target::kSoldier) {
                    if (const sim::Soldier* soldier = world.soldier(event.actor.id)) own = soldier->figure;
                }
                if (own != 0) sounding = assets::defined_figure(table, own);
                if (sounding == nullptr || sounding->hit_sound == 0) {
                    sounding = assets::defined_figure(table, event.figure);
                }
                if (sounding != nullptr) at(sounding->hit_sound, sounding->hit_sound_count, x, y);
                break;
            }
            case Kind::soldier_killed:
                at(kSoldierKilled, x, y);
                break;
            case Kind::building_shelled:
                if (second == player) message(15, place_of(world, event.subject), first, {}, true);
                // The attacker's player goes along as the banner, as it does for a landing below.
                break;
            case Kind::soldier_healed:
                // Both sides are told, and a player who is both gets a single message because the
                // two tests share one condition.
                if (first == player || second == player)
                    message(13, place_of(world, event.subject), {}, {}, true);
                break;
            case Kind::unit_trained:
                if (first == player) message(12, place_of(world, event.actor), {}, {}, true);
                break;
            case Kind::unit_limit:
                if (first == player) message(69, std::nullopt, {}, {}, true);
                break;
            case Kind::landed:
                if (second == player) message(16, place_of(world, event.actor), first, {}, true);
                break;
            case Kind::cursed:
                if (first == player) message(4, std::nullopt, {}, {}, true);
                break;
            default:
                break;
        }
    }
}

void GameSound::ships(const sim::World& world, const assets::FigureTable& table,
                      const std::vector<sim::ShipEvent>& events, std::uint8_t player, std::uint64_t clock) {
    using Kind = sim::ShipEvent::Kind;
    for (const sim::ShipEvent& event : events) {
        // The ship may be gone by the time its event is handled. at_ship then stays empty and the
        // messages go out without a place.
        const sim::Ship* ship = world.ship(event.ship);
        std::optional<std::pair<double, double>> at_ship;
        if (ship != nullptr) {
            double x = 0.0;
            double y = 0.0;
            render::ship_place(*ship, x, y);
            at_ship = std::make_pair(x, y);
        }
        std::optional<std::pair<double, double>> at_tile;
        // An island index out of range leaves at_tile empty, so the messages that use it still go
        // out, only without a place.
        if (event.island < world.islands.size()) {
            const sim::WorldIsland& island = world.islands[event.island];
            at_tile = std::make_pair(static_cast<double>(island.x) + event.x,
                                     static_cast<double>(island.y) + event.y);
        }
        const bool own = event.player == player;
        switch (event.kind) {
            case Kind::village_found:
                if (own) message(47, at_ship, {}, {}, true);
                break;
            case Kind::hideout_found:
                if (own) message(48, at_ship, {}, {}, true);
                break;
            case Kind::route_failing:
                if (own) message(93, at_ship, {}, {}, true);
                break;
            case Kind::launched:
                // The owner and the other players get different messages for the same launch; only
                // the latter carries the banner of the ship's player.
                if (own) {
                    message(6, at_ship, {}, {}, true);
                } else {
                    message(11, at_ship, event.player, {}, true);
                }
                break;
            case Kind::repaired:
                if (own) message(7, at_ship, {}, {}, true);
                break;
            case Kind::fleet_limit:
                if (own) message(71, std::nullopt, {}, {}, true);
                break;
            case Kind::attacked:
                if (own) {
                    std::optional<std::uint8_t> attacker;
                    // 255 stands for no other player, and the message then carries no banner.
                    if (event.other != 255) attacker = event.other;
                    message(event.value == 1 ? 5 : 8, at_ship, attacker, {}, true);
                }
                break;
            case Kind::sunk:
                if (own) message(9, at_ship, {}, {}, true);
                break;
            case Kind::cannons_fired:
                // at_ship is filled exactly when ship is not null, so this test also covers the
                // places read through at_ship below.
                if (ship != nullptr) {
                    if (const assets::FigureType* type = assets::defined_figure(table, ship->figure)) {
                        at(type->shot_sound, type->shot_sound_count, at_ship->first, at_ship->second);
                    }
                    shot_heard(at_ship->first, at_ship->second, clock);
                }
                break;
            case Kind::crops_explored:
                if (own) message(42, at_tile, {}, {}, true);
                break;
            case Kind::deposit_found:
                if (own) message(event.detail == 3 ? 44 : 43, at_tile, {}, {}, true);
                break;
            case Kind::offered_for_sale:
                if (!own) message(10, at_ship, event.player, {}, true);
                break;
            default:
                break;
        }
    }
}

// Requests at most one bird and one wave sound a call. In each group the first sound in list order
// that has a place within reach wins.
void GameSound::scenery(const std::vector<render::AmbientSound>& sounds) {
    bool bird = false;
    bool waves = false;
    for (const render::AmbientSound& sound : sounds) {
        const bool is_bird = sound.kind == 0;
        // The flags are set only once a place was found, so a sound out of reach does not keep a
        // later one of its group from being heard.
        if (is_bird ? bird : waves) continue;
        const auto place = mapped(sound.x, sound.y);
        if (!place) continue;
        const auto heard = audio::scenery_place(reach_, place->first, place->second);
        if (!heard) continue;
        (is_bird ? bird : waves) = true;
        const auto effect = static_cast<std::uint16_t>(is_bird ? kFirstBird + sound.variant : kWaves);
        if (output_) effects_.request(effect, heard->first, heard->second);
    }
}

// Handles one figure that stands for its kind, meaning its figure type and animation. The kind is
// marked for the current call, and a sound is requested only when its animation has entered
// another cycle since it was last handled.
void GameSound::figure_sound(const assets::FigureTable& table, std::uint16_t figure, std::uint8_t anim,
                             double x, double y, std::uint64_t clock) {
    const assets::FigureType* type = assets::defined_figure(table, figure);
    if (type == nullptr || anim >= type->anims.size()) return;
    const assets::FigureAnim& animation = type->anims[anim];
    if (!animation.present || animation.sound == 0) return;
    // Figure 3 with animation 5 gets bit 3 * 256 + 5 = 773, which is bit 5 of word 12. The
    // animation number has 8 bits, so the ranges of two figures cannot overlap.
    const std::size_t bit = std::size_t{figure} * kAnimationsPerFigure + anim;
    const std::size_t word = bit / 64;
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (word >= figures_seen_.size()) figures_seen_.resize(word + 1, 0);
    const auto place = mapped(x, y);
    // Has to come before the marking: a figure out of view must not hide another one of its kind
    // that is in view.
    if (!place || !within_view(*place)) return;
    figures_seen_[word] |= mask;
    // A word may be noted several times when several of its bits are set; figures() then just
    // clears it again.
    figures_marked_.push_back(static_cast<std::uint32_t>(word));
    // Package tables may hold counts and speeds whose product passes 32 bits.
    const std::uint64_t length = std::max<std::uint64_t>(std::uint64_t{animation.count} * animation.speed, 1);
    // A count of 12 and a speed of 100 make a cycle of 1200, so clock 2500 lies in cycle 2. The
    // least length of 1 above keeps an empty animation from dividing by zero.
    const std::uint64_t cycle = clock / length;
    const auto [entry, first_sight] = figure_memory_.try_emplace(FigureKey{figure, anim}, cycle);
    // The first sight only records the cycle, so a kind that comes into view does not sound at
    // once. After that a whole crowd of the same kind sounds at most once a cycle.
    if (first_sight || entry->second == cycle) return;
    entry->second = cycle;
    // The draw also decides whether there is a sound at all: with sound_count 4 and sound_count2 1
    // only variant 0 sounds and the other three stay silent.
    const std::uint8_t v = variant(animation.sound_count);
    if (v < animation.sound_count2 && output_) {
        effects_.request(static_cast<std::uint16_t>(animation.sound + v), place->first, place->second);
    }
}

bool GameSound::figure_marked(std::uint16_t figure, std::uint8_t anim) const {
    const std::size_t bit = std::size_t{figure} * kAnimationsPerFigure + anim;
    return bit / 64 < figures_seen_.size() &&
           (figures_seen_[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0;
}

void GameSound::figures(std::span<const std::vector<render::FigureInstance>* const> lists,
                        const std::vector<render::EffectFigure>& effects, const assets::FigureTable& table,
                        std::uint64_t clock, std::uint32_t speed, const Box& box) {
    // Leaving here is harmless for the record, since nothing has been marked yet.
    if (speed != 1) return;
    // Most figures share a kind already heard in this call: the flat record
    // passes them over before anything else is looked at.
    for (const std::vector<render::FigureInstance>* list : lists) {
        if (list == nullptr) continue;
        for (const render::FigureInstance& figure : *list) {
            // Half a tile moves the place to the middle of the figure's tile; the effects below
            // are used at their own place.
            const double x = figure.x + 0.5;
            const double y = figure.y + 0.5;
            if (!inside(box, x, y) || figure_marked(figure.figure, figure.anim)) continue;
            figure_sound(table, figure.figure, figure.anim, x, y, clock);
        }
    }
    for (const render::EffectFigure& effect : effects) {
        if (!inside(box, effect.x, effect.y) || figure_marked(effect.figure, effect.anim)) continue;
        figure_sound(table, effect.figure, effect.anim, effect.x, effect.y, clock);
    }
    // Clears only the words touched in this call instead of the whole record. Without this the
    // kinds marked now would stay silent in the following calls.
    for (const std::uint32_t word : figures_marked_) figures_seen_[word] = 0;
    figures_marked_.clear();
}

}  // namespace tavro::app
