/*
 * Checks how the game's folder is found, asked for and remembered. The search and the start
 * language run in a child process, because they depend on environment variables and their output
 * is compared as a whole. The question runs in this process against FakeDialogs, which takes the
 * place of the system's message box and folder dialog, plays scripted answers and records what was
 * shown. Around these, the tests cover the texts, the line wrapping and the writing of the
 * settings file, where a failure must leave the old content alone.
 */
#include "app/startup/game_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/diagnostics.h"
#include "app/startup/system_dialogs.h"
#include "halvkit/core/ascii.h"
#include "halvkit/core/files.h"
#include "tests/app/startup_child.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/installation.h"
#include "ui/catalogue.h"

namespace fs = std::filesystem;
namespace tapp = tavro::app;
namespace hc = halvkit::core;
using tavro_test::run_startup;

namespace {

const std::string kNoneFound =
    "Tavrolan needs the files of an installed Halvoria (for example the GOG Marigold), but found none in the "
    "usual folders.";
const std::string kPrompt =
    "Please choose the folder of your Halvoria installation (the one with 1719.exe in it). Tavrolan "
    "remembers "
    "it.";
// Closes the fatal report, the one place where the player is told the two ways to name the folder
// without a dialog.
const std::string kHint = "\n(set HALVORIA_DIR or pass --game-dir)\n";

// A failed ASSERT leaves only this helper, not the test that called it; the failure is still
// recorded there.
void install(const fs::path& folder) {
    ASSERT_TRUE(halvwrite::write_installation(folder, halvwrite::InstallationLayout{}).ok());
}

// An installation without one of its key files (named as the game names it).
void install_without(const fs::path& folder, std::string_view missing) {
    halvwrite::InstallationLayout spec;
    // The names are compared in lower case, so missing has to be given that way. The check for
    // three remaining files catches a misspelt name, which would remove nothing and leave a
    // complete installation.
    std::erase_if(spec.key_files,
                  [&](const std::string& name) { return halvkit::core::ascii_lowered(name) == missing; });
    ASSERT_EQ(spec.key_files.size(), 3u);
    ASSERT_TRUE(halvwrite::write_installation(folder, spec).ok());
}

// Binary, so that line ends are compared as they were written. A file that cannot be opened reads
// as empty text.
std::string folder_file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string utf8(const fs::path& path) {
    return hc::path_to_utf8(path);
}

// Installations and folders in a temporary folder; English texts.
class GameFolder : public ::testing::Test {
protected:
    // A program started in this process before may have turned the boxes
    // off (--no-dialogs); these tests count the boxes shown.
    void SetUp() override {
        tapp::set_dialogs(true);
        ASSERT_TRUE(tavro::ui::set_language("en", {}, {}));
    }
    // Also undoes the switch to German that one of the tests makes, which would otherwise reach
    // the tests after it.
    void TearDown() override { EXPECT_TRUE(tavro::ui::set_language("en", {}, {})); }

    tavro_test::TempFolder temp{"game_folder"};
};

}  // namespace

