/*
 * Finds the folder of the Halvoria installation at startup and asks the player when the search
 * finds none. find_game_folder does the silent search and sets the flag that calls for the
 * question. ask_for_game_folder then repeats message box, folder dialog and check until a folder
 * opens, the player quits or a dialog fails, and writes the folder found to the settings. The
 * dialog's answer comes through a Pick shared with SDL's callback and guarded by its mutex. The
 * language choice and the helpers that fill in and wrap translated texts are here too.
 */
#include "app/startup/game_folder.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "app/startup/config_files.h"
#include "app/startup/diagnostics.h"
#include "app/startup/system_dialogs.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;
using assets::GameDirectory;

namespace {

// A folder text as typed or pasted, as a path; none when nothing is left.
std::optional<fs::path> tidied_folder(std::string_view text) {
    const std::string cleaned = GameDirectory::clean_path_text(text);
    if (cleaned.empty()) return std::nullopt;
    return hc::path_from_utf8(cleaned);
}

// The answer of one folder dialog. The callback may come on another thread,
// and after the question gave up waiting, so both hold it.
struct Pick {
    // Guards the fields below, which the callback writes while pick_folder polls them.
    std::mutex mutex;
    bool done = false;
    bool failed = false;
    std::string folder;  // UTF-8; empty when cancelled
    std::string error;
};

void SDLCALL on_folder(void* userdata, const char* const* files, int /*filter*/) {
    // Takes over the heap-allocated share made in pick_folder and frees it on return, so the
    // callback must run only once per dialog. Being declared before the lock, it outlives it: the
    // mutex is released before the Pick can go.
    const std::unique_ptr<std::shared_ptr<Pick>> share(static_cast<std::shared_ptr<Pick>*>(userdata));
    Pick& pick = **share;
    const std::lock_guard lock(pick.mutex);
    // SDL passes a null list for an error and an empty list for a cancelled dialog; the latter
    // leaves the folder text empty.
    if (files == nullptr) {
        pick.failed = true;
        pick.error = SDL_GetError();
    } else if (files[0] != nullptr) {
        pick.folder = files[0];
    }
    pick.done = true;
}

// The question owns SDL's video subsystem while it runs.
struct VideoSubsystem {
    ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

void report_no_dialog(const GameFolderSearch& search, std::string_view reason) {
    report_fatal(search.problem.message + " (" + std::string(reason) +
                 ")\n(set HALVORIA_DIR or pass --game-dir)");
}

// The folder itself or the nearest parent that exists, where the dialog opens.
std::optional<fs::path> dialog_location(const fs::path& start) {
    // Climbs from the start: for /games/old/halvoria with only /games left, it returns /games. A
    // relative path ends by becoming empty, an absolute one at the root, which is its own parent.
    fs::path folder = start;
    while (!folder.empty()) {
        std::error_code ignored;
        if (fs::is_directory(folder, ignored)) return folder;
        fs::path parent = folder.parent_path();
        if (parent == folder) break;
        folder = std::move(parent);
    }
    return std::nullopt;
}

enum class Answer { choose, quit, no_box };

Answer ask_in_message_box(const std::string& note) {
    const std::string message = wrap_message((note.empty() ? tr_utf8("game_folder.none_found") : note) +
                                             "\n\n" + tr_utf8("game_folder.choose_prompt"));
    // Both texts need names of their own, since the buttons keep only pointers into them until the
    // box has closed.
    const std::string choose = tr_utf8("game_folder.choose");
    const std::string quit = tr_utf8("game_folder.quit");
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, choose.c_str()},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, quit.c_str()},
    };
    const SDL_MessageBoxFlags icon = note.empty() ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_WARNING;
    const SDL_MessageBoxData data{icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                  nullptr,
                                  "Tavrolan",
                                  message.c_str(),
                                  2,
                                  buttons,
                                  nullptr};
    // Stays -1 when the box closes without a button, which then counts as quit.
    int pressed = -1;
    if (!system_dialogs().message_box(data, pressed)) return Answer::no_box;
    return pressed == 1 ? Answer::choose : Answer::quit;
}

// Shows the folder dialog and waits for its answer; none when the program
// was told to end meanwhile.
std::shared_ptr<Pick> pick_folder(const fs::path& start) {
    const SDL_PropertiesID properties = SDL_CreateProperties();
    SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_TITLE_STRING,
                          tr_utf8("game_folder.dialog_title").c_str());
    if (const auto location = dialog_location(start)) {
        std::string text = hc::path_to_utf8(*location);
        // dialog_location never returns an empty path, so there is a last character to look at.
        if (text.back() != '/') text.push_back('/');
        SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_LOCATION_STRING, text.c_str());
    }
    auto pick = std::make_shared<Pick>();
    // The callback gets its own share of the Pick, so an answer arriving after this function has
    // returned still writes to live memory.
    system_dialogs().folder_dialog(on_folder, new std::shared_ptr<Pick>(pick), properties);
    while (true) {
        {
            const std::lock_guard lock(pick->mutex);
            if (pick->done) break;
        }
        // Checked outside the lock on each round, so a request to end the program does not wait
        // for the player to answer the dialog.
        if (termination_requested()) {
            pick.reset();
            break;
        }
        // Passing null leaves events in the queue but still pumps them, which some platforms need
        // to deliver the dialog's answer. The 20 ms limit bounds how late an answer or a request
        // to end is noticed.
        SDL_WaitEventTimeout(nullptr, 20);
    }
    SDL_DestroyProperties(properties);
    return pick;
}

