/*
 * Checks the list of savegame slots: its text file, its length, the file names of the slots and
 * the details shown for them. SaveSlots holds names, humans and metas as parallel vectors indexed
 * by slot, so they must keep one common length. parse_slots and set fill names and humans,
 * find_last_game corrects slot 0 by the file on disk, and read_slot_meta fills the metas that
 * slot_details turns into text. Names are Windows-1252 in memory and UTF-8 in the file.
 */
#include "app/startup/save_slots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "assets/building_table.h"
#include "halvkit/core/files.h"
#include "sim/save/savegame.h"
#include "sim/world/world.h"
#include "tests/support/temp_folder.h"

namespace tavro::app {
namespace {

// The length is the last named slot plus two, at least 12 and at most 10000: slot 15 gives 17, and
// slot 9999 gives 10000 with no free slot after it.
void expect_lengths(const SaveSlots& slots, std::size_t length) {
    EXPECT_EQ(slots.names.size(), length);
    EXPECT_EQ(slots.humans.size(), length);
    EXPECT_EQ(slots.metas.size(), length);
}

TEST(SlotsFile, Edges) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t slot;  // the slot the case looks at
        std::string slot_name;
        std::uint8_t humans;
        std::size_t length;
    };
    // Forty digits fit no integer type. As a slot number they drop the line; as a number of humans
    // they end at 255.
    const std::string forty(40, '9');
    // Fields are parted by a single space, so two spaces after the slot mean an empty humans
    // field, read as 0. A bad slot number or a missing name drops the line, while bad humans
    // merely become 0 or 255.
    const Case cases[] = {
        {"empty", "", 0, "", 0, 12},
        {"a header and a byte-order mark", "\xef\xbb\xbf# Tavrolan: savegame names\n", 0, "", 0, 12},
        {"a plain line", "3 2 Harbour town\n", 3, "Harbour town", 2, 12},
        {"a slot beyond the twelve", "15 1 far", 15, "far", 1, 17},
        {"slot 10000", "10000 1 never", 10000, "", 0, 12},
        {"a forty-digit slot", forty + " 1 never", 0, "", 0, 12},
        {"a letter in the slot", "3a 1 never", 3, "", 0, 12},
        {"a negative slot", "-3 1 never", 3, "", 0, 12},
        {"no name", "3 2", 3, "", 0, 12},
        {"no humans and no name", "3", 3, "", 0, 12},
        {"humans 300", "4 300 many", 4, "many", 255, 12},
        {"forty digits of humans", "4 " + forty + " many", 4, "many", 255, 12},
        {"humans -2", "4 -2 none", 4, "none", 0, 12},
        {"humans a word", "4 two none", 4, "none", 0, 12},
        {"empty humans", "4  two spaces", 4, "two spaces", 0, 12},
        {"spaces inside the name, blanks after it", "5 1 a  b   c \t\r\n", 5, "a  b   c", 1, 12},
        {"two lines for one slot", "3 1 first\n3 2 second\n", 3, "second", 2, 12},
        {"a name cleaned to nothing frees the slot", "3 1 first\n3 0 \x01\x02\n", 3, "", 0, 12},
        {"a name in UTF-8", "6 0 K\xc3\xb6ln", 6, "K\xf6ln", 0, 12},
        {"blanks around the line", "  \t7 1 x\t ", 7, "x", 1, 12},
        {"a comment line", "# 3 1 no\n", 3, "", 0, 12},
        {"slot 9999", "9999 3 last", 9999, "last", 3, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveSlots slots = parse_slots(c.text);
        expect_lengths(slots, c.length);
        // Slot 10000 lies outside the vectors, so for that case the length is the whole check.
        if (c.slot < slots.names.size()) {
            EXPECT_EQ(slots.names[c.slot], c.slot_name);
            EXPECT_EQ(slots.humans[c.slot], c.humans);
        }
    }
}

TEST(SlotsFile, WritesNamedSlotsOnly) {
    EXPECT_EQ(write_slots(SaveSlots()), "# Tavrolan: savegame names (slot, humans, name; UTF-8)\n");
    SaveSlots slots;
    slots.set(0, "lastgame", 0);
    slots.set(2, "K\xf6ln  am Rhein", 3);
    // Control characters are removed from a name, which leaves this one empty, so slot 4 gets no
    // line in the file.
    slots.set(4, "\x01\x7f", 1);
    slots.set(14, " trimmed ", 255);
    const std::string text = write_slots(slots);
    EXPECT_EQ(text,
              "# Tavrolan: savegame names (slot, humans, name; UTF-8)\n"
              "0 0 lastgame\n"
              "2 3 K\xc3\xb6ln  am Rhein\n"
              "14 255 trimmed\n");
    const SaveSlots read = parse_slots(text);
    EXPECT_EQ(write_slots(read), text);
    EXPECT_EQ(read.names[2], "K\xf6ln  am Rhein");
    EXPECT_EQ(read.humans[14], 255);
}

TEST(SaveSlotsSet, KeepsOneFreeSlotAfterTheLastNamed) {
    SaveSlots slots;
    slots.set(15, "far", 1);
    expect_lengths(slots, 17);
    // An empty name frees the slot, and the vectors shrink back to the minimum of 12.
    slots.set(15, "", 0);
    expect_lengths(slots, 12);

    slots.set(9999, "last", 2);
    expect_lengths(slots, 10000);
    EXPECT_EQ(slots.names[9999], "last");
    slots.set(10000, "beyond", 2);
    expect_lengths(slots, 10000);
    // The largest index must be turned down before any sum is made with it, as adding 2 would wrap
    // around to 1.
    slots.set(static_cast<std::size_t>(-1), "beyond", 2);
    expect_lengths(slots, 10000);

    slots.set(30, "middle", 1);
    // With the last slot freed, the length follows the highest name left: 30 plus 2 is 32.
    slots.set(9999, "", 0);
    expect_lengths(slots, 32);
    EXPECT_EQ(slots.names[30], "middle");

    slots.set(11, "eleven", 1);
    // Slot 11 is within the first twelve but needs a free one after it, hence 13 and not 12.
    slots.set(30, "", 0);
    expect_lengths(slots, 13);
}

TEST(SaveSlotsSet, KeepsTheMetaOfTheSlot) {
    SaveSlots slots;
    sim::SaveMeta meta;
    meta.width = 500;
    slots.metas[3] = meta;
    // Renaming a slot leaves its savegame alone, so the details already read stay valid.
    slots.set(3, "renamed", 2);
    ASSERT_TRUE(slots.metas[3].has_value());
    EXPECT_EQ(slots.metas[3]->width, 500u);
}

TEST(SlotFiles, NamesOfTheSlots) {
    const std::filesystem::path folder = "saves";
    EXPECT_EQ(slot_file(folder, 0), folder / "lastgame.tavro");
    EXPECT_EQ(slot_file(folder, 1), folder / "spiel01.tavro");
    EXPECT_EQ(slot_file(folder, 7), folder / "spiel07.tavro");
    EXPECT_EQ(slot_file(folder, 123), folder / "spiel123.tavro");
    EXPECT_EQ(slot_file(folder, 9999), folder / "spiel9999.tavro");
    // The number is padded to two digits and otherwise written in full, without a range check. The
    // expected digits are those of a 64-bit size_t.
    EXPECT_EQ(slot_file(folder, static_cast<std::size_t>(-1)), folder / "spiel18446744073709551615.tavro");
}

void touch(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary) << "not a savegame";
}

