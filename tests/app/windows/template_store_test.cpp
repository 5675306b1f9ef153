/*
 * Checks the text format of templates, the cleaning of their names, and the store that keeps them
 * as numbered text files in a folder. The format tests need no disk: they send hand-written, cut
 * and randomly damaged text through read_template and write_template. The store tests work on a
 * Folder, which points a TemplateStore at a path inside a temporary folder, and compare the
 * store's list with what lies on disk. That list is sorted by name, so an index is good only until
 * the next change.
 */
#include "app/windows/template_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "ui/catalogue.h"

namespace {

namespace fs = std::filesystem;
using tavro::app::BuildTemplate;
using tavro::app::BuildTool;
using tavro::app::clean_template_name;
using tavro::app::read_template;
using tavro::app::TemplateStore;
using tavro::app::write_template;
using Item = BuildTool::Layout::Item;

// The layout's origin is left at its default, and file stays empty unless given, because
// read_template sees only the text and knows no file.
BuildTemplate make(std::string name, std::int32_t width, std::int32_t height, std::vector<Item> items,
                   std::string file = {}) {
    BuildTemplate entry;
    entry.name = std::move(name);
    entry.layout.width = width;
    entry.layout.height = height;
    entry.layout.items = std::move(items);
    entry.file = std::move(file);
    return entry;
}

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Creates missing parent folders, so a test can write into a folder that does not exist yet. The
// stream is a temporary and closes at the end of its statement, so the text can be read back right
// after the call.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_of(const TemplateStore& store) {
    std::vector<std::string> names;
    for (const BuildTemplate& entry : store.templates) names.push_back(entry.name);
    return names;
}

std::vector<std::string> files_of(const TemplateStore& store) {
    std::vector<std::string> files;
    for (const BuildTemplate& entry : store.templates) files.push_back(entry.file);
    return files;
}

// Every entry below the folder, for showing that nothing was written
// elsewhere.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        found.push_back(fs::relative(entry.path(), root).generic_string());
    }
    // Directory iteration has no fixed order; sorting makes the result comparable.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(TemplateText, IsWrittenLineByLine) {
    // An item is written as id, dx, dy, rotation, width and height. The id is unsigned: 4294967295
    // has to come out whole and not as -1.
    EXPECT_EQ(write_template(make("Farm", 3, 2, {{5, 0, 0, 0, 2, 2}})),
              "# Tavrolan template\nname = Farm\nsize = 3 2\nitem = 5 0 0 0 2 2\n");
    // The name is Windows-1252 in the game and UTF-8 in the file.
    EXPECT_EQ(write_template(make("Stra\xDF"
                                  "e",
                                  4, 4, {{7, 1, 2, 3, 2, 1}, {4294967295u, 0, 0, 0, 1, 1}})),
              "# Tavrolan template\nname = Stra\xC3\x9F"
              "e\nsize = 4 4\nitem = 7 1 2 3 2 1\nitem = 4294967295 0 0 0 1 1\n");
}

TEST(TemplateText, ReadsBackWhatWasWritten) {
    std::mt19937 random(31);
    // Bytes above 0x7F take two or three bytes in UTF-8, so they test the conversion both ways.
    // The literal is split after \xDF because the e would be read as one more hex digit.
    const std::vector<std::string> names = {"Farm",
                                            "Stra\xDF"
                                            "e",
                                            "\x80uro docks", "Hafen 2", ""};
    for (const std::string& name : names) {
        BuildTemplate entry = make(name, 1 + static_cast<std::int32_t>(random() % 1024),
                                   1 + static_cast<std::int32_t>(random() % 1024), {});
        const std::size_t count = 1 + random() % 40;
        for (std::size_t i = 0; i < count; ++i) {
            Item item;
            item.id = 1 + static_cast<std::uint32_t>(random());
            item.width = 1 + static_cast<std::int32_t>(random() % std::min(16, entry.layout.width));
            item.height = 1 + static_cast<std::int32_t>(random() % std::min(16, entry.layout.height));
            // The reader drops an item that sticks out, so the offset stops at layout width minus
            // item width. In a layout 20 wide an item 8 wide gets random() % 13, at most 12, and
            // 12 + 8 = 20 still fits.
            item.dx = static_cast<std::int32_t>(random() %
                                                static_cast<unsigned>(entry.layout.width - item.width + 1));
            item.dy = static_cast<std::int32_t>(random() %
                                                static_cast<unsigned>(entry.layout.height - item.height + 1));
            item.rotation = static_cast<std::uint8_t>(random() % 4);
            entry.layout.items.push_back(item);
        }
        SCOPED_TRACE(write_template(entry).substr(0, 80));
        EXPECT_EQ(read_template(write_template(entry)), std::optional(entry));
    }
}

