/*
 * Checks how a game directory is found, opened and read: which folders count as an installation,
 * which language folder and keepsake folder belong to it, and which file on disk a name written in
 * any case leads to. The fixture tests build small made-up trees in a temporary folder with the
 * halvwrite helpers, open them through GameDirectory and compare the results with the paths that
 * were written. Environment variables are state shared by the whole process and steer both the
 * language choice and the search, so they are cleared before a test sets its own. A variable has
 * to be set before the directory is opened for it to affect the language folder.
 */
#include "assets/game_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "halvkit/core/files.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/texts_xml.h"

namespace ta = tavro::assets;
namespace hc = halvkit::core;
namespace hw = halvwrite;
namespace fs = std::filesystem;

namespace {

// Clears the variables the installation reads and puts them back afterwards.
class EnvironmentGuard {
public:
    EnvironmentGuard() {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "HOME", "HALVORIA_DIR"}) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv runs, because the pointer from getenv may not
            // outlive a change to the environment. An empty optional records "was unset", which
            // differs from a variable set to an empty string.
            saved_[name] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
            ::unsetenv(name);
        }
    }
    // Puts back the state seen by the constructor, whatever set() did in between. A variable that
    // was unset is removed again instead of being left behind as an empty string.
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // A copy would write the saved values back a second time when it ends, perhaps over values set
    // in the meantime.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    // Overwrites an existing value. It saves nothing itself: the change is undone by a living
    // guard, and just for the names listed in the constructor.
    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Languages en = 1, de = 2; 1001 is the atoll scenario's name.
std::string scenario_texts() {
    // 1005 repeats the German name of 1001, so one name leads to two numbers. 1006 exists in
    // German alone and has letters outside ASCII; its literal is split because a following "e"
    // would be read as part of the hex escape. 1007 exists in English alone and starts with a
    // character that Windows-1252 lacks.
    return hw::texts_xml({{1, "en"}, {2, "de"}}, {
                                                     {1001, {{1, "The Atoll"}, {2, "Das Atoll"}}},
                                                     {1005, {{2, "Das Atoll"}}},
                                                     {1006,
                                                      {{2,
                                                        "Gr\xC3\xB6\xC3\x9F"
                                                        "e"}}},
                                                     {1007, {{1, "\xE6\x9D\xB1!"}}},
                                                 });
}

// GoogleTest makes a new fixture object for each test, so a test starts with a cleared environment
// and an empty folder of its own.
class GameDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep runs in parallel apart, for example
        // "tavro-gamedir-4711-NamesTheFirstMissingKeyFile".
        dir_ =
            fs::temp_directory_path() / ("tavro-gamedir-" + std::to_string(::getpid()) + "-" + info->name());
        // Process ids are reused, so a folder left by an aborted run could have the same name.
        // Removing a path that does not exist is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the root so that the call can stand inside another one. EXPECT is used because the
    // ASSERT macros need a function returning void; a failed write is reported and the test goes
    // on.
    fs::path install(const fs::path& root, const hw::InstallationLayout& spec) {
        EXPECT_TRUE(hw::write_installation(root, spec).ok());
        return root;
    }

    void folder(const fs::path& root, std::string_view relative) {
        EXPECT_TRUE(hw::make_tree_folder(root, relative).ok());
    }

    void file(const fs::path& root, std::string_view relative, std::string_view text) {
        EXPECT_TRUE(hw::write_tree_file(root, relative, hw::as_bytes(text)).ok());
    }

    // On failure the error message is reported and an empty GameDirectory is returned, so the
    // caller's own checks still run without reading a value that is not there.
    static ta::GameDirectory opened(const fs::path& root) {
        auto r = ta::GameDirectory::open(root);
        EXPECT_TRUE(r.ok()) << (!r.ok() ? r.error().message : "");
        return r.ok() ? std::move(r).value() : ta::GameDirectory{};
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the variables
    // stay under its control for the whole test.
    EnvironmentGuard environment_;
    fs::path dir_;
};

}  // namespace

