/*
 * Turns a game setup into the words shown for it: labels, choices, current values, summaries and
 * the sentence of the victory conditions. A choice is a number from 0 up that picks a table entry,
 * either a catalogue key or a figure to be formatted, so the order of the tables carries the
 * meaning. For a current value, the cases that no choice describes are tried first, and the text
 * of the listed choice is the fallback. The summaries and the victory sentence read the rules
 * directly and share the same formatters. No state is kept between calls.
 */
#include "app/startup/setup_texts.h"

#include <array>
#include <bit>
#include <optional>
#include <span>

#include "app/startup/island_presets.h"
#include "sim/outcome/victory.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

using Item = SetupItem;
using Amount = sim::WorldSettings::Amount;

// clang-format off
constexpr std::array<std::string_view, kSetupItemCount> kLabelKeys = {
    "setup.refund", "setup.moving", "setup.trader", "setup.trader_reach", "setup.ore_veins",
    "setup.trade_carts", "setup.ships", "setup.units", "setup.speed", "setup.computer_cities",
    "setup.fertile_fields", "setup.droughts", "setup.volcanoes", "setup.plagues", "setup.fires",
    "setup.balance.bread", "setup.balance.hunting", "setup.balance.ships", "setup.cities_per_island", "setup.map",
    "setup.size", "setup.players", "setup.islands", "setup.island_sizes", "setup.villages",
    "setup.volcano_islands", "setup.gold_islands", "setup.starts", "setup.resources", "setup.computers",
    "setup.bug.classic_ai", "setup.ship_purchases", "setup.pirates", "setup.pirate_nests", "setup.reveal",
    "setup.cheats", "setup.island_preset", "setup.island_shapes", "setup.coast", "setup.outline",
    "setup.land", "setup.smallest_island", "setup.largest_island", "setup.size_spread", "setup.island_gap",
    "setup.ore_mountains", "setup.lakes", "setup.forest", "setup.veins", "setup.climate_crops",
    "setup.big_ore_veins", "setup.reveal_resources", "setup.win.inhabitants", "setup.win.class",
    "setup.win.class_inhabitants", "setup.win.money", "setup.win.balance", "setup.win.islands",
    "setup.win.eliminate", "setup.win.score", "setup.win.monument", "setup.win.time", "setup.win.all",
    "setup.win.computers", "setup.bug.fire_risk", "setup.bug.gallows", "setup.bug.robber_victims",
    "setup.bug.robber_flight", "setup.bug.goldsheep", "setup.bug.building_radius", "setup.bug.infertile_fields",
    "setup.bug.remote_trade", "setup.bug.remote_repair", "setup.bug.small_yard_warships", "setup.bug.native_land",
    "setup.bug.land_behind_walls", "setup.bug.ship_shots_through_walls", "setup.bug.towers_near_enemies"};

// Several tables share these two keys, and off also serves the conditions that a zero switches
// off, so a new wording in the catalogue changes all those places together.
constexpr std::string_view kOff = "setup.off";
constexpr std::string_view kOn = "setup.on";
// In this and the following tables the position is the choice number: choice 2 here reads the
// third key and shows the text for off. Moving a key gives its text to another choice without a
// compile error. The length has to cover what setup_choices reports for the item, since
// setup_value checks against that and not against the table.
constexpr std::array<std::string_view, 3> kMovingKeys = {"setup.moving.free", "setup.moving.rebuild", kOff};
constexpr std::array<std::string_view, 2> kTraderKeys = {"setup.trader.original", "setup.trader.market"};
constexpr std::array<std::string_view, 2> kTraderReachKeys = {"setup.trader_reach.original",
                                                              "setup.trader_reach.per4"};
constexpr std::array<std::string_view, 3> kOreVeinKeys = {"setup.ore_veins.game", "setup.ore_veins.finite",
                                                          "setup.ore_veins.endless"};
constexpr std::array<std::string_view, 2> kTradeCartKeys = {"setup.trade_carts.one", "setup.trade_carts.more"};
constexpr std::array<std::string_view, 2> kComputerCityKeys = {"setup.computer_cities.original",
                                                               "setup.computer_cities.scaled"};