TEST(LastGame, FollowsTheFile) {
    tavro_test::TempFolder folder("slots");
    SaveSlots slots = parse_slots("0 3 my last one\n");
    find_last_game(slots, folder.path);
    EXPECT_EQ(slots.names[0], "");
    EXPECT_EQ(slots.humans[0], 0);

    // The file's existence is enough here; its content is no savegame and the slot is still named.
    touch(slot_file(folder.path, 0));
    slots = parse_slots("0 3 my last one\n");
    find_last_game(slots, folder.path);
    EXPECT_EQ(slots.names[0], "lastgame");
    EXPECT_EQ(slots.humans[0], 0);

    // Humans are kept if the list already calls the slot "lastgame"; under another name, as above,
    // they return to 0.
    slots = parse_slots("0 3 lastgame\n");
    find_last_game(slots, folder.path);
    EXPECT_EQ(slots.names[0], "lastgame");
    EXPECT_EQ(slots.humans[0], 3);

    std::filesystem::remove(slot_file(folder.path, 0));
    // A directory of that name does not count as a savegame, so the slot is cleared.
    std::filesystem::create_directory(slot_file(folder.path, 0));
    find_last_game(slots, folder.path);
    EXPECT_EQ(slots.names[0], "");
}

TEST(SlotMeta, OnlyTheSlotAskedFor) {
    tavro_test::TempFolder folder("slot_meta");
    SaveSlots slots = parse_slots("3 1 three\n5 1 five\n");
    for (const std::size_t slot : {3, 5}) touch(slot_file(folder.path, slot));
    // The same made-up meta in three slots serves as a marker: where it is still found,
    // read_slot_meta has not touched the slot.
    sim::SaveMeta meta;
    meta.player_name = "set by the test";
    slots.metas[3] = meta;
    slots.metas[5] = meta;
    slots.metas[8] = meta;  // a free slot

    read_slot_meta(slots, folder.path, 5);
    EXPECT_EQ(slots.metas[3], meta);
    EXPECT_FALSE(slots.metas[5].has_value());  // not an own savegame this version reads
    EXPECT_EQ(slots.metas[8], meta);

    // Without a slot number the whole list is read afresh, and even the free slot 8 loses its old
    // meta.
    read_slot_meta(slots, folder.path, std::nullopt);
    for (std::size_t slot = 0; slot < slots.metas.size(); ++slot)
        EXPECT_FALSE(slots.metas[slot].has_value()) << slot;

    slots.metas[3] = meta;
    // A slot past the end of the vectors is ignored and changes nothing.
    read_slot_meta(slots, folder.path, 4000);
    EXPECT_EQ(slots.metas[3], meta);
}