// What each kind of line does, one case per rule.
TEST(TemplateText, LinesAreReadOneByOne) {
    const Item seven{7, 0, 0, 0, 1, 1};
    // An item is judged against the size that holds at the end of the text. In the case with two
    // valid sizes, item 7 at 2 2 fits into 3 x 3 but not into the later 1 x 1 and is dropped,
    // while item 8 stays. A bad line costs only itself; the whole text is refused when no valid
    // size or no item is left.
    const struct {
        const char* what;
        std::string text;
        std::optional<BuildTemplate> read;
    } cases[] = {
        {"the smallest file", "size = 1 1\nitem = 7 0 0 0 1 1", make("", 1, 1, {seven})},
        {"no size", "name = A\nitem = 7 0 0 0 1 1\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"an item outside the size", "size = 2 2\nitem = 5 1 1 0 2 2\n", std::nullopt},
        {"only the items inside stay", "size = 2 2\nitem = 5 1 1 0 2 2\nitem = 6 1 0 0 1 2\n",
         make("", 2, 2, {{6, 1, 0, 0, 1, 2}})},
        {"size 0 4", "size = 0 4\nitem = 7 0 0 0 1 1\n", std::nullopt},
        {"size 1025 1", "size = 1025 1\nitem = 7 0 0 0 1 1\n", std::nullopt},
        {"one size number", "size = 4\nitem = 7 0 0 0 1 1\n", std::nullopt},
        {"an invalid later size is passed over", "size = 3 3\nsize = 0 1\nitem = 7 2 2 0 1 1\n",
         make("", 3, 3, {{7, 2, 2, 0, 1, 1}})},
        {"a valid later size wins", "size = 3 3\nitem = 7 2 2 0 1 1\nsize = 1 1\nitem = 8 0 0 0 1 1\n",
         make("", 1, 1, {{8, 0, 0, 0, 1, 1}})},
        {"items before the size", "item = 7 0 0 0 1 1\nsize = 1 1\n", make("", 1, 1, {seven})},
        {"bad items are skipped",
         "size = 16 16\nitem = 7 0 0 4 1 1\nitem = 7 -1 0 0 1 1\nitem = 0 0 0 0 1 1\nitem = 7 0 0 0 17 1\n"
         "item = 4294967296 0 0 0 1 1\nitem = 7 0 0 0 1\nitem = 7 0 0 0 1 1 1\nitem = 7 0 0 0 16 16\n",
         make("", 16, 16, {{7, 0, 0, 0, 16, 16}})},
        {"the largest id", "size = 1 1\nitem = 4294967295 0 0 0 1 1\n",
         make("", 1, 1, {{4294967295u, 0, 0, 0, 1, 1}})},
        {"a number runs into other text",
         "size = 1 1\nitem = 7 0 0 0 1 1x\nitem = 7, 0, 0, 0, 1, 1\nitem = 7 0 0 0 1\r 1\nitem = +7 0 0 0 1 "
         "1\n",
         std::nullopt},
        {"blanks and tabs between numbers", "size = 1 1\nitem =  \t7 \t0  0\t0 1  1 \t\n",
         make("", 1, 1, {seven})},
        {"numbers beyond 64 bits", "size = 1 1\nitem = 99999999999999999999 0 0 0 1 1\nitem = 7 0 0 0 1 1\n",
         make("", 1, 1, {seven})},
        {"the smallest 64-bit number", "size = -9223372036854775808 1\nsize = -9223372036854775809 1\n",
         std::nullopt},
        {"keys only in lower case, and with '='",
         "Name = A\nname: B\nSize = 1 1\nsize = 1 1\nitem = 7 0 0 0 1 1\n", make("", 1, 1, {seven})},
        {"the later name wins", "name = A\nname = B\nsize = 1 1\nitem = 7 0 0 0 1 1\n",
         make("B", 1, 1, {seven})},
        {"comments, blank lines and other keys",
         "# name = A\n\n  \t\nwhatever\ncolour = red\n  name   =   Mill  \nsize = 1 1\nitem = 7 0 0 0 1 1\n",
         make("Mill", 1, 1, {seven})},
        {"a byte-order mark and carriage returns",
         "\xEF\xBB\xBFname = Mill\r\nsize = 1 1\r\nitem = 7 0 0 0 1 1\r\n", make("Mill", 1, 1, {seven})},
        {"UTF-8 becomes Windows-1252", "name = M\xC3\xBChle \xE2\x82\xAC\nsize = 1 1\nitem = 7 0 0 0 1 1\n",
         make("M\xFChle \x80", 1, 1, {seven})},
        {"other bytes are taken as they are", "name = M\xFChle\nsize = 1 1\nitem = 7 0 0 0 1 1\n",
         make("M\xFChle", 1, 1, {seven})},
        {"the name is cleaned",
         "name = \tA\x01"
         "B  \nsize = 1 1\nitem = 7 0 0 0 1 1\n",
         make("AB", 1, 1, {seven})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_template(c.text), c.read);
    }
}

// The 5000 items share tile 0 0, so overlapping is no reason to drop one and only the limit
// applies. Ids count up from 1, so a last id of 4096 shows that the first lines were kept.
TEST(TemplateText, KeepsAtMost4096Items) {
    std::string text = "size = 1024 1024\n";
    for (int i = 0; i < 5000; ++i) text += "item = " + std::to_string(i + 1) + " 0 0 0 1 1\n";
    const auto read = read_template(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->layout.items.size(), 4096u);
    EXPECT_EQ(read->layout.items.back().id, 4096u);
}

// A file cut anywhere gives no template or the buildings up to the cut; only
// the last line may have been cut into another valid building.
TEST(TemplateText, ATruncatedFileKeepsWhatCameBefore) {
    // The twelve buildings of 8 x 9 all fit: the furthest right ends at 11 + 8 = 19 of 20, the
    // lowest at 2 + 9 = 11 of 12. A missing one is therefore due to the cut, not to its place.
    BuildTemplate whole = make("Harbour", 20, 12, {});
    for (std::int32_t i = 0; i < 12; ++i) {
        whole.layout.items.push_back(
            {static_cast<std::uint32_t>(20000 + i * 137), i, i % 3, static_cast<std::uint8_t>(i % 4), 8, 9});
    }
    const std::string text = write_template(whole);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto read = read_template(text.substr(0, cut));
        if (!read) continue;
        // Holds for a cut inside the size line too: "size = 20 1" is a valid size, but no item
        // follows it, so that text is refused.
        EXPECT_EQ(read->layout.width, 20);
        EXPECT_EQ(read->layout.height, 12);
        const auto& items = read->layout.items;
        ASSERT_LE(items.size(), whole.layout.items.size());
        // Leaves out the last item read. The form i + 1 < size() also works for an empty list,
        // where size() - 1 would wrap.
        for (std::size_t i = 0; i + 1 < items.size(); ++i) EXPECT_EQ(items[i], whole.layout.items[i]);
    }
}