bool holds_control_character(std::string_view text) {
    for (const char c : text) {
        // The cast keeps UTF-8 bytes of 128 and more from counting as control characters where
        // char is signed.
        if (static_cast<unsigned char>(c) < 32) return true;
    }
    return false;
}

}  // namespace

GameFolderSearch find_game_folder(std::string_view game_dir, std::string_view remembered,
                                  const std::optional<std::string>& environment) {
    GameFolderSearch search;
    // For a folder named outright: the search ends with it whether it opens or not. On failure the
    // problem is filled in but ask is not set, so no other folder quietly takes its place.
    const auto open_final = [&search](const fs::path& folder) {
        auto opened = GameDirectory::open(folder);
        if (opened.ok()) {
            search.directory = std::move(opened).value();
        } else {
            search.problem = std::move(opened).error();
        }
        return search;
    };
    if (const auto folder = tidied_folder(game_dir)) return open_final(*folder);
    // A variable that is set but blank after tidying counts as not set, and the search goes on.
    if (environment) {
        if (const auto folder = tidied_folder(*environment)) return open_final(*folder);
    }
    if (const auto folder = tidied_folder(remembered)) {
        auto opened = GameDirectory::open(*folder);
        if (opened.ok()) {
            search.directory = std::move(opened).value();
            return search;
        }
        std::fprintf(stderr, "game folder from the settings: %s\n", opened.error().message.c_str());
        // Unlike a folder named outright, a remembered one that fails does not end the search. It
        // is kept so that the question can say what is wrong with it and open its dialog nearby.
        search.remembered = *folder;
    }
    for (const fs::path& candidate : GameDirectory::installation_candidates()) {
        auto opened = GameDirectory::open(candidate);
        if (opened.ok()) {
            search.directory = std::move(opened).value();
            return search;
        }
    }
    search.problem =
        hc::Error{hc::ErrorKind::not_found, "no Halvoria installation found in the usual folders"};
    search.ask = true;
    return search;
}

// The wish wins over the setting, and the setting over the system unless it is empty or "auto". Of
// the system's languages the first that is built in counts: with fr before de and only en and de
// built in, the result is de. English is left when nothing matches.
std::string startup_language(std::string_view wish, std::string_view setting) {
    if (!wish.empty()) return std::string(wish);
    if (!setting.empty() && setting != "auto") return std::string(setting);
    std::string language = "en";
    int count = 0;
    SDL_Locale** locales = SDL_GetPreferredLocales(&count);
    if (locales == nullptr) return language;
    const std::vector<std::string> builtin = ui::builtin_languages();
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        // Only the language part is compared, so a system set to de_AT matches "de".
        const std::string_view code = locales[i]->language != nullptr ? locales[i]->language : "";
        for (const std::string& candidate : builtin) {
            if (code == candidate) {
                language = candidate;
                found = true;
                break;
            }
        }
    }
    SDL_free(locales);
    return language;
}