// The details come from the head of the file, whatever its length.
TEST(SlotMeta, FromTheHeadOfALargeSave) {
    tavro_test::TempFolder folder("slot_meta_large");
    SaveSlots slots = parse_slots("5 1 five\n");
    sim::World world(300, 200);
    world.players.emplace_back().name = "Ann";
    world.time_ms = 7200000;
    world.editor_state.assign(200000, 'x');
    const auto bytes =
        sim::write_game(world, assets::BuildingTable{}, nullptr, sim::SaveOptions{false, false});
    ASSERT_TRUE(bytes.ok());
    // Guards the set-up: with a small file the test would pass without showing anything about
    // large ones.
    ASSERT_GT(bytes.value().size(), 65536u);
    ASSERT_TRUE(halvkit::core::write_file_atomic(slot_file(folder.path, 5), bytes.value()).ok());
    read_slot_meta(slots, folder.path, std::nullopt);
    ASSERT_TRUE(slots.metas[5].has_value());
    EXPECT_EQ(slots.metas[5]->width, 300u);
    EXPECT_EQ(slots.metas[5]->player_name, "Ann");
    EXPECT_EQ(slots.metas[5]->game_time, 7200000u);
}

TEST(SlotDetails, PlayTimes) {
    struct Case {
        std::uint64_t milliseconds;
        const char* text;
    };
    // Minutes are cut off, not rounded, so 59999 ms is still 0:00. Hours run on past a day, and
    // the largest 64-bit value leaves 1551615 ms after its full hours, which is 25 minutes.
    const Case cases[] = {
        {0, "0:00 h"},
        {59999, "0:00 h"},
        {60000, "0:01 h"},
        {3600000, "1:00 h"},
        {3 * 3600000 + 5 * 60000 + 59999, "3:05 h"},
        {100 * 3600000ull + 59 * 60000, "100:59 h"},
        {~std::uint64_t{0}, "5124095576030:25 h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(save_time(c.milliseconds), c.text);
    }
}

TEST(SlotDetails, NamePlayTimeAndMap) {
    sim::SaveMeta meta;
    meta.width = 500;
    meta.height = 350;
    meta.game_time = 2 * 3600000 + 5 * 60000;
    meta.player_name = "Kapit\xe4n";
    EXPECT_EQ(save_details(meta), "Kapit\xe4n, played 2:05 h, map 500 x 350");
    // An empty player name is shown as a dash, so the line keeps its form.
    meta.player_name.clear();
    meta.edited = true;
    EXPECT_EQ(save_details(meta), "-, played 2:05 h, map 500 x 350, edited");

    SaveSlots slots = parse_slots("1 1 one\n2 1 two\n");
    slots.metas[2] = meta;
    const std::vector<std::string> details = slot_details(slots);
    ASSERT_EQ(details.size(), slots.names.size());
    // Slot 1 has a name but no meta, so its text is empty; the entry stays so that details and
    // slots share their index.
    EXPECT_EQ(details[1], "");
    EXPECT_EQ(details[2], save_details(meta));
}

}  // namespace
}  // namespace tavro::app