TEST_F(GameFolder, SearchFollowsItsOrderOfPlaces) {
    const fs::path good = temp.path / "good";
    const fs::path other = temp.path / "other";
    const fs::path lacking = temp.path / "lacking";
    const fs::path deleted = temp.path / "deleted";
    const fs::path home = temp.path / "home";
    // One of the usual places, found by way of HOME; the rows with empty_home have nothing there
    // and so end in the question.
    const fs::path usual = home / "GOG Games" / "Halvoria 1719";
    const fs::path empty_home = temp.path / "empty home";
    install(good);
    install(other);
    install_without(lacking, "haeuser.cod");
    install(usual);
    fs::create_directories(empty_home);
    const std::string lacking_problem =
        "problem 1 " + utf8(lacking) + " does not look like an Halvoria installation (missing haeuser.cod)\n";
    // The search words a deleted folder like one that lacks its first key file. Only
    // folder_problem tells the two cases apart.
    const std::string deleted_line = "game folder from the settings: " + utf8(deleted) +
                                     " does not look like an Halvoria installation (missing haeuser.cod)\n";

    // output is the expected standard output of the child and log its expected error output. A
    // row's log stays empty unless a remembered folder had to be passed over.
    struct Row {
        const char* name;
        std::string game_dir, remembered, environment;
        fs::path home;
        std::string output, log;
    };
    const std::string none = "-";
    const std::string found_good = "directory " + utf8(good) + "\nask 0\nremembered \n";
    // A folder named on the command line or in HALVORIA_DIR is final: if it is bad, the search
    // ends with a problem and does not ask, even with a good folder remembered. A bad remembered
    // folder is only logged, and the search goes on to the usual places. Blank or merely quoted
    // values count as not given.
    const Row rows[] = {
        {"the command line first", utf8(good), utf8(other), utf8(other), home, found_good, ""},
        {"the command line tidied", "  \"" + utf8(good) + "\"  ", "", none, home, found_good, ""},
        {"a blank command line is none", "   ", "", utf8(good), home, found_good, ""},
        {"a bad command line is final", utf8(lacking), utf8(good), utf8(good), home,
         lacking_problem + "ask 0\nremembered \n", ""},
        {"HALVORIA_DIR before the settings", "", utf8(other), utf8(good), home, found_good, ""},
        {"a bad HALVORIA_DIR is final", "", utf8(good), utf8(lacking), home,
         lacking_problem + "ask 0\nremembered \n", ""},
        {"a blank HALVORIA_DIR is none", "", utf8(good), " \"\" ", home, found_good, ""},
        {"the remembered folder", "", utf8(good), none, home, found_good, ""},
        {"a deleted remembered folder, then the usual places", "", utf8(deleted), none, home,
         "directory " + utf8(usual) + "\nask 0\nremembered " + utf8(deleted) + "\n", deleted_line},
        {"the usual places", "", "", none, home, "directory " + utf8(usual) + "\nask 0\nremembered \n", ""},
        {"nothing anywhere: ask", "", "", none, empty_home,
         "problem 1 no Halvoria installation found in the usual folders\nask 1\nremembered \n", ""},
        {"a deleted remembered folder and nothing else", "", utf8(deleted), none, empty_home,
         "problem 1 no Halvoria installation found in the usual folders\nask 1\nremembered " + utf8(deleted) +
             "\n",
         deleted_line},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // HOME points into the temporary folder, so that an installation in the real home of
        // whoever runs the tests cannot be found.
        const auto run = run_startup({"search", row.game_dir, row.remembered, row.environment},
                                     {"HOME=" + utf8(row.home)});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, row.output);
        EXPECT_EQ(run.error, row.log);
    }
}