// Whatever the bytes, a template read from them keeps the format's limits.
// The files are lines near the format, with bytes changed at random.
TEST(TemplateText, DamagedFilesStayWithinTheLimits) {
    // Values on both sides of the limits: 0 and 1 for sizes and ids, 16 and 17 for an item's side,
    // 1024 and 1025 for the layout's, then numbers too large for 32 and 64 bits, and a lone sign.
    const std::vector<std::string> numbers = {"-1",   "0",    "1",    "2",          "3",
                                              "4",    "7",    "15",   "16",         "17",
                                              "1023", "1024", "1025", "4294967296", "99999999999999999999",
                                              "-"};
    const std::vector<std::string> gaps = {" ", "\t", "  ", "\r", "", ",", " \r"};
    std::mt19937 random(1131);
    const auto pick = [&random](const std::vector<std::string>& from) {
        return from[random() % from.size()];
    };
    // Without this count the test would pass even if read_template refused everything.
    int read_some = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t lines = 1 + random() % 30;
        for (std::size_t line = 0; line < lines; ++line) {
            const unsigned kind = random() % 8;
            // An item line gets five to seven numbers. Only six make an item, so lines with one
            // too few and one too many are mixed in.
            const std::size_t count = kind == 0 ? 2 : kind == 1 ? 1 + random() % 3 : 5 + random() % 3;
            text += kind == 0 ? "size =" : kind == 1 ? "name = \xC3" : "item =";
            for (std::size_t i = 0; i < count; ++i)
                text += " " + pick(numbers) + (random() % 4 ? "" : pick(gaps));
            text += random() % 8 ? "\n" : "\r\n";
        }
        // Replaces up to three bytes. At least one line has been written, so text.size() in the
        // modulo is not zero.
        for (unsigned flips = random() % 4; flips > 0; --flips) {
            text[random() % text.size()] = static_cast<char>(random());
        }
        const auto read = read_template(text);
        if (!read) continue;
        ++read_some;
        const BuildTool::Layout& layout = read->layout;
        ASSERT_GE(layout.width, 1);
        ASSERT_LE(layout.width, 1024);
        ASSERT_GE(layout.height, 1);
        ASSERT_LE(layout.height, 1024);
        ASSERT_FALSE(layout.items.empty());
        ASSERT_LE(layout.items.size(), 4096u);
        for (const Item& item : layout.items) {
            ASSERT_GE(item.id, 1u);
            ASSERT_LE(item.rotation, 3);
            ASSERT_TRUE(item.dx >= 0 && item.dy >= 0 && item.width >= 1 && item.width <= 16 &&
                        item.height >= 1 && item.height <= 16);
            ASSERT_LE(item.dx + item.width, layout.width);
            ASSERT_LE(item.dy + item.height, layout.height);
        }
        // Cleaning a clean name changes nothing, so equality shows that read_template has already
        // cleaned it.
        ASSERT_EQ(clean_template_name(read->name), read->name);
    }
    EXPECT_GT(read_some, 0) << "the rounds should read some templates";
}