TEST_F(GameDirectoryTest, OpensTreesWhoseNamesDifferInCase) {
    // The position in a row matters: index 2 is the palette and index 3 the sprite sheet, and the
    // checks below use both. The first row takes the writer's default names, which must keep that
    // order.
    const std::vector<std::vector<std::string>> layouts = {
        hw::InstallationLayout{}.key_files,
        {"HAEUSER.COD", "FIGUREN.COD", "TOOLGFX/STADTFLD.COL", "GFX/STADTFLD.BSH"},
        {"haeuser.cod", "figuren.cod", "TOOLGFX/stadtfld.col", "Gfx/stadtfld.bsh"},
    };
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(layouts[i][3]);
        hw::InstallationLayout spec;
        spec.key_files = layouts[i];
        const fs::path root = install(dir_ / std::to_string(i), spec);
        const ta::GameDirectory game = opened(root);
        EXPECT_EQ(game.root, root);
        // The layout names no language folders and no archive, so these parts stay empty, and
        // opening succeeds without them.
        EXPECT_TRUE(game.language_path.empty());
        EXPECT_TRUE(game.keepsake_path.empty());
        EXPECT_EQ(game.texts, nullptr);
        // The result must carry the spelling on disk, not the one asked for: in the second layout
        // "gfx/stadtfld.bsh" gives "GFX/STADTFLD.BSH".
        EXPECT_EQ(game.resolve("gfx/stadtfld.bsh"), root / layouts[i][3]);
        // Backslashes separate folders just as slashes do.
        EXPECT_EQ(game.resolve("TOOLGFX\\STADTFLD.COL"), root / layouts[i][2]);
    }
}

TEST_F(GameDirectoryTest, NamesTheFirstMissingKeyFile) {
    struct Case {
        const char* label;
        std::vector<std::string> key_files;
        const char* missing;
    };
    // With no files at all, haeuser.cod is reported, so it is checked before the others. The other
    // cases lack one file each. In the last one Stadtfld.col exists but below Gfx, which shows
    // that the folder counts as well as the file name.
    const Case cases[] = {
        {"nothing", {}, "haeuser.cod"},
        {"no sprite sheet", {"Haeuser.cod", "Figuren.cod", "ToolGfx/Stadtfld.col"}, "gfx/stadtfld.bsh"},
        {"no figures", {"Haeuser.cod", "ToolGfx/Stadtfld.col", "Gfx/Stadtfld.bsh"}, "figuren.cod"},
        {"palette in the wrong folder",
         {"Haeuser.cod", "Figuren.cod", "Gfx/Stadtfld.col", "Gfx/Stadtfld.bsh"},
         "toolgfx/stadtfld.col"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hw::InstallationLayout spec;
        spec.key_files = c.key_files;
        const fs::path root = install(dir_ / c.label, spec);
        EXPECT_EQ(ta::GameDirectory::missing_file(root), std::string(c.missing));
        auto r = ta::GameDirectory::open(root);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::not_found);
        EXPECT_EQ(r.error().message,
                  root.native() + " does not look like an Halvoria installation (missing " + c.missing + ")");
    }
    // A root that does not exist is answered like an empty one, with the first key file and not
    // with an error of its own.
    EXPECT_EQ(ta::GameDirectory::missing_file(dir_ / "not there"), std::string("haeuser.cod"));
}

