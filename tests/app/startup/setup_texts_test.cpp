/*
 * Checks the texts shown for a game's setup, from single labels and values up to page summaries
 * and the sentence of the victory conditions. An item leads to a catalogue key, and the language
 * in force decides the text and the grouping of large numbers. setup_value has two forms: one
 * names a choice by its position in the item's list, the other names what a setup holds now and
 * marks values outside the list. The language is shared by the whole process, so a test that
 * switches it affects whatever runs after it until English is set again.
 */
#include "app/startup/setup_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/startup/island_presets.h"
#include "ui/catalogue.h"

namespace tavro::app {
namespace {

using Item = SetupItem;

// The multiplication sign of the size texts, in Windows-1252.
const std::string kTimes = "\xD7";

// Every test leaves English in force, as a fresh program has it.
class SetupTexts : public testing::Test {
protected:
    // Runs even when a failed ASSERT leaves a test early, so German cannot leak into the next
    // test.
    void TearDown() override { EXPECT_TRUE(ui::set_language("en", {}, {})); }
};

// The expected texts for unchanged items, such as "8 times" for the speed, rest on these endless
// defaults.
EndlessSetup defaults() {
    return EndlessSetup::defaults(SetupScope::endless);
}

// A text the catalogue lacks comes back as its key.
bool from_the_catalogue(const std::string& text) {
    // Searches the whole text and not just its start, so a missing key inside a composed text is
    // found too.
    return !text.empty() && text.find("setup.") == std::string::npos &&
           text.find("dialog.") == std::string::npos;
}

TEST_F(SetupTexts, EveryItemAndChoiceHasItsTextInBothLanguages) {
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(ui::set_language(language, {}, {}));
        for (std::size_t i = 0; i < kSetupItemCount; ++i) {
            // Counting up and casting reaches each item only while the enumeration runs from 0
            // without gaps.
            const auto item = static_cast<Item>(i);
            SCOPED_TRACE(std::string(setup_label_key(item)));
            EXPECT_TRUE(setup_label_key(item).starts_with("setup."));
            EXPECT_TRUE(from_the_catalogue(setup_label(item))) << setup_label(item);
            ASSERT_GT(setup_choices(item), 0u);
            for (std::size_t choice = 0; choice < setup_choices(item); ++choice) {
                EXPECT_TRUE(from_the_catalogue(setup_value(item, choice)))
                    << choice << ": " << setup_value(item, choice);
            }
            // The count is the first position past the list; it must give an empty text, not a key
            // or a neighbour's text.
            EXPECT_EQ(setup_value(item, setup_choices(item)), "");
            EXPECT_TRUE(from_the_catalogue(setup_value(defaults(), item))) << setup_value(defaults(), item);
        }
    }
    // Numbers that are no item, Item::none among them, get empty texts, so a caller needs no check
    // of its own.
    for (const Item beyond : {Item::none, static_cast<Item>(79), static_cast<Item>(255)}) {
        EXPECT_EQ(setup_label(beyond), "");
        EXPECT_EQ(setup_label_key(beyond), "");
        EXPECT_EQ(setup_value(beyond, 0), "");
    }
}

TEST_F(SetupTexts, TheTextsOfChoices) {
    // The choice is a position in the item's list, not the stored value: choice 0 of players reads
    // 2, choice 4 of cities_per_island reads 31, and choice 3 of win_class, counted from 0, is the
    // fourth class. Amounts such as money are grouped by thousands, sizes are not.
    const struct {
        Item item;
        std::size_t choice;
        std::string text;
    } rows[] = {
        {Item::refund, 0, "None"},
        {Item::refund, 2, "50 %"},
        {Item::refund, 4, "Full"},
        {Item::moving, 2, "Off"},
        {Item::ships, 2, "200"},
        {Item::ships, 3, "Unlimited"},
        {Item::speed, 1, "8 times"},
        {Item::droughts, 1, "Off"},
        {Item::volcanoes, 2, "On"},
        {Item::cities_per_island, 4, "31"},
        {Item::size, 0, "Auto 500" + kTimes + "350"},
        {Item::size, 9, "4000" + kTimes + "4000"},
        {Item::players, 0, "2"},
        {Item::players, 10, "12"},
        {Item::islands, 0, "Few"},
        {Item::villages, 0, "None"},
        {Item::volcano_islands, 2, "Normal"},
        {Item::gold_islands, 0, "Automatic"},
        {Item::gold_islands, 7, "8"},
        {Item::resources, 0, "On"},
        {Item::classic_ai, 0, "Improved"},
        {Item::bug_gallows, 1, "As in Halvoria"},
        {Item::island_preset, 0, "Halvoria's island templates"},
        {Item::island_preset, 3, "Continents"},
        {Item::coast, 2, "Rugged"},
        {Item::outline, 0, "Compact"},
        {Item::forest, 2, "Much"},
        {Item::land, 7, "45 %"},
        {Item::largest_island, 13, "1000 tiles"},
        {Item::ore_mountains, 0, "None"},
        {Item::veins, 4, "100 %"},
        {Item::climate_crops, 1, "Every crop grows fully"},
        {Item::reveal_resources, 0, "As in Halvoria"},
        {Item::win_inhabitants, 0, "Off"},
        {Item::win_inhabitants, 1, "1,000"},
        {Item::win_inhabitants, 6, "50,000"},
        {Item::win_class_inhabitants, 1, "100"},
        {Item::win_money, 5, "2,500,000 gold"},
        {Item::win_balance, 4, "+2,500"},
        {Item::win_islands, 5, "100 %"},
        {Item::win_score, 5, "100,000"},
        {Item::win_class, 3, "Aristocrats"},
        {Item::win_monument, 0, "Off"},
        {Item::win_time, 0, "Off"},
        {Item::win_time, 1, "1 h"},
        {Item::win_time, 6, "8 h"},
        {Item::win_all, 1, "Any one"},
        {Item::win_computers, 0, "Yes"},
        {Item::win_computers, 1, "No"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(setup_label_key(row.item)) + " " + std::to_string(row.choice));
        EXPECT_EQ(setup_value(row.item, row.choice), row.text);
    }

    // The thousands separator belongs to the language: the same choice reads 2,500,000 in English
    // and 2.500.000 in German.
    ASSERT_TRUE(ui::set_language("de", {}, {}));
    EXPECT_EQ(setup_value(Item::win_money, 5), "2.500.000 Gold");
    EXPECT_EQ(setup_value(Item::win_inhabitants, 1), "1.000");
    EXPECT_EQ(setup_value(Item::largest_island, 13), "1000 Felder") << "sizes are not grouped";
}

TEST_F(SetupTexts, TheCurrentValueAlsoOfItsOwn) {
    // A value found in the item's list gets the plain text of that choice, any other gets "(own
    // value)" behind it: 1000 inhabitants are listed, 999 are not. Times in whole hours are shown
    // in hours, so 540 minutes read 9 h, while 90 stay 90 min. Victory class 0 is an exception,
    // shown as the lowest class without the mark.
    const struct {
        const char* label;
        void (*change)(EndlessSetup&);
        Item item;
        std::string text;
    } rows[] = {
        {"listed", [](EndlessSetup&) {}, Item::speed, "8 times"},
        {"ships 150", [](EndlessSetup& s) { s.rules.ships = 150; }, Item::ships, "150 (own value)"},
        {"999 inhabitants", [](EndlessSetup& s) { s.rules.victory.inhabitants = 999; }, Item::win_inhabitants,
         "999 (own value)"},
        {"1,000 inhabitants", [](EndlessSetup& s) { s.rules.victory.inhabitants = 1000; },
         Item::win_inhabitants, "1,000"},
        {"123,456 gold", [](EndlessSetup& s) { s.rules.victory.money = 123456; }, Item::win_money,
         "123,456 gold (own value)"},
        {"a balance of its own", [](EndlessSetup& s) { s.rules.victory.balance = 1234; }, Item::win_balance,
         "+1,234 (own value)"},
        {"90 minutes", [](EndlessSetup& s) { s.rules.victory.minutes = 90; }, Item::win_time,
         "90 min (own value)"},
        {"120 minutes", [](EndlessSetup& s) { s.rules.victory.minutes = 120; }, Item::win_time, "2 h"},
        {"9 hours", [](EndlessSetup& s) { s.rules.victory.minutes = 540; }, Item::win_time,
         "9 h (own value)"},
        {"a refund of 40 %",
         [](EndlessSetup& s) {
             // The percentage shows only with kind 1, so both fields have to be set.
             s.rules.refund = 1;
             s.rules.refund_percent = 40;
         },
         Item::refund, "40 % (own value)"},
        {"speed 6", [](EndlessSetup& s) { s.rules.game_speed = 6; }, Item::speed, "6 times (own value)"},
        {"auto size for four players", [](EndlessSetup&) {}, Item::size, "Auto 500" + kTimes + "350"},
        {"a listed size",
         [](EndlessSetup& s) {
             // The automatic size must be off, or width and height would not be what is shown.
             s.auto_size = 0;
             s.world.width = 700;
             s.world.height = 490;
         },
         Item::size, "700" + kTimes + "490"},
        {"a size of its own",
         [](EndlessSetup& s) {
             // Set directly, the height may exceed the 4000 that a world line accepts; the text
             // still has to show it.
             s.auto_size = 0;
             s.world.width = 800;
             s.world.height = 6000;
         },
         Item::size, "800" + kTimes + "6000 (own value)"},
        {"14 players", [](EndlessSetup& s) { s.world.players = 14; }, Item::players, "14 (own value)"},
        {"17 % land", [](EndlessSetup& s) { s.world.landscape.land = 17; }, Item::land, "17 % (own value)"},
        {"no mountains", [](EndlessSetup& s) { s.world.landscape.mountains = 0; }, Item::ore_mountains,
         "None"},
        {"veins 110 %", [](EndlessSetup& s) { s.world.landscape.veins = 110; }, Item::veins,
         "110 % (own value)"},
        {"9 gold islands", [](EndlessSetup& s) { s.world.gold_islands = 9; }, Item::gold_islands,
         "9 (own value)"},
        {"Halvoria's templates", [](EndlessSetup&) {}, Item::island_preset, "Halvoria's island templates"},
        {"own island values",
         [](EndlessSetup& s) {
             // Own shapes whose values match no preset are named as own values, without the "(own
             // value)" mark.
             s.world.island_shapes = sim::IslandShapes::own;
             s.world.landscape.land = 44;
         },
         Item::island_preset, "Own island values"},
        {"class 0 counts as settlers", [](EndlessSetup& s) { s.rules.victory.class_ = 0; }, Item::win_class,
         "Settlers"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EndlessSetup setup = defaults();
        row.change(setup);
        EXPECT_EQ(setup_value(setup, row.item), row.text);
    }
}

TEST_F(SetupTexts, PageSummariesForNoneOneAndMany) {
    const EndlessSetup ours = defaults();
    const EndlessSetup theirs = EndlessSetup::original(SetupScope::endless);

    sim::VictoryConditions victory;
    EXPECT_EQ(victory_summary(victory), "Endless game");
    victory.minutes = 60;
    EXPECT_EQ(victory_summary(victory), "One condition");
    // Together with the time limit above, this and the next line make three conditions.
    victory.inhabitants = 1000;
    victory.eliminate = true;
    EXPECT_EQ(victory_summary(victory), "3 conditions");

    EXPECT_EQ(balance_summary(ours.rules), "Tavrolan's balance");
    EXPECT_EQ(balance_summary(theirs.rules), "As in Halvoria");
    // Starts from the original rules, where none of the four balance changes is on, so the count
    // shows just what is switched here.
    sim::Rules rules = theirs.rules;
    rules.hunting = true;
    EXPECT_EQ(balance_summary(rules), "1 of 4 on");
    rules = theirs.rules;
    // A city limit other than the original counts as one change, like a switch; with bread that
    // makes 2 of 4.
    rules.cities_per_island = 12;
    rules.bread = true;
    EXPECT_EQ(balance_summary(rules), "2 of 4 on");

    rules = ours.rules;
    EXPECT_EQ(disasters_summary(rules), "As in Halvoria");
    // The summary counts the disasters that differ from the original, whatever their new value:
    // fires, droughts and volcanoes give 3.
    rules.fires = 2;
    EXPECT_EQ(disasters_summary(rules), "One changed");
    rules.droughts = 1;
    rules.volcanoes = 3;
    EXPECT_EQ(disasters_summary(rules), "3 changed");

    sim::OriginalBugs bugs;
    bugs.classic_ai = true;
    EXPECT_EQ(bugs_summary(bugs), "All fixed") << "the computer players' switch is not counted";
    bugs.gallows = true;
    EXPECT_EQ(bugs_summary(bugs), "One as original");
    // There are 15 switches in all; without classic_ai, which is left out of the count, 14 remain.
    EXPECT_EQ(bugs_summary(theirs.rules.bugs), "14 as original");

    EndlessSetup islands = ours;
    EXPECT_EQ(islands_summary(islands), "Halvoria's island templates");
    choose(islands, Item::island_preset, 3);
    EXPECT_EQ(islands_summary(islands), "Continents");
    // One changed value is enough for the landscape to stop matching the chosen preset, and its
    // name goes.
    islands.world.landscape.lakes = 5;
    EXPECT_EQ(islands_summary(islands), "Own island values");
}

TEST_F(SetupTexts, TheSentenceOfTheVictoryConditions) {
    sim::VictoryConditions endless;
    EXPECT_EQ(victory_text(endless), "");
    // These three fields only qualify other conditions, so on their own they must not start a
    // sentence.
    endless.computers = false;
    endless.all = false;
    endless.class_ = 2;
    EXPECT_EQ(victory_text(endless), "") << "without conditions and time limit nothing is said";

    sim::VictoryConditions two_parts;
    // With a single condition there is nothing to combine, so the "Needed" part is missing. That
    // computers cannot win is still said, because it differs from the default.
    two_parts.inhabitants = 10000;
    two_parts.computers = false;
    EXPECT_EQ(victory_text(two_parts), "Victory conditions: Inhabitants: 10,000; Computers can win: No.");

    sim::VictoryConditions time_only;
    time_only.minutes = 120;
    EXPECT_EQ(victory_text(time_only), "Victory conditions: Time limit: 2 h.");

    sim::VictoryConditions every;
    // Fills each part to fix the order of the sentence. class_ and class_inhabitants merge into
    // one part, and monument 7, past the last known value, reads like both monuments.
    every.inhabitants = 10000;
    every.class_ = 2;
    every.class_inhabitants = 2500;
    every.money = 250000;
    every.balance = 1000;
    every.islands = 50;
    every.eliminate = true;
    every.score = 25000;
    every.monument = 7;
    every.minutes = 90;
    every.all = false;
    every.computers = false;
    EXPECT_EQ(
        victory_text(every),
        "Victory conditions: Inhabitants: 10,000; Inhabitants of a class: 2,500 Citizens or higher; "
        "Treasury: 250,000 gold; Balance per minute: +1,000; Islands settled: 50 %; Defeat every opponent; "
        "Score: 25,000; Monument: Castle and cathedral; Time limit: 90 min; Needed: Any one; "
        "Computers can win: No.");

    sim::VictoryConditions two;
    // Class 9 is past the last class and reads as the highest, Aristocrats. Two conditions bring
    // in the "Needed" part, here with the default that all must be met.
    two.class_ = 9;
    two.class_inhabitants = 100;
    two.eliminate = true;
    EXPECT_EQ(victory_text(two),
              "Victory conditions: Inhabitants of a class: 100 Aristocrats or higher; Defeat every opponent; "
              "Needed: Every condition.");

    ASSERT_TRUE(ui::set_language("de", {}, {}));
    // Reuses the setup from above, so computers is still false and gives the second part. The
    // expected text is Windows-1252, with one byte for the umlaut.
    two_parts.inhabitants = 2500000;
    EXPECT_EQ(victory_text(two_parts),
              "Siegbedingungen: Einwohner: 2.500.000; Computer k\xF6nnen gewinnen: Nein.");
}

}  // namespace
}  // namespace tavro::app