// The results show the order of the steps. Control bytes go before the cut: thirty of them in
// front of A and B do not use up the 24 places. The end is trimmed after the cut: in
// "abcdefghijklmnopqrstuvw yz1234" byte 24 is the blank, which goes as well and leaves 23 letters.
// As line breaks are dropped, a name cannot add an item line to the file.
TEST(TemplateName, IsCleaned) {
    const struct {
        std::string name;
        std::string cleaned;
    } cases[] = {
        {" Harbour\tside ", "Harbourside"},
        {"abcdefghijklmnopqrstuvw yz1234", "abcdefghijklmnopqrstuvw"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
        {std::string(30, '\x01') + "A\x7F"
                                   "B",
         "AB"},
        {"\r\n \t", ""},
        {"", ""},
        {"M\xFChle \x80 \xFF", "M\xFChle \x80 \xFF"},
        {"a\nitem = 1 0 0 0 1 1", "aitem = 1 0 0 0 1 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clean_template_name(c.name), c.cleaned);
    }
}

// Gives each test a store on its own folder, which does not exist until something is written
// there. temp has to stay above path: members are initialised in the order of their declaration,
// and path is built from temp.path.
struct Folder {
    tavro_test::TempFolder temp{"templates"};
    fs::path path = temp.path / "user" / "templates";
    TemplateStore store;
    Folder() { store.folder = path; }
    // Writes past the store, which learns of the file only at its next load.
    void put(const std::string& file, const BuildTemplate& entry) const {
        write_text(path / file, write_template(entry));
    }
};

const BuildTool::Layout kLayout = make("", 3, 2, {{5, 0, 0, 0, 2, 2}, {6, 2, 1, 1, 1, 1}}).layout;

// Names are sorted by byte value, so capitals come first and Zeta stands before alpha.
TEST(TemplateStore, LoadsTheTemplateFilesSortedByName) {
    Folder f;
    f.store.load();
    EXPECT_TRUE(f.store.templates.empty()) << "a missing folder holds no templates";

    f.put("1.txt", make("Zeta", 3, 2, kLayout.items));
    f.put("3.txt", make("alpha", 3, 2, kLayout.items));
    f.put("notes.txt", make("Beta", 3, 2, kLayout.items));
    // Without a name line the template is listed under its file's name, here Docks.
    write_text(f.path / "Docks.txt", "size = 1 1\nitem = 7 0 0 0 1 1\n");
    // The ending has to match in case too, so Upper is absent from the list below.
    write_text(f.path / "Docks.TXT", "name = Upper\nsize = 1 1\nitem = 7 0 0 0 1 1\n");
    write_text(f.path / "Beta.txt", "name = Beta\nsize = 1 1\nitem = 8 0 0 0 1 1\n");
    write_text(f.path / "broken.txt", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR");
    write_text(f.path / "cut.txt", "# Tavrolan template\nname = Cut\nsize = 3 2\nitem = 5 0 0");
    write_text(f.path / "empty.txt", "");
    // A folder whose name ends in .txt is no template, and the files inside it are not loaded.
    write_text(f.path / "folder.txt" / "inside.txt", write_template(make("Inside", 3, 2, kLayout.items)));
    f.store.load();
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"Beta", "Beta", "Docks", "Zeta", "alpha"}));
    const std::vector<std::string> files = files_of(f.store);
    // Skips the first two: both are called Beta, and the order of their files is left open here.
    EXPECT_EQ(std::vector(files.begin() + 2, files.end()),
              (std::vector<std::string>{"Docks.txt", "1.txt", "3.txt"}));
    EXPECT_EQ(f.store.templates[2].layout.items, (std::vector<Item>{{7, 0, 0, 0, 1, 1}}));

    fs::remove_all(f.path);
    f.store.load();
    EXPECT_TRUE(f.store.templates.empty()) << "loading starts afresh";
}