TEST_F(GameDirectoryTest, ChoosesTheLanguageFolderFromTheWishAndTheEnvironment) {
    struct Case {
        const char* label;
        std::vector<std::string> folders;
        const char* wish;
        std::vector<std::pair<const char*, const char*>> environment;
        const char* expected;  // null: no folder
    };
    // Together the cases fix the order: the wish, then the environment, then English, then the
    // first folder by name. With "fr:it" in LANGUAGE the first entry "fr" has no folder, and
    // neither "it" nor LANG is tried, so "en" wins. With ":de" the first entry is empty, C and
    // POSIX say nothing about a language, and LANG finally gives "it".
    const Case cases[] = {
        {"three-letter names and a German locale take the first",
         {"deu", "eng"},
         "",
         {{"LANG", "de_DE.UTF-8"}},
         "deu"},
        {"the environment's two-letter code is preferred",
         {"deu", "eng", "it"},
         "",
         {{"LANG", "it_IT.UTF-8"}},
         "it"},
        {"the wish comes before the environment", {"de", "it"}, "it", {{"LANG", "de_DE"}}, "it"},
        {"the whole wish comes before its primary language", {"pt", "pt_br"}, "PT_BR", {}, "pt_br"},
        {"the wish is cut at dot, at sign and hyphen", {"de", "en", "fr"}, "fr.UTF-8@euro", {}, "fr"},
        {"English when nothing else fits", {"de", "en", "fr"}, "", {{"LANG", "C"}}, "en"},
        {"only the first of LANGUAGE counts",
         {"de", "en", "it"},
         "",
         {{"LANGUAGE", "fr:it"}, {"LANG", "it"}},
         "en"},
        {"LANGUAGE's first entry", {"de", "en", "it"}, "", {{"LANGUAGE", "it:fr"}}, "it"},
        {"C and POSIX are skipped",
         {"de", "en", "it"},
         "",
         {{"LANGUAGE", ":de"}, {"LC_ALL", "C"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "it_IT"}},
         "it"},
        {"LC_ALL before LC_MESSAGES",
         {"de", "en", "it"},
         "",
         {{"LC_ALL", "de@euro"}, {"LC_MESSAGES", "it"}},
         "de"},
        {"the first in name order otherwise", {"zz", "ab"}, "", {}, "ab"},
        {"no language folders", {}, "de", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Ends with the loop body and so takes back this case's variables; otherwise a LANGUAGE
        // from one case would decide the next.
        EnvironmentGuard guard;
        for (const auto& [name, value] : c.environment) EnvironmentGuard::set(name, value);
        hw::InstallationLayout spec;
        spec.languages = c.folders;
        const fs::path root = install(dir_ / c.label, spec);
        // Gives this case a Loca folder with nothing in it. The check after the loop covers an
        // installation to which no such folder is added.
        if (c.folders.empty()) folder(root, "Loca");
        const auto found = ta::GameDirectory::language_folder(root, c.wish);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, root / "LOCA" / c.expected);
        // open() takes no wish, so its result can be compared just where the wish is empty. This
        // must happen while the guard still holds the case's variables.
        if (std::string_view(c.wish).empty()) {
            EXPECT_EQ(opened(root).language_path, *found);
        }
    }
    EXPECT_EQ(ta::GameDirectory::language_folder(install(dir_ / "no loca", {}), "de"), std::nullopt);
}

TEST_F(GameDirectoryTest, ChooseLanguageTakesOnlyAFittingFolderAndEnglishFallsBackToTheInstallation) {
    EnvironmentGuard::set("LANG", "fr_FR.UTF-8");
    hw::InstallationLayout spec;
    spec.languages = {"de", "fr"};
    // Both files answer to "text.cod", and their different spelling shows in the returned path
    // which of them was found.
    spec.files = {{"Text.cod", hw::Bytes{'r'}}, {"LOCA/de/TEXT.COD", hw::Bytes{'d'}}};
    const fs::path root = install(dir_ / "game", spec);
    ta::GameDirectory game = opened(root);
    EXPECT_EQ(game.language_path, root / "LOCA" / "fr");
    EXPECT_EQ(game.text_language(), "fr");

    // The wish is cut at the hyphen, so "de-AT" finds the folder "de".
    game.choose_language("de-AT");
    EXPECT_EQ(game.language_path, root / "LOCA" / "de");
    EXPECT_EQ(game.resolve("text.cod"), root / "LOCA" / "de" / "TEXT.COD");
    // LANG still says French here, so an empty wish keeps the earlier choice and does not ask the
    // environment again.
    game.choose_language("");
    EXPECT_EQ(game.language_path, root / "LOCA" / "de");
    game.choose_language("it");  // no Italian folder: the choice stays
    EXPECT_EQ(game.language_path, root / "LOCA" / "de");
    game.choose_language("en_GB");  // no English folder: the installation's own files
    EXPECT_TRUE(game.language_path.empty());
    // This installation has neither a language folder in use nor an archive with texts, so no
    // language is left to name. With texts but no folder the answer is "en", as the Wine prefix
    // test checks.
    EXPECT_EQ(game.text_language(), "");
    EXPECT_EQ(game.resolve("text.cod"), root / "Text.cod");
}

