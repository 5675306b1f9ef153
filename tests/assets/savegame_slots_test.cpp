/*
 * Checks how slot numbers and names are read from the SPIELNAME block of the game's settings text.
 * Hand-written texts pin the parser's rules case by case. Two further tests feed it what the
 * writer side produces: first a text built in memory, then the game.dat of a sample installation
 * written to a temporary folder. Expected slots take their file path from the writer's helper, so
 * a comparison of whole slots also shows that reader and writer agree on file names.
 */
#include "assets/savegame_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/game_directory.h"
#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/game_dat_writer.h"
#include "tools/halvwrite/sample_install.h"

namespace {

namespace ta = tavro::assets;
namespace hw = halvwrite;

// Builds an expected slot. The path comes from the writer and not from the parser's own
// savegame_file, which has a separate test with literal names below.
ta::SavegameSlot slot(std::uint32_t number, std::string name) {
    return ta::SavegameSlot{number, std::move(name), hw::savegame_path(number)};
}

std::string block(const std::string& lines) {
    return "Objekt: SPIELNAME\n" + lines + "EndObj\n";
}

TEST(SavegameSlots, ReadTheNamesOfTheSlotBlock) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<ta::SavegameSlot> expected;
    };
    // Numbers from 0 to 99 count. Digits are collected up to the comma, so 1a2 gives 12, and the
    // forty-digit number must be dropped, not wrapped round into a valid slot. Duplicates stay in
    // file order.
    const Case cases[] = {
        {"two slots",
         block("Name: 3, \"Harbour town\"\nName: 12, \"Spring\"\n"),
         {slot(3, "Harbour town"), slot(12, "Spring")}},
        {"slots 0 and 99", block("Name: 0, \"a\"\nName: 99, \"b\"\n"), {slot(0, "a"), slot(99, "b")}},
        {"slot 100 and beyond",
         block("Name: 100, \"a\"\nName: 1000000000000000000000000000000000000000, \"b\"\n"),
         {}},
        {"digits are joined across other characters", block("Name: 1a2, \"x\"\n"), {slot(12, "x")}},
        {"no comma, one quote, no digit, nothing after",
         block("Name: 3 \"a\"\nName: 3, \"a\nName: x, \"a\"\nName:\nName: , \"a\"\n"),
         {}},
        {"the name is the first quoted text", block("Name: 4, \"a,b\" \"c\"\n"), {slot(4, "a,b")}},
        {"tabs and carriage returns around the line",
         "\r\tObjekt: SPIELNAME\r\n\t\r Name: 5, \"Tab\"\r\n\tEndObj\r\n",
         {slot(5, "Tab")}},
        {"a Name line outside the block", "Objekt: OPTIONEN\nName: 1, \"x\"\nEndObj\nName: 2, \"y\"\n", {}},
        {"the block ends at EndObj",
         block("Name: 1, \"in\"\n") + "Name: 2, \"out\"\n" + block("Name: 3, \"again\"\n"),
         {slot(1, "in"), slot(3, "again")}},
        {"another object ends the block",
         "Objekt: SPIELNAME\nName: 1, \"a\"\nObjekt: X\nName: 2, \"b\"\n",
         {slot(1, "a")}},
        {"the same number twice", block("Name: 7, \"a\"\nName: 7, \"b\"\n"), {slot(7, "a"), slot(7, "b")}},
        {"names keep their bytes",
         block("Name: 8, \"Gr\xF6\xDF"
               "e\"\n"),
         {slot(8,
               "Gr\xF6\xDF"
               "e")}},
        {"no block at all", "Name: 1, \"a\"\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ta::parse_savegame_slots(c.text), c.expected);
    }
}

TEST(SavegameSlots, NameTheirFiles) {
    EXPECT_EQ(ta::savegame_file(0), "Savegame/game00.gam");
    EXPECT_EQ(ta::savegame_file(7), "Savegame/game07.gam");
    EXPECT_EQ(ta::savegame_file(42), "Savegame/game42.gam");
}

// The text form cannot carry a quote inside a name: slot 55 comes back as "Mid " because the name
// ends at the second quote. An empty name still makes a slot, while number 100 does not come back.
TEST(SavegameSlots, ReadWhatTheGameWrites) {
    const std::vector<hw::GameDatSlot> written = {
        {0, "First"}, {55, "Mid \"quoted\""}, {99, ""}, {100, "No"}};
    EXPECT_EQ(ta::parse_savegame_slots(hw::game_dat_text(written)),
              (std::vector<ta::SavegameSlot>{slot(0, "First"), slot(55, "Mid "), slot(99, "")}));
}

TEST(SavegameSlots, OfTheSampleInstallationNameItsSavegames) {
    tavro_test::TempFolder folder("sample_slots");
    ASSERT_TRUE(hw::write_sample_installation(folder.path).ok());
    auto directory = ta::GameDirectory::open(folder.path);
    ASSERT_TRUE(directory.ok());
    const auto game_dat = directory.value().resolve("game.dat");
    ASSERT_TRUE(game_dat.has_value());
    auto bytes = halvkit::core::read_file(*game_dat);
    ASSERT_TRUE(bytes.ok());
    const std::vector<ta::SavegameSlot> slots =
        ta::parse_savegame_slots(std::string(bytes.value().begin(), bytes.value().end()));
    const std::vector<hw::GameDatSlot> written = hw::sample_slots();
    // The sizes must match before the loop, since it indexes both lists with the same i.
    ASSERT_EQ(slots.size(), written.size());
    ASSERT_GE(slots.size(), 2u);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(slots[i].name);
        EXPECT_EQ(slots[i], slot(static_cast<std::uint32_t>(written[i].number), written[i].name));
        // The slot's path has to lead to a file that exists in the installation, not just to a
        // well-formed name.
        EXPECT_TRUE(directory.value().resolve(slots[i].file).has_value());
    }
}

}  // namespace