// The number follows the highest one in use, so the gap between 1.txt and 3.txt is not filled.
// Names taken on disk are passed over, also when a folder or a file that is no template holds
// them. 007.txt counts as 7, and 4294967296.txt is not counted. After 4294967295.txt comes
// 4294967296.txt, without wrapping to 0.
TEST(TemplateStore, AddsUnderTheNextFreeNumber) {
    const struct {
        const char* what;
        std::vector<std::string> stored;  // template files, loaded
        std::vector<std::string> others;  // files that are no templates
        std::string file;
    } cases[] = {
        {"an empty folder", {}, {}, "1.txt"},
        {"after the highest number", {"1.txt", "3.txt", "notes.txt"}, {}, "4.txt"},
        {"past a file that is no template", {"1.txt", "3.txt", "notes.txt"}, {"4.txt", "5.TXT"}, "5.txt"},
        {"leading zeros", {"007.txt"}, {}, "8.txt"},
        {"past a folder", {}, {"1.txt/x"}, "2.txt"},
        {"numbers beyond 32 bits", {"4294967296.txt", "2.txt"}, {}, "3.txt"},
        {"the largest 32-bit number", {"4294967295.txt"}, {}, "4294967296.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        for (const std::string& file : c.stored) f.put(file, make("Old " + file, 3, 2, kLayout.items));
        for (const std::string& file : c.others) write_text(f.path / file, "not a template\n");
        f.store.load();
        ASSERT_EQ(f.store.templates.size(), c.stored.size());
        ASSERT_TRUE(f.store.add(" New ", kLayout));
        ASSERT_EQ(f.store.templates.size(), c.stored.size() + 1);
        const BuildTemplate& added = f.store.templates.front();
        EXPECT_EQ(added.name, "New") << "sorted first";
        EXPECT_EQ(added.file, c.file);
        EXPECT_EQ(read_template(read_text(f.path / c.file)), std::optional(make("New", 3, 2, kLayout.items)));
    }
}

TEST(TemplateStore, AddKeepsOnlyTheLayoutsShape) {
    Folder f;
    BuildTool::Layout copied = kLayout;
    copied.origin_x = 40;
    copied.origin_y = 17;
    ASSERT_TRUE(f.store.add("Copied", copied));
    EXPECT_EQ(f.store.templates[0].layout, kLayout) << "the place it was copied from is not kept";

    // A file without items could not be read back, so add refuses the layout and leaves both the
    // list and the folder as they were.
    EXPECT_FALSE(f.store.add("Nothing", BuildTool::Layout{{}, 3, 3, 0, 0}));
    EXPECT_EQ(f.store.templates.size(), 1u);
    EXPECT_EQ(tree(f.path), std::vector<std::string>{"1.txt"});
}

TEST(TemplateStore, DefaultNamesAreFree) {
    const auto named = [](int number) { return tavro::ui::tr("template.default", {std::to_string(number)}); };
    // The English wording is compared only when English is in use; otherwise both sides are the
    // same literal.
    EXPECT_EQ(tavro::ui::current_language() == "en" ? named(1) : "Template 1", "Template 1");
    // Lower free numbers are not filled in: with 3, 4 and 5 in use the answer is 6, not 1.
    const struct {
        std::vector<std::string> names;
        std::string next;
    } cases[] = {
        {{}, named(1)},
        {{named(3), "Other"}, named(4)},
        {{named(1), named(2)}, named(3)},
        {{named(3), named(4), named(5)}, named(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        Folder f;
        // Put into the list by hand, without files: next_name goes by the names held in memory.
        for (const std::string& name : c.names) f.store.templates.push_back(make(name, 1, 1, {}));
        EXPECT_EQ(f.store.next_name(), c.next);
    }
    // An empty name takes the default one.
    Folder f;
    ASSERT_TRUE(f.store.add(" \t ", kLayout));
    EXPECT_EQ(f.store.templates[0].name, named(1));
}

TEST(TemplateStore, RenameRewritesTheSameFile) {
    Folder f;
    ASSERT_TRUE(f.store.add("Bakery", kLayout));
    ASSERT_TRUE(f.store.add("Chapel", kLayout));
    const std::string before = read_text(f.path / "1.txt");
    EXPECT_FALSE(f.store.rename(0, "  \t"));
    EXPECT_FALSE(f.store.rename(2, "Mill"));
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"Bakery", "Chapel"}));
    EXPECT_EQ(read_text(f.path / "1.txt"), before);

    ASSERT_TRUE(f.store.rename(0, "  Dairy "));
    // Dairy sorts after Chapel, so index 0 is now the other template. The file number stays with
    // its template, which is why 1.txt comes second.
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"Chapel", "Dairy"}));
    EXPECT_EQ(files_of(f.store), (std::vector<std::string>{"2.txt", "1.txt"}));
    EXPECT_EQ(read_template(read_text(f.path / "1.txt")), std::optional(make("Dairy", 3, 2, kLayout.items)));
    EXPECT_EQ(tree(f.path), (std::vector<std::string>{"1.txt", "2.txt"}));

    // A file that cannot be written leaves the store as it was.
    fs::create_directories(f.path / "2.txt.tmp" / "x");
    // Index 0 is Chapel in 2.txt. A folder with something in it holds the name 2.txt.tmp, so the
    // new text cannot be written, and the name in memory must not run ahead of the disk.
    EXPECT_FALSE(f.store.rename(0, "Eel"));
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"Chapel", "Dairy"}));
}