TEST_F(GameDirectoryTest, FindsTheKeepsakeFolderInAWinePrefix) {
    hw::WinePrefixLayout prefix_spec;
    // The users are deliberately not in name order. The keepsake folders follow the order of this
    // list, so index 1 belongs to alice.
    prefix_spec.users = {"bob", "alice"};
    auto made = hw::write_wine_prefix(dir_ / "prefix", prefix_spec);
    ASSERT_TRUE(made.ok());
    const hw::WinePrefix& prefix = made.value();
    folder(prefix.drive, "Users/Public/Documents");  // sorts first but has no keepsake folder

    struct Case {
        const char* label;
        std::optional<hw::Bytes> archive;
        bool texts;
    };
    // A damaged or empty archive must not stop the installation from opening; it leaves the texts
    // null.
    const Case cases[] = {
        {"readable archive", hw::keepsake_archive(scenario_texts()), true},
        {"damaged archive", hw::Bytes(800, 'x'), false},
        {"archive without texts", hw::keepsake_archive("<texts/>"), false},
        {"no archive", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hw::InstallationLayout spec;
        spec.archive = c.archive;
        // Each case gets a folder of its own below the prefix's installation folder, so the users
        // have to be found from further down the drive.
        const fs::path root = install(prefix.installation / c.label, spec);
        const ta::GameDirectory game = opened(root);
        EXPECT_EQ(game.texts != nullptr, c.texts);
        if (c.archive) {
            // The folder is expected for the damaged archive too: it depends on the archive being
            // there, not on its texts being readable.
            EXPECT_EQ(game.keepsake_path, prefix.keepsake_folders[1]);  // alice before bob
        } else {
            EXPECT_TRUE(game.keepsake_path.empty());
        }
    }

    // Outside a prefix there is no user folder to find.
    hw::InstallationLayout spec;
    spec.archive = hw::keepsake_archive(scenario_texts());
    const ta::GameDirectory plain = opened(install(dir_ / "plain", spec));
    EXPECT_NE(plain.texts, nullptr);
    EXPECT_TRUE(plain.keepsake_path.empty());
    EXPECT_EQ(plain.text_language(), "en");
}

TEST_F(GameDirectoryTest, ResolvesInLanguageFolderRootKeepsakeFolderThenNamedScenario) {
    EnvironmentGuard::set("LANG", "de_DE.UTF-8");
    hw::WinePrefixLayout prefix_spec;
    auto made = hw::write_wine_prefix(dir_ / "prefix", prefix_spec);
    ASSERT_TRUE(made.ok());
    const hw::WinePrefix& prefix = made.value();
    const fs::path keepsake = prefix.keepsake_folders[0];
    hw::InstallationLayout spec;
    spec.languages = {"de"};
    spec.archive = hw::keepsake_archive(scenario_texts());
    // The names overlap on purpose: order.txt lies in the language folder, the root and the
    // keepsake folder, root.txt in the last two, and keep.txt in the keepsake folder alone. Each
    // lookup below therefore shows which place comes first.
    spec.files = {
        {"LOCA/de/Order.txt", {}}, {"ORDER.TXT", {}}, {"Root.txt", {}}, {"SZENES/[[1001]]2.SZS", {}}};
    const fs::path root = install(prefix.installation, spec);
    file(keepsake, "order.txt", "");
    file(keepsake, "root.txt", "");
    file(keepsake, "Keep.TXT", "");

    const ta::GameDirectory game = opened(root);
    // Stops the test here, since the lookups below mean nothing if the keepsake folder was not
    // found.
    ASSERT_EQ(game.keepsake_path, keepsake);
    EXPECT_EQ(game.resolve("order.txt"), root / "LOCA/de/Order.txt");
    EXPECT_EQ(game.resolve("root.TXT"), root / "Root.txt");
    EXPECT_EQ(game.resolve("KEEP.txt"), keepsake / "Keep.TXT");
    // No file has this name, so "Das Atoll" is looked up in the texts, gives 1001, and the rest
    // "2.szs" is added to "[[1001]]".
    EXPECT_EQ(game.resolve("szenes/Das Atoll2.szs"), root / "SZENES/[[1001]]2.SZS");
    EXPECT_EQ(game.resolve("nothing.txt"), std::nullopt);

    // A file that exists under the old name is taken as it is.
    file(root, "SZENES/das atoll2.szs", "");
    // The file was written after the directory was opened and is still found, ahead of the
    // numbered one, so resolve must not rely on a listing made at opening.
    EXPECT_EQ(game.resolve("szenes/Das Atoll2.szs"), root / "SZENES/das atoll2.szs");
}

TEST_F(GameDirectoryTest, ResolvesNamedScenariosByTheirTextNumber) {
    EnvironmentGuard::set("LANG", "de_DE.UTF-8");
    hw::InstallationLayout spec;
    spec.languages = {"de"};
    spec.archive = hw::keepsake_archive(scenario_texts());
    spec.files = {{"SZENES/[[1001]]2.SZS", {}}, {"SZENES/[[1005]]4.szs", {}}, {"SZENES/[[1001]].Szm", {}}};
    const fs::path root = install(dir_ / "game", spec);
    const ta::GameDirectory game = opened(root);
    ASSERT_NE(game.texts, nullptr);
    ASSERT_EQ(game.text_language(), "de");

    struct Case {
        const char* name;
        const char* found;  // below the root, or null
    };
    // A name needs exactly the szenes folder, a known text and an extension. "Das Atoll3.szs"
    // fails although the text is known, because neither 1001 nor 1005 has a file ending in 3;
    // "2.szs" fails because nothing is left as a name before the digit.
    const Case cases[] = {
        {"szenes/Das Atoll2.szs", "SZENES/[[1001]]2.SZS"},
        {"SZENES\\das atoll2.SZS", "SZENES/[[1001]]2.SZS"},
        {"szenes/The Atoll2.szs", "SZENES/[[1001]]2.SZS"},  // the English name
        {"szenes/Das Atoll4.szs", "SZENES/[[1005]]4.szs"},  // 1001 has no such file, 1005 has
        {"szenes/Das Atoll.szm", "SZENES/[[1001]].Szm"},
        {"szenes/Das Atoll3.szs", nullptr},
        {"szenes/.szs", nullptr},
        {"szenes/Das Atoll2", nullptr},
        {"maps/Das Atoll2.szs", nullptr},
        {"x/szenes/Das Atoll2.szs", nullptr},
        {"szenes/Unknown2.szs", nullptr},
        {"szenes/2.szs", nullptr},
        {"Das Atoll2.szs", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = game.resolve_named_scenario(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(found, std::nullopt);
            // None of these names exists as a plain file either, so the general lookup must come
            // back empty as well.
            EXPECT_EQ(game.resolve(c.name), std::nullopt);
        } else {
            EXPECT_EQ(found, root / c.found);
            EXPECT_EQ(game.resolve(c.name), root / c.found);
        }
    }

    // A changed copy leaves the opened directory as it was. Without texts a name cannot be turned
    // into a number, so nothing is found although the file is there.
    ta::GameDirectory without_texts = game;
    without_texts.texts = nullptr;
    EXPECT_EQ(without_texts.resolve_named_scenario("szenes/Das Atoll2.szs"), std::nullopt);
}

TEST_F(GameDirectoryTest, ExpandFillsReferencesInWindows1252Texts) {
    EnvironmentGuard::set("LANG", "de_DE.UTF-8");
    hw::InstallationLayout spec;
    spec.languages = {"de"};
    spec.archive = hw::keepsake_archive(scenario_texts());
    const fs::path root = install(dir_ / "game", spec);
    ta::GameDirectory game = opened(root);
    EXPECT_EQ(game.expand("Willkommen auf [[1001]]!"), "Willkommen auf Das Atoll!");
    // Input and result are Windows-1252 while the texts are UTF-8: the stored bytes C3 B6 C3 9F
    // come out as F6 DF, and the C4 before the reference stays as it is.
    EXPECT_EQ(game.expand("\xC4[[1006]]"),
              "\xC4Gr\xF6\xDF"
              "e");
    // 1007 has no German text, so the English one is used even though German is chosen. Number 4
    // has no text at all, and its reference stays in place.
    EXPECT_EQ(game.expand("[[1007]] [[4]]"), "! [[4]]");  // what 1252 cannot show is dropped
    // 0x81 has no character in Windows-1252, yet it passes through, because bytes outside a
    // reference are not converted. A lone bracket is not taken for a reference.
    EXPECT_EQ(game.expand("\x81\xC4 no reference ["), "\x81\xC4 no reference [");
    // The language is worked out at each call, so clearing the path takes effect without opening
    // again.
    game.language_path.clear();  // English now
    EXPECT_EQ(game.expand("[[1001]]"), "The Atoll");

    game.texts = nullptr;
    EXPECT_EQ(game.expand("[[1001]]"), "[[1001]]");
}

TEST(GameDirectory, CleanPathTextRemovesBlanksAndOneQuoteAtEachEnd) {
    struct Case {
        const char* text;
        const char* cleaned;
    };
    // Blanks go first, then one quote at each end, then the blanks that were inside the quotes, so
    // "\" /spaced \"" becomes "/spaced". The ends are handled separately, which is why a quote at
    // one end alone is removed too. A text that is a single quote becomes empty, and of doubled
    // quotes one pair remains.
    const Case cases[] = {
        {" \"/home/me/Halvoria 1719\"\n", "/home/me/Halvoria 1719"},
        {"\t/plain/path\r\n", "/plain/path"},
        {"\"", ""},
        {"\"\"", ""},
        {"", ""},
        {" \t\r\n", ""},
        {"\" /spaced \"", "/spaced"},
        {"\"/only leading", "/only leading"},
        {"/only trailing\"", "/only trailing"},
        {"\"\"/two quotes\"\"", "\"/two quotes\""},
        {"/in \"the\" middle", "/in \"the\" middle"},
        {"'single'", "'single'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ta::GameDirectory::clean_path_text(c.text), c.cleaned);
    }
}

TEST_F(GameDirectoryTest, FromEnvironmentOpensHalvoriaDir) {
    // The unset case has to come first, because the loop sets the variable from then on and does
    // not remove it. The other values become empty once cleaned and must count as unset, down to
    // the same error message.
    for (const char* value : {static_cast<const char*>(nullptr), "", "  \n", "\"\"", " \" \" "}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        if (value != nullptr) EnvironmentGuard::set("HALVORIA_DIR", value);
        EXPECT_EQ(ta::environment_path("HALVORIA_DIR"), std::nullopt);
        auto r = ta::GameDirectory::from_environment();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, hc::ErrorKind::not_found);
        EXPECT_EQ(r.error().message, "environment variable HALVORIA_DIR is not set");
    }
    const fs::path root = install(dir_ / "Halvoria 1719", {});
    // Quotes, blanks and a line end around the value are removed, while the blank inside the
    // folder name stays.
    EnvironmentGuard::set("HALVORIA_DIR", " \"" + root.native() + "\"\n");
    auto r = ta::GameDirectory::from_environment();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().root, root);

    // This folder exists and even holds an installation one level down, but just the folder itself
    // is examined, so the first key file is reported missing.
    EnvironmentGuard::set("HALVORIA_DIR", dir_.native());
    r = ta::GameDirectory::from_environment();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message,
              dir_.native() + " does not look like an Halvoria installation (missing haeuser.cod)");
}