TEST_F(GameFolder, ProblemsOfAFolderInEnglishAndGerman) {
    const fs::path missing = temp.path / "nowhere";
    const fs::path complete = temp.path / "complete";
    // The letter outside ASCII shows that a path gets into the message as UTF-8 without being
    // changed.
    const fs::path lacking = temp.path / "Spiele \xC3\x84" / "lacking";
    const fs::path several = temp.path / "several";
    const fs::path one_good = temp.path / "one good";
    install(complete);
    install_without(lacking, "figuren.cod");
    // Created in the opposite order to the one expected in the message, which lists the names
    // sorted. The third folder lacks a key file and must not be listed.
    install(several / "Halvoria 1719 A");
    install(several / "1719-B");
    install_without(several / "old 1719", "gfx/stadtfld.bsh");
    // With just one complete installation inside, the message about several does not apply, and
    // the folder itself is reported as incomplete.
    install(one_good / "Halvoria 1719");
    install_without(one_good / "copy 1719", "haeuser.cod");

    EXPECT_EQ(tapp::folder_problem(complete), "");
    EXPECT_EQ(tapp::folder_problem(missing), "This folder does not exist (any more):\n" + utf8(missing));
    EXPECT_EQ(
        tapp::folder_problem(lacking),
        "This folder is not an Halvoria installation, the file figuren.cod is missing:\n" + utf8(lacking));
    EXPECT_EQ(tapp::folder_problem(several),
              "This folder holds several Halvoria installations. Please choose one of them:\n" +
                  utf8(several) + "\n1719-B\nHalvoria 1719 A");
    EXPECT_EQ(
        tapp::folder_problem(one_good),
        "This folder is not an Halvoria installation, the file haeuser.cod is missing:\n" + utf8(one_good));

    ASSERT_TRUE(tavro::ui::set_language("de", {}, {}));
    EXPECT_EQ(tapp::folder_problem(missing), "Diesen Ordner gibt es nicht (mehr):\n" + utf8(missing));
    EXPECT_EQ(
        tapp::folder_problem(lacking),
        "Dieser Ordner ist keine Installation von Halvoria, die Datei figuren.cod fehlt:\n" + utf8(lacking));
    EXPECT_EQ(
        tapp::folder_problem(several),
        "In diesem Ordner liegen mehrere Installationen von Halvoria. Bitte w\xC3\xA4hlt eine davon:\n" +
            utf8(several) + "\n1719-B\nHalvoria 1719 A");
    EXPECT_EQ(tapp::tr_utf8("game_folder.saved_invalid", {"x"}),
              "Der zuletzt gew\xC3\xA4hlte Spielordner l\xC3\xA4sst sich nicht mehr verwenden.\nx");
}

// An argument that itself contains {2} is not filled again, so a folder with such a name is shown
// as it is. A placeholder without an argument stays visible, and an unknown key comes back as its
// own text.
TEST_F(GameFolder, TextsForDialogsFillTheirPlaceholdersOnce) {
    EXPECT_EQ(tapp::tr_utf8("game_folder.not_installation", {"/g/{2}", "haeuser.cod"}),
              "This folder is not an Halvoria installation, the file haeuser.cod is missing:\n/g/{2}");
    EXPECT_EQ(tapp::tr_utf8("game_folder.not_installation", {"/g"}),
              "This folder is not an Halvoria installation, the file {2} is missing:\n/g");
    EXPECT_EQ(tapp::tr_utf8("game_folder.quit"), "Quit");
    EXPECT_EQ(tapp::tr_utf8("game_folder.no_such_key"), "game_folder.no_such_key");
}

TEST_F(GameFolder, AChosenParentOfOneInstallationOpensIt) {
    const fs::path one = temp.path / "one";
    const fs::path two = temp.path / "two";
    const fs::path mixed = temp.path / "mixed";
    const fs::path itself = temp.path / "itself";
    install(one / "GOG Halvoria 1719");
    install(two / "Halvoria 1719 A");
    install(two / "Halvoria 1719 B");
    install(mixed / "1719 good");
    // An incomplete neighbour does not count, so this parent still holds exactly one installation
    // and can be opened.
    install_without(mixed / "1719 bad", "toolgfx/stadtfld.col");
    install(itself);
    // The chosen folder is itself complete and therefore wins over the installation inside it.
    install(itself / "Halvoria 1719");

    const auto opened_one = tapp::open_chosen_folder(one);
    ASSERT_TRUE(opened_one.ok());
    EXPECT_EQ(opened_one.value().root, one / "GOG Halvoria 1719");

    const auto opened_two = tapp::open_chosen_folder(two);
    ASSERT_FALSE(opened_two.ok());
    // With two candidates nothing is guessed; the error is the one that opening the parent
    // directly gives.
    EXPECT_EQ(opened_two.error().message, tavro::assets::GameDirectory::open(two).error().message);

    const auto opened_mixed = tapp::open_chosen_folder(mixed);
    ASSERT_TRUE(opened_mixed.ok());
    EXPECT_EQ(opened_mixed.value().root, mixed / "1719 good");

    const auto opened_itself = tapp::open_chosen_folder(itself);
    ASSERT_TRUE(opened_itself.ok());
    EXPECT_EQ(opened_itself.value().root, itself);

    EXPECT_FALSE(tapp::open_chosen_folder(temp.path / "nowhere").ok());
}