// The templates get 1.txt to 4.txt in order, and the list closes up after each removal: index 1 is
// first B, then C in 3.txt, then D in 4.txt.
TEST(TemplateStore, RemoveDeletesTheFile) {
    Folder f;
    for (const char* name : {"A", "B", "C", "D"}) ASSERT_TRUE(f.store.add(name, kLayout));
    EXPECT_FALSE(f.store.remove(4));
    ASSERT_TRUE(f.store.remove(1));
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_FALSE(fs::exists(f.path / "2.txt"));

    fs::remove(f.path / "3.txt");
    EXPECT_TRUE(f.store.remove(1)) << "a file deleted by hand is no error";
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"A", "D"}));

    // A deletion that fails keeps the template.
    fs::remove(f.path / "4.txt");
    // A plain remove cannot delete a folder that has something in it, so the deletion fails.
    fs::create_directories(f.path / "4.txt" / "x");
    EXPECT_FALSE(f.store.remove(1));
    EXPECT_EQ(names_of(f.store), (std::vector<std::string>{"A", "D"}));
}

// An ordinary file sits where the folder belongs, so add can neither create the folder nor write
// into it.
TEST(TemplateStore, AFolderThatCannotBeMadeStoresNothing) {
    Folder f;
    write_text(f.path, "a file where the folder should be");
    EXPECT_FALSE(f.store.add("Farm", kLayout));
    EXPECT_TRUE(f.store.templates.empty());
}