constexpr std::array<std::string_view, 2> kFertileFieldKeys = {"setup.fertile_fields.original",
                                                               "setup.fertile_fields.all"};
// Off is choice 1 here. Its position differs from table to table: it is choice 2 for plagues and
// fires, and choice 0 for the monument.
constexpr std::array<std::string_view, 5> kDroughtKeys = {"setup.droughts.game", kOff, "setup.droughts.rare",
                                                          "setup.droughts.normal", "setup.droughts.frequent"};
constexpr std::array<std::string_view, 4> kVolcanoKeys = {"setup.volcanoes.game", kOff, kOn,
                                                          "setup.volcanoes.rare"};
// One table serves both plagues and fires, so a key moved or added for one changes the other as
// well.
constexpr std::array<std::string_view, 3> kOutbreakKeys = {"setup.outbreaks.original", "setup.outbreaks.rare",
                                                           kOff};
constexpr std::array<std::string_view, 2> kBreadKeys = {"setup.balance.bread.original",
                                                        "setup.balance.bread.revised"};
constexpr std::array<std::string_view, 2> kHuntingKeys = {"setup.balance.hunting.original",
                                                          "setup.balance.hunting.wider"};
constexpr std::array<std::string_view, 2> kLargeShipKeys = {"setup.balance.ships.original",
                                                            "setup.balance.ships.merchant"};
constexpr std::array<std::string_view, 2> kMapKeys = {"setup.map.original", "setup.map.own"};
constexpr std::array<std::string_view, 3> kIslandSizeKeys = {"setup.island_sizes.small", "setup.island_sizes.mixed",
                                                             "setup.island_sizes.large"};
constexpr std::array<std::string_view, 2> kStartKeys = {"setup.starts.spread", "setup.starts.together"};
// This table and the next are not interchangeable: resources read this one, where choice 0 is on,
// while ship purchases and elimination read the other, where choice 0 is off.
constexpr std::array<std::string_view, 2> kOnOffKeys = {kOn, kOff};
constexpr std::array<std::string_view, 2> kOffOnKeys = {kOff, kOn};
constexpr std::array<std::string_view, 3> kComputerKeys = {"setup.computers.game", kOff, kOn};
constexpr std::array<std::string_view, 3> kPirateKeys = {"setup.pirates.game", kOff, kOn};
constexpr std::array<std::string_view, 2> kPirateNestKeys = {"setup.pirate_nests.one", "setup.pirate_nests.per4"};
constexpr std::array<std::string_view, 3> kRevealKeys = {"setup.reveal.none", "setup.reveal.original",
                                                         "setup.reveal.all"};
constexpr std::array<std::string_view, 3> kCheatKeys = {"setup.cheats.code", "setup.cheats.start", kOff};
constexpr std::array<std::string_view, 3> kIslandShapeKeys = {"setup.island_shapes.templates",
                                                              "setup.island_shapes.mixed", "setup.island_shapes.own"};
constexpr std::array<std::string_view, 3> kCoastKeys = {"setup.coast.smooth", "setup.coast.natural",
                                                        "setup.coast.rugged"};
constexpr std::array<std::string_view, 3> kOutlineKeys = {"setup.outline.round", "setup.outline.long",
                                                          "setup.outline.branched"};
constexpr std::array<std::string_view, 3> kSpreadKeys = {"setup.size_spread.even", "setup.size_spread.mixed",
                                                         "setup.size_spread.giants"};
constexpr std::array<std::string_view, 3> kGapKeys = {"setup.island_gap.narrow", "setup.island_gap.normal",
                                                      "setup.island_gap.wide"};
constexpr std::array<std::string_view, 3> kShareKeys = {"setup.share.little", "setup.share.normal",
                                                        "setup.share.much"};
// Level 1 is entry 0, which is why class_text subtracts one before it asks for the name.
constexpr std::array<std::string_view, 4> kClassKeys = {"setup.win.class.settlers", "setup.win.class.citizens",
                                                        "setup.win.class.merchants", "setup.win.class.aristocrats"};