// 70 letters, a blank and "b" make exactly 72 columns and stay on one line; with "bb" it is 73,
// and the last blank becomes the line break. A word longer than a line is kept whole, and an
// existing line break starts the count anew.
TEST(WrapMessage, BreaksAtTheLastBlankWithin72Columns) {
    const std::string a70(70, 'a');
    const std::string a80(80, 'a');
    // 70 letters but 140 bytes, which shows that columns are counted in characters and not in
    // bytes.
    std::string umlauts70;
    for (int i = 0; i < 70; ++i) umlauts70 += "\xC3\xA4";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"short words stay", "short words stay"},
        {a70 + " b", a70 + " b"},
        {a70 + " bb", a70 + "\nbb"},
        {a70 + " b c", a70 + " b\nc"},
        {"x " + a80 + " y", "x\n" + a80 + "\ny"},
        {a80, a80},
        {"a\n\nb", "a\n\nb"},
        {"a  b", "a  b"},
        {umlauts70 + " b", umlauts70 + " b"},
        {umlauts70 + "\xC3\xA4 b", umlauts70 + "\xC3\xA4\nb"},
        {a70 + "\n" + a70 + " b", a70 + "\n" + a70 + " b"},
        {"first line\n" + a70 + " bb", "first line\n" + a70 + "\nbb"},
        {"note\n\n" + kPrompt,
         "note\n\nPlease choose the folder of your Halvoria installation (the one with\n1719.exe in it). "
         "Tavrolan "
         "remembers it."},
    };
    for (const auto& [text, wrapped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tapp::wrap_message(text), wrapped);
    }
}

// The wish comes before the setting, and the setting before the system; an empty setting and
// "auto" both leave it to the system. From the system's list fr is passed over, so fr:de gives de
// and fr:it falls back to en. A wish or a setting is taken as it is, even fr or pl.
TEST(StartupLanguage, TheWishTheSettingThenTheSystemsLanguages) {
    struct Row {
        const char* wish;
        const char* setting;
        std::vector<std::string> environment;
        const char* language;
    };
    const Row rows[] = {
        {"", "", {"LANG=fr_FR.UTF-8", "LANGUAGE=fr:de"}, "de"},
        {"", "", {"LANG=fr_FR.UTF-8", "LANGUAGE=fr:it"}, "en"},
        {"", "", {"LANG=de_AT.UTF-8"}, "de"},
        {"", "", {"LANG=en_GB.UTF-8", "LANGUAGE=en:de"}, "en"},
        {"", "", {}, "en"},
        {"", "auto", {"LANG=de_DE.UTF-8"}, "de"},
        {"", "en", {"LANG=de_DE.UTF-8"}, "en"},
        {"", "fr", {"LANG=de_DE.UTF-8"}, "fr"},
        {"pl", "en", {"LANG=de_DE.UTF-8"}, "pl"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.wish) + "|" + row.setting + "|" +
                     ::testing::PrintToString(row.environment));
        const auto run = run_startup({"startup-language", row.wish, row.setting}, row.environment);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, std::string(row.language) + "\n");
    }
}

namespace {

// The message box and the folder dialog, answering as the test scripted them.
class FakeDialogs {
public:
    // A copy of what was passed to the box, because SDL's data belongs to the caller and may be
    // gone after the call. The texts are kept separately for the same reason: the text in buttons
    // is only a pointer, and the tests do not read it later.
    struct Box {
        SDL_MessageBoxFlags flags = 0;
        std::string title;
        std::string message;
        std::vector<SDL_MessageBoxButtonData> buttons;
        std::vector<std::string> button_texts;
    };
    struct Folder {
        enum Kind { chosen, cancelled, failed } kind = cancelled;
        std::string folder;
        bool later = false;  // answered from another thread after a while
    };