// Names are the player's; files are the store's own numbers, so no name
// reaches a path, and a file name that would lead out of the folder is
// never written or deleted.
TEST(TemplateStore, NothingLeavesTheFolder) {
    Folder f;
    const fs::path user = f.path.parent_path();
    write_text(user / "victim.txt", "keep");
    for (const char* name : {"../victim", "../../x", "/etc/x", "..\\..\\y", "a/b", "..", "victim.txt"}) {
        ASSERT_TRUE(f.store.add(name, kLayout)) << name;
    }
    // Renaming sorts the list again, so an index may meet a template that already has the new
    // name; the call has to succeed then too.
    for (std::size_t i = 0; i < f.store.templates.size(); ++i) ASSERT_TRUE(f.store.rename(i, "../renamed"));
    EXPECT_EQ(tree(user), (std::vector<std::string>{"templates", "templates/1.txt", "templates/2.txt",
                                                    "templates/3.txt", "templates/4.txt", "templates/5.txt",
                                                    "templates/6.txt", "templates/7.txt", "victim.txt"}));

    // Set by hand, since add picks its own numbers. The names lead upwards directly or through a
    // subfolder, are absolute, or are empty; write, rename and remove each have to refuse them.
    for (const char* file : {"../victim.txt", "..", "", "sub/../../victim.txt", "/tmp/victim.txt"}) {
        SCOPED_TRACE(file);
        TemplateStore store;
        store.folder = f.path;
        store.templates.push_back(make("Bad", 3, 2, kLayout.items, file));
        EXPECT_FALSE(store.write(store.templates[0]));
        EXPECT_FALSE(store.rename(0, "Other"));
        EXPECT_FALSE(store.remove(0));
        EXPECT_EQ(store.templates.size(), 1u);
    }
    EXPECT_EQ(read_text(user / "victim.txt"), "keep");
}

}  // namespace