// Besides the setup choice, victory_text uses the monument value itself as an index here, so the
// positions must stay equal to the values 0 to 3 of that field.
constexpr std::array<std::string_view, 4> kMonumentKeys = {kOff, "setup.win.monument.castle",
                                                           "setup.win.monument.cathedral", "setup.win.monument.both"};
// Choice 0 asks for all conditions, choice 1 for any one of them. victory_text relies on this
// order when it maps the flag, true to 0 and false to 1.
constexpr std::array<std::string_view, 2> kWinAllKeys = {"setup.win.all.every", "setup.win.all.any"};
constexpr std::array<std::string_view, 2> kYesNoKeys = {"dialog.yes", "dialog.no"};
// clang-format on

// The items whose choices are catalogue texts as they stand; empty for the
// others.
std::span<const std::string_view> plain_choices(SetupItem item) {
    // The spans refer to constants at namespace scope, so they stay valid after the return. An
    // item without a case here is no error: the empty span sends setup_value on to the bug
    // switches and then to the numbers.
    switch (item) {
        case Item::moving:
            return kMovingKeys;
        case Item::trader:
            return kTraderKeys;
        case Item::trader_reach:
            return kTraderReachKeys;
        case Item::ore_veins:
            return kOreVeinKeys;
        case Item::trade_carts:
            return kTradeCartKeys;
        case Item::computer_cities:
            return kComputerCityKeys;
        case Item::fertile_fields:
            return kFertileFieldKeys;
        case Item::droughts:
            return kDroughtKeys;
        case Item::volcanoes:
            return kVolcanoKeys;
        case Item::plagues:
        case Item::fires:
            return kOutbreakKeys;
        case Item::bread:
            return kBreadKeys;
        case Item::hunting:
            return kHuntingKeys;
        case Item::large_ships:
            return kLargeShipKeys;
        case Item::map:
            return kMapKeys;
        case Item::island_sizes:
            return kIslandSizeKeys;
        case Item::starts:
            return kStartKeys;
        case Item::resources:
            return kOnOffKeys;
        case Item::computers:
            return kComputerKeys;
        case Item::pirates:
            return kPirateKeys;
        case Item::ship_purchases:
        case Item::win_eliminate:
            return kOffOnKeys;
        case Item::pirate_nests:
            return kPirateNestKeys;
        case Item::reveal:
            return kRevealKeys;
        case Item::cheats:
            return kCheatKeys;
        case Item::island_shapes:
            return kIslandShapeKeys;
        case Item::coast:
            return kCoastKeys;
        case Item::outline:
            return kOutlineKeys;
        case Item::size_spread:
            return kSpreadKeys;
        case Item::island_gap:
            return kGapKeys;
        case Item::forest:
            return kShareKeys;
        case Item::win_class:
            return kClassKeys;
        case Item::win_monument:
            return kMonumentKeys;
        case Item::win_all:
            return kWinAllKeys;
        case Item::win_computers:
            return kYesNoKeys;
        default:
            return {};
    }
}

// Signed counts and limits of the rules show as their 32-bit patterns, as
// the setup model compares them.
std::uint32_t bits_of(std::int32_t value) {
    // The cast keeps the bits, so 250 stays 250 while -1 becomes 4294967295. A negative count
    // therefore shows as a very large number, not with a sign.
    return static_cast<std::uint32_t>(value);
}

// The wide unsigned parameter takes counts of different widths without losing digits. Signed rule
// fields go through bits_of first; passed directly, -1 would widen to a number of twenty digits
// instead of its 32-bit pattern.
std::string decimal(std::uint64_t n) {
    return std::to_string(n);
}

// --- number texts ----------------------------------------------------------