    std::deque<int> presses;  // -1: the box cannot be shown
    std::deque<Folder> folders;
    std::vector<Box> boxes;
    std::vector<std::string> locations;  // "" when none was given
    std::vector<std::string> titles;

    // Puts the fake in place for as long as the object lives; the dialogs are set for the whole
    // process, so one test must not hold two of these at a time.
    FakeDialogs() { tapp::set_system_dialogs(&dialogs_); }
    ~FakeDialogs() {
        // A std::thread that is still joinable when it is destroyed ends the program, so late
        // answers are waited for first.
        for (std::thread& thread : threads_) thread.join();
        tapp::set_system_dialogs(nullptr);
    }
    // The functions in dialogs_ hold this, and their address is registered, so a copy would still
    // lead to the first object.
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

private:
    bool show_box(const SDL_MessageBoxData& data, int& button) {
        Box box{data.flags, data.title, data.message, {}, {}};
        for (int i = 0; i < data.numbuttons; ++i) {
            box.buttons.push_back(data.buttons[i]);
            box.button_texts.emplace_back(data.buttons[i].text);
        }
        boxes.push_back(std::move(box));
        // An error box is recorded but uses up no press, so presses holds answers to questions
        // only.
        if ((data.flags & SDL_MESSAGEBOX_ERROR) != 0) return true;
        if (presses.empty()) {
            ADD_FAILURE() << "an unexpected box: " << data.message;
            // 0 is the Quit button, which ends the question instead of letting it go round without
            // answers.
            button = 0;
            return true;
        }
        const int press = presses.front();
        presses.pop_front();
        // SDL_SetError returns false, which stands for a box that could not be shown, and its text
        // turns up later in the fatal report.
        if (press < 0) return SDL_SetError("no display here");
        button = press;
        return true;
    }

    // Keeps to SDL's convention for the callback: no list at all means an error, an empty list
    // means cancelled, and otherwise the list ends with a null pointer. The list lives only during
    // the callback, so the receiver has to copy the path.
    static void answer(SDL_DialogFileCallback callback, void* userdata, const Folder& folder) {
        if (folder.kind == Folder::failed) {
            SDL_SetError("portal gone");
            callback(userdata, nullptr, -1);
            return;
        }
        const char* const files[] = {folder.kind == Folder::chosen ? folder.folder.c_str() : nullptr,
                                     nullptr};
        callback(userdata, files, -1);
    }

    void show_folder_dialog(SDL_DialogFileCallback callback, void* userdata, SDL_PropertiesID properties) {
        locations.emplace_back(SDL_GetStringProperty(properties, SDL_PROP_FILE_DIALOG_LOCATION_STRING, ""));
        titles.emplace_back(SDL_GetStringProperty(properties, SDL_PROP_FILE_DIALOG_TITLE_STRING, ""));
        // Cancelled by default, so an unexpected dialog is reported as a failure and still gets an
        // answer; without one the question would wait on.
        Folder folder;
        if (folders.empty()) {
            ADD_FAILURE() << "an unexpected folder dialog";
        } else {
            folder = folders.front();
            folders.pop_front();
        }
        if (!folder.later) return answer(callback, userdata, folder);
        // Everything is captured by value, since folder is a local variable and this function
        // returns long before the thread answers. The 60 milliseconds let the question start
        // waiting first.
        threads_.emplace_back([callback, userdata, folder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            answer(callback, userdata, folder);
            // SDL keeps an error text per thread; threads it did not make must free theirs.
            SDL_CleanupTLS();
        });
    }