// Replaces {1} to {9} by the arguments, which are inserted as they are and so must already be
// UTF-8.
std::string tr_utf8(std::string_view key, std::initializer_list<std::string_view> arguments) {
    const std::string text = hc::cp1252_to_utf8(ui::tr(key));
    // One pass, so that a folder name holding "{2}" is shown as it is.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            const auto number = static_cast<std::size_t>(text[i + 1] - '0');
            // A number without an argument stays as text: with two arguments, "{3}" is shown
            // unchanged.
            if (number <= arguments.size()) {
                out.append(*(arguments.begin() + (number - 1)));
                // Skips the digit and the brace; the loop's own step skips the opening brace.
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Breaks lines at spaces and keeps the text's own line breaks, blank lines included. With 10
// columns, "one two three" breaks before "three", as 7 + 1 + 5 is 13. A word longer than a line is
// not split.
std::string wrap_message(std::string_view text, std::size_t columns) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t width = 0;
    bool line_start = true;
    while (true) {
        const auto end = text.find_first_of(" \n");
        const std::string_view word = text.substr(0, end);
        std::size_t characters = 0;
        for (const char c : word) {
            // Counts each byte that does not continue a UTF-8 character, so "ü" with its two bytes
            // takes one column.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
        }
        // A separate flag is needed because width 0 does not prove a line start: an empty word
        // from a leading space leaves the width at 0 too.
        if (!line_start) {
            if (width + 1 + characters <= columns) {
                out.push_back(' ');
                ++width;
            } else {
                out.push_back('\n');
                width = 0;
            }
        }
        out.append(word);
        width += characters;
        line_start = false;
        if (end == std::string_view::npos) break;
        if (text[end] == '\n') {
            out.push_back('\n');
            width = 0;
            line_start = true;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

// Accepts the folder itself or, failing that, the one subfolder that opens. If two open, the
// choice would be a guess, so the error of the chosen folder is returned, as it is when none does.
hc::Result<GameDirectory> open_chosen_folder(const fs::path& folder) {
    auto opened = GameDirectory::open(folder);
    if (opened.ok()) return opened;
    std::optional<GameDirectory> only;
    for (const fs::path& subfolder : GameDirectory::folders_named_1719(folder)) {
        auto inside = GameDirectory::open(subfolder);
        if (!inside.ok()) continue;
        if (only) return std::move(opened).error();
        only = std::move(inside).value();
    }
    if (only) return *std::move(only);
    return std::move(opened).error();
}

// Explains to the player why a folder was refused; the text is empty when no file is missing from
// it.
std::string folder_problem(const fs::path& folder) {
    const std::string name = hc::path_to_utf8(folder);
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) return tr_utf8("game_folder.missing", {name});
    const auto missing = GameDirectory::missing_file(folder);
    if (!missing) return {};
    std::string complete;
    std::size_t count = 0;
    for (const fs::path& subfolder : GameDirectory::folders_named_1719(folder)) {
        // Counts the subfolders that are complete; two or more are listed by name so that the
        // player can pick one of them.
        if (GameDirectory::missing_file(subfolder)) continue;
        complete += "\n" + hc::path_to_utf8(subfolder.filename());
        ++count;
    }
    if (count >= 2) return tr_utf8("game_folder.several", {name, complete});
    return tr_utf8("game_folder.not_installation", {name, *missing});
}

void remember_game_folder(const fs::path& settings_file, const fs::path& folder) {
    const std::string text = hc::path_to_utf8(folder);
    // settings.cfg is read line by line; such a name could not come back.
    if (holds_control_character(text)) {
        std::fputs("settings: the game folder is not remembered: its name holds a control character\n",
                   stderr);
        return;
    }
    std::error_code error;
    // A settings file that does not exist yet is fine. One that exists, or whose state cannot be
    // told, must be readable before anything is saved.
    if (fs::exists(settings_file, error) || error) {
        const auto bytes = hc::read_file(settings_file);
        if (!bytes.ok()) {
            std::fprintf(stderr, "settings: %s; the game folder is not remembered\n",
                         bytes.error().message.c_str());
            return;
        }
    }
    save_setting_line(settings_file, "game_folder", text);
}

std::optional<GameDirectory> ask_for_game_folder(const GameFolderSearch& search,
                                                 const fs::path& settings_file) {
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        report_no_dialog(search, std::string("no folder dialog without video: ") + SDL_GetError());
        return std::nullopt;
    }
    // Declared only after the subsystem has started, so that every return below pairs that start
    // with one quit.
    const VideoSubsystem video;
    std::string note;
    if (!search.remembered.empty())
        note = tr_utf8("game_folder.saved_invalid", {folder_problem(search.remembered)});
    fs::path start = search.remembered;
    while (true) {
        const Answer answer = ask_in_message_box(note);
        if (answer == Answer::no_box) {
            report_no_dialog(search, std::string("no message box: ") + SDL_GetError());
            return std::nullopt;
        }
        if (answer == Answer::quit) break;
        const std::shared_ptr<Pick> pick = pick_folder(start);
        // No Pick means that the program was told to end, which is treated like quitting.
        if (!pick) break;
        // Read without the lock: pick_folder returned after seeing done under it, and the callback
        // changes nothing afterwards.
        if (pick->failed) {
            report_no_dialog(search, "no folder dialog: " + pick->error);
            return std::nullopt;
        }
        if (pick->folder.empty()) {
            // A cancelled dialog leads back to the message box, now without the earlier complaint;
            // the start folder stays.
            note.clear();
            continue;
        }
        const fs::path chosen = hc::path_from_utf8(pick->folder);
        auto opened = open_chosen_folder(chosen);
        if (!opened.ok()) {
            std::fprintf(stderr, "game folder chosen: %s is no installation\n", pick->folder.c_str());
            note = folder_problem(chosen);
            start = chosen;
            continue;
        }
        GameDirectory directory = std::move(opened).value();
        std::fprintf(stderr, "game folder chosen: %s\n", hc::path_to_utf8(directory.root).c_str());
        // Stores the root that opened, which may be a subfolder of the chosen one, so that the
        // next start can open it directly.
        remember_game_folder(settings_file, directory.root);
        return directory;
    }
    std::fputs("no game folder chosen\n", stderr);
    return std::nullopt;
}

}  // namespace tavro::app