TEST_F(GameDirectoryTest, FoldersNamed1719AreSortedFoldersOnly) {
    const fs::path base = dir_ / "base";
    folder(base, "b 1719");
    folder(base, "A1719");
    folder(base, "1719");
    folder(base, "other");
    folder(dir_, "elsewhere");
    file(base, "file 1719.txt", "");
    // The link counts by its own name, although its target is called "elsewhere". The dangling
    // link leads to no folder and is left out.
    fs::create_directory_symlink(dir_ / "elsewhere", base / "link 1719");
    fs::create_directory_symlink(dir_ / "gone", base / "dangling 1719");
    EXPECT_EQ(ta::GameDirectory::folders_named_1719(base),
              (std::vector<fs::path>{base / "1719", base / "A1719", base / "b 1719", base / "link 1719"}));
    EXPECT_TRUE(ta::GameDirectory::folders_named_1719(dir_ / "missing").empty());

    std::vector<fs::path> list;
    // Adding the same base twice must leave four entries, since paths already in the list are not
    // added again.
    ta::add_named_below(list, base);
    ta::add_named_below(list, base);
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(GameDirectoryTest, HomeCandidatesSearchPrefixesOfWineCrossOverBottlesAndLaunchers) {
    const fs::path home = dir_ / "home";
    // The order is part of the check, as the whole list is compared: first plain folders in the
    // home, then the drives of Wine prefixes. Within .wine the drive's GOG Games comes before the
    // Program Files folders, and the drive's own top level is last. Heroic's prefixes may lie
    // directly in Prefixes or one level deeper in default.
    const std::vector<std::string> expected = {
        "GOG Games/Halvoria 1719",
        "GOG Games/Link 1719",
        "Games/Heroic/Halvoria1719",
        "Games/Halvoria 1719 Copy",
        "Applications/Halvoria 1719.app",
        ".wine/drive_c/GOG Games/Halvoria 1719",
        ".wine/drive_c/Program Files (x86)/Dawnpetal/Halvoria 1719",
        ".wine/drive_c/Program Files/Halvoria 1719 Gold",
        ".wine/drive_c/1719",
        "Library/Application Support/CrossOver/Bottles/Halvoria/drive_c/Program Files/GOG "
        "Galaxy/Games/Halvoria 1719",
        ".local/share/bottles/bottles/Games/drive_c/Program Files (x86)/Quorvane/Quorvane Game "
        "Launcher/games/"
        "Halvoria 1719",
        ".var/app/com.usebottles.bottles/data/bottles/bottles/B/drive_c/Program Files/GOG Games/Halvoria "
        "1719",
        "Games/Heroic/Prefixes/P/drive_c/GOG Games/Halvoria 1719",
        "Games/Heroic/Prefixes/default/Q/drive_c/GOG Games/Halvoria 1719",
        "Games/Lutris/drive_c/GOG Games/Halvoria 1719",
    };
    for (const std::string& path : expected) {
        // The link is skipped because a real folder of that name would stand in its way; it is
        // made after the loop, when its parent folder exists.
        if (path != "GOG Games/Link 1719") folder(home, path);
    }
    // Link and target are both expected in the list, so entries are told apart by path and not by
    // the folder they lead to.
    fs::create_directory_symlink(home / "Games/Halvoria 1719 Copy", home / "GOG Games/Link 1719");
    folder(home, "GOG Games/Other Game");
    file(home, "GOG Games/Halvoria 1719.txt", "");
    folder(home, "Games/Heroic/drive_c/GOG Games/Halvoria 1719");  // Heroic is no prefix of its own
    folder(home, ".wine/drive_c/users/me/Halvoria 1719");          // too deep

    std::vector<fs::path> wanted;
    for (const std::string& path : expected) wanted.push_back(home / path);
    EXPECT_EQ(ta::GameDirectory::home_candidates(home), wanted);

    // HOME is cleaned like any other path text, so quotes and a line end around it do no harm.
    EnvironmentGuard::set("HOME", " \"" + home.native() + "\" \n");
    const std::vector<fs::path> all = ta::GameDirectory::installation_candidates();
    // Must stop the test on failure, because the range below would otherwise run past the end of
    // the list.
    ASSERT_GE(all.size(), wanted.size());
    EXPECT_EQ(std::vector<fs::path>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(wanted.size())),
              wanted);
    // What follows the home folders depends on the machine running the test, so its entries are
    // checked just for their parent folder.
    for (std::size_t i = wanted.size(); i < all.size(); ++i) {
        EXPECT_EQ(all[i].parent_path(), fs::path("/Applications"));
    }
    EXPECT_TRUE(ta::GameDirectory::home_candidates(dir_ / "nobody").empty());
}

// The installation cuts locale names at more characters than texts.xml's reader does.
TEST(GameDirectory, PrimaryLanguageCutsLocaleNames) {
    // The name is cut at the first underscore, dot, at sign or hyphen and put in lower case, so
    // "_x" leaves nothing. "C" gets no special treatment here and becomes "c"; skipping it is part
    // of choosing the folder.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"},
        {"en@euro", "en"},
        {"pt-BR", "pt"},
        {"FR.ISO-8859-1", "fr"},
        {"C", "c"},
        {"", ""},
        {"_x", ""},
        {"Deu", "deu"},
    };
    for (const auto& [text, language] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ta::primary_language(text), language);
    }
    // This reader does not cut at the dot but at the hyphen after it, so the two functions cannot
    // stand in for each other.
    EXPECT_EQ(ta::KeepsakeTexts::primary_language("FR.ISO-8859-1"), "fr.iso");
}