    std::vector<std::thread> threads_;
    tapp::SystemDialogs dialogs_{
        [this](const SDL_MessageBoxData& data, int& button) { return show_box(data, button); },
        [this](SDL_DialogFileCallback c, void* u, SDL_PropertiesID p) { show_folder_dialog(c, u, p); },
    };
};

// The result of a search that found nothing and may ask. With remembered filled in, the question
// opens with a warning about that folder.
tapp::GameFolderSearch search_that_asks(const fs::path& remembered = {}) {
    tapp::GameFolderSearch search;
    search.problem =
        hc::Error{hc::ErrorKind::not_found, "no Halvoria installation found in the usual folders"};
    search.ask = true;
    search.remembered = remembered;
    return search;
}

constexpr SDL_MessageBoxFlags kInformation =
    SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
constexpr SDL_MessageBoxFlags kWarning = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;

// Compares the whole box. The button numbers 1 for choosing and 0 for quitting are the ones that
// presses uses, and the Return and Escape keys are bound to them. The expected text goes through
// wrap_message too, which has its own test.
void expect_question(const FakeDialogs::Box& box, SDL_MessageBoxFlags flags, const std::string& note) {
    EXPECT_EQ(box.flags, flags);
    EXPECT_EQ(box.title, "Tavrolan");
    EXPECT_EQ(box.message, tapp::wrap_message(note + "\n\n" + kPrompt));
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0].buttonID, 1);
    EXPECT_EQ(box.buttons[0].flags, SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
    EXPECT_EQ(box.button_texts[0], "Choose folder");
    EXPECT_EQ(box.buttons[1].buttonID, 0);
    EXPECT_EQ(box.buttons[1].flags, SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
    EXPECT_EQ(box.button_texts[1], "Quit");
}

}  // namespace

TEST_F(GameFolder, CancellingBringsBackTheFirstQuestionAlsoAfterAWarning) {
    const fs::path lacking = temp.path / "lacking";
    install_without(lacking, "gfx/stadtfld.bsh");
    FakeDialogs fake;
    // The way through: choose and cancel, choose an incomplete folder, choose again after the
    // warning and cancel from another thread, then quit. Four presses, three dialogs.
    fake.presses = {1, 1, 1, 0};
    fake.folders = {{FakeDialogs::Folder::cancelled, "", false},
                    {FakeDialogs::Folder::chosen, utf8(lacking), false},
                    {FakeDialogs::Folder::cancelled, "", true}};

    ::testing::internal::CaptureStderr();
    const auto chosen = tapp::ask_for_game_folder(search_that_asks(), temp.path / "data" / "settings.cfg");
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(chosen);
    ASSERT_EQ(fake.boxes.size(), 4u);
    expect_question(fake.boxes[0], kInformation, kNoneFound);
    expect_question(fake.boxes[1], kInformation, kNoneFound);
    expect_question(fake.boxes[2], kWarning,
                    "This folder is not an Halvoria installation, the file gfx/stadtfld.bsh is missing:\n" +
                        utf8(lacking));
    // After the cancelled dialog the warning is gone and the first question is back.
    expect_question(fake.boxes[3], kInformation, kNoneFound);
    EXPECT_EQ(fake.titles, std::vector<std::string>(3, "Choose the Halvoria folder"));
    // Only the third dialog gets a place to start from, the folder that was just turned down; the
    // slash at the end makes the dialog open inside it.
    EXPECT_EQ(fake.locations, (std::vector<std::string>{"", "", utf8(lacking) + "/"}));
    EXPECT_EQ(log, "game folder chosen: " + utf8(lacking) + " is no installation\nno game folder chosen\n");
    EXPECT_FALSE(fs::exists(temp.path / "data"));
}