// The digits with the language's separator before each group of three.
std::string grouped(std::uint32_t n) {
    const std::string digits = decimal(n);
    const std::string& separator = ui::tr("setup.thousands");
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three. For
        // 1234567 that happens at i = 1 with six left and at i = 4 with three left, giving 1, 234
        // and 567. The test for i = 0 keeps a number such as 500 from beginning with a separator.
        if (i != 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

// Zero stands for no limit and gets a word instead of a figure. Ships and units use this both for
// listed choices and for values of their own, so the two read alike.
std::string number_text(std::uint32_t n) {
    return n == 0 ? ui::tr("setup.unlimited") : decimal(n);
}

// The default branch takes the normal amount and also a number outside the enumeration, which a
// cast from a table entry could yield, so either way a catalogue text is chosen.
std::string amount_text(Amount amount) {
    switch (amount) {
        case Amount::none:
            return ui::tr("setup.amount.none");
        case Amount::few:
            return ui::tr("setup.amount.few");
        case Amount::many:
            return ui::tr("setup.amount.many");
        default:
            return ui::tr("setup.amount.normal");
    }
}

// A share of zero reads as the word for none and not as 0 percent; 15 is passed on as the figure
// 15 for the percent text.
std::string terrain_text(std::uint32_t n) {
    return n == 0 ? ui::tr("setup.amount.none") : ui::tr("setup.win.percent", {decimal(n)});
}

// Shared by the victory conditions whose choices are a table of thresholds; the size is a template
// parameter so that tables of different lengths fit. An entry of 0 means that the condition is not
// in force. The index is not checked here, so the caller must have compared it with the number of
// choices, as setup_value does.
template <std::size_t N>
std::string condition_text(const std::array<std::uint32_t, N>& table, std::size_t choice,
                           std::string_view key) {
    if (table[choice] == 0) return ui::tr(kOff);
    return ui::tr(key, {grouped(table[choice])});
}

// Whole hours are given in hours and other times in minutes: 120 becomes 2 hours, 90 stays 90
// minutes. Zero would read as 0 hours, so setup_value shows choice 0 as off and victory_text
// leaves out a time of zero before they get here.
std::string time_text(std::uint32_t minutes) {
    if (minutes % 60 == 0) return ui::tr("setup.win.hours", {decimal(minutes / 60)});
    return ui::tr("setup.win.minutes", {decimal(minutes)});
}

// --- values of their own ----------------------------------------------------

// The text of a value that no choice lists; none for a listed value.
std::optional<std::string> custom_value(const EndlessSetup& setup, SetupItem item) {
    // This test decides whether the value is unlisted; the switch below only formats it. An item
    // without a case gives no text even when the test says yes, and setup_value then shows the
    // choice that setup_choice reports.
    if (!setup_value_custom(setup, item)) return std::nullopt;
    const sim::Rules& rules = setup.rules;
    const sim::VictoryConditions& victory = rules.victory;
    const sim::WorldSettings& world = setup.world;
    const sim::WorldSettings::Landscape& landscape = world.landscape;
    switch (item) {
        case Item::refund:
            return ui::tr("setup.refund.partial", {decimal(rules.refund_percent)});
        case Item::ships:
            return number_text(bits_of(rules.ships));
        case Item::units:
            return number_text(bits_of(rules.units));
        case Item::cities_per_island:
            return decimal(bits_of(rules.cities_per_island));
        case Item::players:
            return decimal(world.players);
        case Item::gold_islands:
            return decimal(world.gold_islands);
        case Item::speed:
            return ui::tr("setup.speed.value", {decimal(bits_of(rules.game_speed))});
        // Reached only for a fixed size, because setup_value answers for an automatic one before
        // it calls this function.
        case Item::size:
            return ui::tr("setup.size.value", {decimal(world.width), decimal(world.height)});
        case Item::island_preset:
            return ui::tr("setup.island_preset.custom");
        case Item::land:
            return ui::tr("setup.win.percent", {decimal(landscape.land)});
        case Item::smallest_island:
            return ui::tr("setup.tiles", {decimal(landscape.min_side)});
        case Item::largest_island:
            return ui::tr("setup.tiles", {decimal(landscape.max_side)});
        case Item::ore_mountains:
            return terrain_text(landscape.mountains);
        case Item::lakes:
            return terrain_text(landscape.lakes);
        case Item::veins:
            return terrain_text(landscape.veins);
        case Item::win_inhabitants:
            return ui::tr("setup.win.number", {grouped(bits_of(victory.inhabitants))});
        case Item::win_class_inhabitants:
            return ui::tr("setup.win.number", {grouped(bits_of(victory.class_inhabitants))});
        case Item::win_score:
            return ui::tr("setup.win.number", {grouped(bits_of(victory.score))});
        case Item::win_money:
            return ui::tr("setup.win.gold", {grouped(bits_of(victory.money))});
        case Item::win_balance:
            return ui::tr("setup.win.balance.value", {grouped(bits_of(victory.balance))});
        case Item::win_islands:
            return ui::tr("setup.win.percent", {grouped(victory.islands)});
        case Item::win_time:
            return time_text(bits_of(victory.minutes));
        default:
            return std::nullopt;
    }
}

// --- the victory sentence ------------------------------------------------------

// The parts joined one by one, each "label: value".
class Conditions {
public:
    // Makes one part of label and value and hands it to add_text, so conditions with and without a
    // label are joined in the same way.
    void add(SetupItem item, const std::string& value) {
        add_text(ui::tr("setup.victory.part", {setup_label(item), value}));
    }
    void add_text(const std::string& part) {
        // The text so far goes back in as the first argument, which leaves the joining words to
        // the catalogue. Parts a, b and c give next(next(a, b), c), in the order they were added.
        // An empty text_ marks the first part, which stands without a joiner.
        text_ = text_.empty() ? part : ui::tr("setup.victory.next", {text_, part});
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

std::string class_text(const sim::VictoryConditions& victory) {
    // The level is held within 1 to 4 before it becomes a choice: 0 counts as 1 and 9 as 4.
    // Without the lower bound, level - 1 would wrap round to a huge index and setup_value would
    // return an empty name.
    const std::size_t level = std::clamp<std::size_t>(victory.class_, 1, 4);
    return ui::tr("setup.win.class.text",
                  {grouped(bits_of(victory.class_inhabitants)), setup_value(Item::win_class, level - 1)});
}

}  // namespace

std::string_view setup_label_key(SetupItem item) {
    // The enumeration value is the index, so the label keys must stand in the order of SetupItem.
    // A key missing at the end of the table would compile and leave an empty view, and the item
    // would then have no label.
    const auto index = static_cast<std::size_t>(item);
    return index < kSetupItemCount ? kLabelKeys[index] : std::string_view();
}

std::string setup_label(SetupItem item) {
    // An item without a key gets an empty label here, so the catalogue is not asked for an empty
    // key.
    const std::string_view key = setup_label_key(item);
    return key.empty() ? std::string() : ui::tr(key);
}

// Tries three sources in turn: the plain catalogue tables, the bug switches, then the figures in
// the switch below. An earlier source hides a later one, so an item given a plain table no longer
// reaches its case in the switch.
std::string setup_value(SetupItem item, std::size_t choice) {
    // The table reads below have no check of their own and depend on this one. When a table gets
    // shorter, the count from setup_choices must shrink with it.
    if (choice >= setup_choices(item)) return {};
    if (const auto keys = plain_choices(item); !keys.empty()) return ui::tr(keys[choice]);
    // The largest size_t is the answer for an item that is no bug switch. For the others the
    // choice text has the label key plus an ending: setup.bug.gallows with choice 0 becomes
    // setup.bug.gallows.fixed, with choice 1 setup.bug.gallows.original.
    if (bug_of(item) != static_cast<std::size_t>(-1)) {
        return ui::tr(std::string(setup_label_key(item)).append(choice == 0 ? ".fixed" : ".original"));
    }
    switch (item) {
        case Item::refund:
            // The first and last choices have words of their own, so the percent table covers just
            // choices 1 to 3 and is read one place lower: choice 2 takes entry 1.
            if (choice == 0) return ui::tr("setup.refund.none");
            if (choice == 4) return ui::tr("setup.refund.full");
            return ui::tr("setup.refund.partial", {decimal(kRefundPercents[choice - 1])});
        case Item::ships:
            return number_text(kShips[choice]);
        case Item::units:
            return number_text(kUnits[choice]);
        case Item::speed:
            return ui::tr("setup.speed.value", {decimal(kSpeeds[choice])});
        case Item::cities_per_island:
            return decimal(kCitiesPerIsland[choice]);
        case Item::size:
            // Choice 0 is the automatic size, which shifts the table by one: choice 1 takes
            // kSizes[0]. No setup is at hand in this overload, so the automatic text gets fixed
            // figures; the overload for a whole setup puts in the computed size.
            if (choice == 0) return ui::tr("setup.size.auto", {"500", "350"});
            return ui::tr("setup.size.value",
                          {decimal(kSizes[choice - 1].width), decimal(kSizes[choice - 1].height)});
        case Item::players:
            // The choices count up from two players, so choice 0 reads 2 and choice 3 reads 5.
            return decimal(choice + 2);
        case Item::islands:
            return amount_text(static_cast<Amount>(kIslandAmounts[choice]));
        case Item::villages:
        case Item::volcano_islands:
            return amount_text(static_cast<Amount>(kAmounts[choice]));
        case Item::gold_islands:
            // Choice 0 has a text of its own, so entry 0 of the table is not shown; it still has
            // to be there to keep the later entries in step with their choices.
            return choice == 0 ? ui::tr("setup.gold_islands.auto") : decimal(kGoldIslands[choice]);
        case Item::island_preset:
            return landscape_choice_name(choice);
        case Item::land:
            return ui::tr("setup.win.percent", {decimal(kLandShares[choice])});
        case Item::smallest_island:
            return ui::tr("setup.tiles", {decimal(kSmallest[choice])});
        case Item::largest_island:
            return ui::tr("setup.tiles", {decimal(kLargest[choice])});
        case Item::ore_mountains:
        case Item::lakes:
        case Item::veins:
            return terrain_text(kTerrainPercents[choice]);
        case Item::climate_crops:
        case Item::big_ore_veins:
        case Item::reveal_resources:
            // These three share one pair of endings, so each needs both keys in the catalogue:
            // setup.climate_crops gives setup.climate_crops.original and setup.climate_crops.all.
            return ui::tr(std::string(setup_label_key(item)).append(choice == 0 ? ".original" : ".all"));
        case Item::win_inhabitants:
            return condition_text(kWinInhabitants, choice, "setup.win.number");
        case Item::win_class_inhabitants:
            return condition_text(kWinClassInhabitants, choice, "setup.win.number");
        case Item::win_score:
            return condition_text(kWinScore, choice, "setup.win.number");
        case Item::win_money:
            return condition_text(kWinMoney, choice, "setup.win.gold");
        case Item::win_balance:
            return condition_text(kWinBalance, choice, "setup.win.balance.value");
        case Item::win_islands:
            return condition_text(kWinIslands, choice, "setup.win.percent");
        case Item::win_time:
            return choice == 0 ? ui::tr(kOff) : time_text(kWinMinutes[choice]);
        default:
            return {};
    }
}

// The order of the tests matters. The preset and the automatic size come first because they have
// complete texts that must not be wrapped as an own value; next come unlisted values, and what
// remains is a listed choice.
std::string setup_value(const EndlessSetup& setup, SetupItem item) {
    if (item == Item::island_preset && !island_preset(setup.world))
        return ui::tr("setup.island_preset.custom");
    if (item == Item::size && setup.auto_size != 0) {
        // The automatic size is taken from the settings that the setup works out, not from the
        // width and height stored in setup.world, so the text shows the size that world_settings
        // gives.
        const sim::WorldSettings sized = setup.world_settings();
        return ui::tr("setup.size.auto", {decimal(sized.width), decimal(sized.height)});
    }
    if (const auto own = custom_value(setup, item)) return ui::tr("setup.value.own", {*own});
    return setup_value(item, setup_choice(setup, item));
}

// One condition has its own catalogue text, so a language can word the singular freely; the figure
// is passed only from two up.
std::string victory_summary(const sim::VictoryConditions& victory) {
    const std::size_t n = victory_count(victory);
    if (n == 0) return ui::tr("setup.victory.none");
    if (n == 1) return ui::tr("setup.victory.one");
    return ui::tr("setup.victory.many", {decimal(n)});
}

std::string balance_summary(const sim::Rules& rules) {
    // Counts how many of four balance rules differ from the original, where 7 cities per island is
    // the original number. With 5 cities and the bread rule on, n is 2 and the text gets 2 and 4.
    // A fifth rule would need the test for 4 and the "4" in the text raised too.
    const std::size_t n = (rules.cities_per_island != 7 ? 1 : 0) + (rules.bread ? 1 : 0) +
                          (rules.hunting ? 1 : 0) + (rules.large_ship_holds ? 1 : 0);
    if (n == 4) return ui::tr("setup.balance.all");
    if (n == 0) return ui::tr("setup.balance.original");
    return ui::tr("setup.balance.some", {decimal(n), "4"});
}

std::string disasters_summary(const sim::Rules& rules) {
    // Zero is the original setting of each of the four, and a different value counts once whatever
    // it is, so this tells how many were changed and not how strong the disasters are.
    const std::size_t n = (rules.droughts != 0 ? 1 : 0) + (rules.volcanoes != 0 ? 1 : 0) +
                          (rules.plagues != 0 ? 1 : 0) + (rules.fires != 0 ? 1 : 0);
    if (n == 0) return ui::tr("setup.disasters.original");
    if (n == 1) return ui::tr("setup.disasters.one");
    return ui::tr("setup.disasters.many", {decimal(n)});
}

// The switches are reached through the member pointers in kBugEntries, so a new entry is counted
// without a change here. The loop leaves out the last entry, so the computer players' switch must
// stay at the end; an entry added behind it would be skipped in its place.
std::string bugs_summary(const sim::OriginalBugs& bugs) {
    std::size_t n = 0;
    // The computer players' switch is shown on another page.
    for (std::size_t i = 0; i + 1 < kBugEntries.size(); ++i) n += bugs.*(kBugEntries[i].field) ? 1 : 0;
    if (n == 0) return ui::tr("setup.bugs.none");
    if (n == 1) return ui::tr("setup.bugs.one");
    return ui::tr("setup.bugs.many", {decimal(n)});
}

// Uses the text of the preset's own row, so the summary and the row agree, also when the landscape
// fits no preset.
std::string islands_summary(const EndlessSetup& setup) {
    return setup_value(setup, Item::island_preset);
}

std::string victory_text(const sim::VictoryConditions& victory) {
    // The time is tested separately, so a time limit without other conditions still gives a
    // sentence. The parts below are then added in a fixed order, which is the order in which the
    // player reads them.
    const std::uint32_t required = sim::victory_required(victory);
    if (required == 0 && victory.minutes == 0) return {};
    Conditions parts;
    if (victory.inhabitants != 0) parts.add(Item::win_inhabitants, grouped(bits_of(victory.inhabitants)));
    // Class and number form one part under the class label. The number decides whether it appears;
    // a class with a number of zero is left out.
    if (victory.class_inhabitants != 0) parts.add(Item::win_class, class_text(victory));
    if (victory.money != 0)
        parts.add(Item::win_money, ui::tr("setup.win.gold", {grouped(bits_of(victory.money))}));
    if (victory.balance != 0) {
        parts.add(Item::win_balance, ui::tr("setup.win.balance.value", {grouped(bits_of(victory.balance))}));
    }
    if (victory.islands != 0)
        parts.add(Item::win_islands, ui::tr("setup.win.percent", {decimal(victory.islands)}));
    // Elimination has no value to show, so its text goes in without the label and value form.
    if (victory.eliminate) parts.add_text(ui::tr("setup.win.eliminate"));
    if (victory.score != 0) parts.add(Item::win_score, grouped(bits_of(victory.score)));
    if (victory.monument != 0) {
        // The value serves as the choice, and a number above 3 is shown as 3, since a larger one
        // would give an empty text.
        parts.add(Item::win_monument,
                  setup_value(Item::win_monument, std::min<std::size_t>(victory.monument, 3)));
    }
    if (victory.minutes != 0) parts.add(Item::win_time, time_text(bits_of(victory.minutes)));
    // Whether all conditions or any one must be met makes a difference from two up, so this part
    // is left out when just one bit is set in required.
    if (std::popcount(required) >= 2)
        parts.add(Item::win_all, setup_value(Item::win_all, victory.all ? 0 : 1));
    // Mentioned only when the flag is off; a sentence without this part means that it is on.
    if (!victory.computers) parts.add(Item::win_computers, ui::tr("dialog.no"));
    return ui::tr("setup.victory.text", {parts.text()});
}

}  // namespace tavro::app