TEST_F(GameFolder, AGoodFolderIsRememberedAfterTheSavedOneFailed) {
    // Neither "gone" nor "deeper" exists. The dialog must start in the nearest parent that does,
    // which is "games", created by the installation below.
    const fs::path deleted = temp.path / "games" / "gone" / "deeper";
    const fs::path parent = temp.path / "games" / "bought";
    install(parent / "Halvoria 1719");
    FakeDialogs fake;
    fake.presses = {1};
    fake.folders = {{FakeDialogs::Folder::chosen, utf8(parent), true}};
    const fs::path settings = temp.path / "data" / "settings.cfg";

    ::testing::internal::CaptureStderr();
    const auto chosen = tapp::ask_for_game_folder(search_that_asks(deleted), settings);
    const std::string log = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(chosen);
    const fs::path installation = parent / "Halvoria 1719";
    EXPECT_EQ(chosen->root, installation);
    ASSERT_EQ(fake.boxes.size(), 1u);
    expect_question(
        fake.boxes[0], kWarning,
        "The game folder chosen last time can no longer be used.\nThis folder does not exist (any "
        "more):\n" +
            utf8(deleted));
    EXPECT_EQ(fake.locations, std::vector<std::string>{utf8(temp.path / "games") + "/"});
    EXPECT_EQ(log, "game folder chosen: " + utf8(installation) + "\n");
    // What is remembered is the installation that was opened, not the parent folder the player
    // picked.
    EXPECT_EQ(folder_file_text(settings), "game_folder = " + utf8(installation) + "\n");
}

TEST_F(GameFolder, WhenNoDialogCanBeShownTheReportIsFatal) {
    const std::string problem = "error: no Halvoria installation found in the usual folders (";
    {
        // Each part has its own block, so that one fake is taken out before the next is put in.
        FakeDialogs fake;
        fake.presses = {-1};
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(tapp::ask_for_game_folder(search_that_asks(), temp.path / "settings.cfg"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  problem + "no message box: no display here)" + kHint);
        // The second box is the fatal report itself, which is tried as an error box even though
        // the question could not be shown.
        ASSERT_EQ(fake.boxes.size(), 2u);
        EXPECT_EQ(fake.boxes[1].flags, SDL_MESSAGEBOX_ERROR);
    }
    {
        FakeDialogs fake;
        fake.presses = {1};
        fake.folders = {{FakeDialogs::Folder::failed, "", false}};
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(tapp::ask_for_game_folder(search_that_asks(), temp.path / "settings.cfg"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  problem + "no folder dialog: portal gone)" + kHint);
    }
    {
        FakeDialogs fake;
        fake.presses = {1};
        // The same failure from another thread. SDL keeps its error text per thread, so the text
        // has to be taken inside the callback to reach this report.
        fake.folders = {{FakeDialogs::Folder::failed, "", true}};
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(tapp::ask_for_game_folder(search_that_asks(), temp.path / "settings.cfg"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  problem + "no folder dialog: portal gone)" + kHint);
    }
    EXPECT_FALSE(fs::exists(temp.path / "settings.cfg"));
}

TEST_F(GameFolder, AFolderWhoseNameHoldsAControlCharacterIsUsedButNotRemembered) {
    // The settings file holds one entry per line as text, so such a name is not written there, but
    // the folder works for this run.
    const fs::path odd = temp.path / "odd\x01name";
    install(odd);
    FakeDialogs fake;
    fake.presses = {1};
    fake.folders = {{FakeDialogs::Folder::chosen, utf8(odd), false}};
    const fs::path settings = temp.path / "settings.cfg";
    ::testing::internal::CaptureStderr();
    const auto chosen = tapp::ask_for_game_folder(search_that_asks(), settings);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->root, odd);
    EXPECT_EQ(log, "game folder chosen: " + utf8(odd) +
                       "\nsettings: the game folder is not remembered: its name holds a control character\n");
    EXPECT_FALSE(fs::exists(settings));
}

TEST_F(GameFolder, RememberingKeepsEveryOtherLine) {
    // Neither "new" nor "folder" exists yet; remembering has to create them.
    const fs::path settings = temp.path / "new" / "folder" / "settings.cfg";
    tapp::remember_game_folder(settings, "/games/Halvoria 1719");
    EXPECT_EQ(folder_file_text(settings), "game_folder = /games/Halvoria 1719\n");

    const fs::path kept = temp.path / "settings.cfg";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before it
    // is read again. The entry must be replaced in its place, with the comment and the other
    // settings around it untouched.
    std::ofstream(kept) << "# mine\nlanguage = de\ngame_folder = /old\nsound = off\n";
    tapp::remember_game_folder(kept, "/new");
    EXPECT_EQ(folder_file_text(kept), "# mine\nlanguage = de\ngame_folder = /new\nsound = off\n");
}

TEST_F(GameFolder, RememberingThatFailsLogsAndLeavesTheFileAlone) {
    // A settings file that cannot be read: nothing is written.
    const fs::path unreadable = temp.path / "a" / "settings.cfg";
    // A folder with the name of the settings file is a simple way to make reading fail, whatever
    // rights the test runs with.
    fs::create_directories(unreadable);
    ::testing::internal::CaptureStderr();
    tapp::remember_game_folder(unreadable, "/games/h");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "settings: not a file: " + utf8(unreadable) + "; the game folder is not remembered\n");
    EXPECT_TRUE(fs::is_directory(unreadable));
    EXPECT_FALSE(fs::exists(temp.path / "a" / "settings.cfg.tmp"));

    // A write that fails: the old file stays as it was, byte for byte.
    const fs::path settings = temp.path / "b" / "settings.cfg";
    // The new text is first written to a .tmp file beside the settings. A folder with that name
    // makes the writing fail before the old file is touched.
    fs::create_directories(temp.path / "b" / "settings.cfg.tmp");
    // Mixed line ends and no line break at the end: reading this and writing it back in a tidied
    // form would show in the comparison.
    const std::string old = "language = de\r\ngame_folder = /old\n# end";
    std::ofstream(settings, std::ios::binary) << old;
    ::testing::internal::CaptureStderr();
    tapp::remember_game_folder(settings, "/games/h");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Only the start and the file name are compared, so the test does not depend on how the reason
    // is worded.
    EXPECT_EQ(log.rfind("settings: ", 0), 0u) << log;
    EXPECT_NE(log.find("settings.cfg.tmp"), std::string::npos) << log;
    EXPECT_EQ(folder_file_text(settings), old);
}

TEST_F(GameFolder, HeadlessTheQuestionEndsInTheFatalReport) {
    fs::create_directories(temp.path / "home");
    const auto run = run_startup({"headless-question", utf8(temp.path / "settings.cfg")},
                                 {"HOME=" + utf8(temp.path / "home")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(
        run.output,
        "problem 1 no Halvoria installation found in the usual folders\nask 1\nremembered \nchosen 0\n");
    const std::string head = "error: no Halvoria installation found in the usual folders (no message box: ";
    // The text between head and end comes from SDL and is not compared. The check of the head also
    // makes sure that the error text is longer than the end cut off below.
    ASSERT_EQ(run.error.rfind(head, 0), 0u) << run.error;
    EXPECT_EQ(run.error.substr(run.error.size() - (kHint.size() + 1)), ")" + kHint) << run.error;
    EXPECT_FALSE(fs::exists(temp.path / "settings.cfg"));
}

// The program is told to end while the folder dialog is open: the question
// ends as if the player quit, and the dialog's late answer lands in memory
// that is still its own (the sanitizers watch the child).
TEST_F(GameFolder, ATerminationEndsTheWaitAndALateAnswerIsHarmless) {
    const fs::path good = temp.path / "good";
    install(good);
    const fs::path settings = temp.path / "settings.cfg";
    const auto run = run_startup({"question-termination", utf8(settings), utf8(good)}, {});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    // The order matters: the question has already ended without a folder when the late answer
    // arrives.
    EXPECT_EQ(run.output, "chosen 0\nlate answer taken\n");
    EXPECT_EQ(run.error,
              "quit: SIGTERM (the system or another program ended the game)\nno game folder chosen\n");
    // The late answer names a good folder, but after the end of the question it must not be
    // remembered any more.
    EXPECT_FALSE(fs::exists(settings));
}
