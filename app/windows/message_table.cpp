/*
 * Holds the game's messages in one list: Halvoria's own at the positions of their numbers, then
 * the ones packages bring. load_mods passes each package's file to load_package, which parses it
 * whole and then lets each named table change a known message or add a new one; apply copies the
 * message named by 'like' before it sets the single fields. A bad value becomes a line in the
 * caller's problem list and leaves its field as it was, so one mistake does not stop the rest. A
 * table can refer only to messages already in the list, so the order of packages and tables
 * matters.
 */
#include "app/windows/message_table.h"

#include <array>
#include <memory>

#include "assets/original_names.h"
#include "halvkit/audio/sound_decoding.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "ui/interface_sprites.h"

namespace tavro::app {

namespace hc = halvkit::core;

namespace {

// Ids with this prefix are reserved for Halvoria's messages; valid_package_id refuses the bare
// word as a package id, so no package can define ids under it.
constexpr std::string_view kOriginalPrefix = "halvoria:";
constexpr std::string_view kFileName = "messages.toml";

// The position of a name is the value stored in the definition, so the order must match
// MessageDefinition::Icon: "fire" is at position 5, and Icon::fire is 5.
constexpr std::array<std::string_view, 8> kIconNames = {"notice", "scroll", "combat",  "player",
                                                        "plague", "fire",   "drought", "volcano"};
// The position of a name becomes the playback's category, so "trade" is stored as 4. Moving a name
// would change the category of the packages' messages.
constexpr std::array<std::string_view, 9> kKindNames = {"general", "events", "island",    "players", "trade",
                                                        "combat",  "orders", "diplomacy", "routes"};

// The icon of Halvoria's message by number.
std::uint8_t original_icon(std::uint16_t number) {
    using Icon = MessageDefinition::Icon;
    // Single numbers are settled here; the others fall through to the ranges below the switch.
    // Number 76 lies between two ranges and so gets the plain notice.
    switch (number) {
        case 1:
            return Icon::plague;
        case 2:
            return Icon::fire;
        case 3:
            return Icon::drought;
        case 5:
        case 8:
        case 15:
            return Icon::combat;
        case 94:
            return Icon::volcano;
        default:
            break;
    }
    if (number >= 73 && number <= 75) return Icon::player;
    if (number >= 77 && number <= 82) return Icon::scroll;
    return Icon::notice;
}

// The number behind "halvoria:", read whole; anything above 32 bits is no
// number, so an over-long one never wraps to a small index.
std::optional<std::uint32_t> original_number(std::string_view rest) {
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return assets::hexadecimal_number(rest.substr(2));
    }
    return assets::decimal_number(rest);
}

bool valid_package_id(std::string_view id) {
    // An empty id would give message ids that begin with the colon.
    if (id.empty() || id == "halvoria") return false;
    for (const char c : id) {
        // A colon is refused along with the other characters, so the first colon of a message id
        // always ends the package's part.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    }
    return true;
}

std::string problem_prefix(std::string_view file_name, std::uint64_t line) {
    std::string prefix(file_name);
    prefix += " line ";
    prefix += std::to_string(line);
    prefix += ": ";
    return prefix;
}

void complain(std::vector<std::string>& problems, std::string_view file_name, std::uint64_t line,
              std::string_view text) {
    problems.push_back(problem_prefix(file_name, line) + std::string(text));
}

// A relative path that stays inside the package's folder, normalised; none
// for anything that could leave it.
std::optional<std::filesystem::path> inside_folder(std::string_view text) {
    // Normalising comes first, so that a ".." that cannot be resolved ends up at the front, where
    // one test finds it: "clips/../a.smk" becomes "a.smk" and passes, "clips/../../a.smk" becomes
    // "../a.smk" and is refused.
    const std::filesystem::path path = hc::path_from_utf8(text).lexically_normal();
    // A rooted path would replace the package's folder when the two are joined. Root name and root
    // directory are tested apart because a Windows path such as "C:a.smk" has only the first. The
    // test for empty must stay ahead of the look at the first element below.
    if (path.empty() || path.has_root_name() || path.has_root_directory()) return std::nullopt;
    if (*path.begin() == "..") return std::nullopt;
    return path;
}

// Changes only the letters A to Z, whatever the locale, so the bytes of other UTF-8 characters
// stay intact.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whether the file's first four bytes are those its extension promises.
bool is_video(const std::filesystem::path& file) {
    const std::string extension = lower_ascii(hc::path_to_utf8(file.extension()));
    const auto head = hc::read_file_head(file, 4);
    // A file that cannot be read or is shorter than four bytes counts as no video; the comparisons
    // below rely on four bytes being there.
    if (!head.ok() || head.value().bytes.size() < 4) return false;
    const std::vector<std::uint8_t>& b = head.value().bytes;
    const std::string_view magic(reinterpret_cast<const char*>(b.data()), 4);
    if (extension == ".smk") return magic == "SMK2" || magic == "SMK4";
    // Three characters are compared, so any fourth byte is accepted.
    if (extension == ".bk2") return magic.substr(0, 3) == "KB2";
    if (extension == ".webm") return b[0] == 0x1A && b[1] == 0x45 && b[2] == 0xDF && b[3] == 0xA3;
    return false;
}

// Null when the value holds another type, which lets the callers try one type after the other
// without an exception.
template <typename T>
const T* value_as(const hc::DataValue& value) {
    return std::get_if<T>(&value);
}

}  // namespace

std::string fill_placeholders(std::string_view text, const Placeholders& placeholders) {
    std::string out;
    out.reserve(text.size());
    // The first "}" behind the current "{"; found once for a run of "{"
    // before it, so a text of many braces stays linear.
    std::size_t close = std::string_view::npos;
    // Tells "not searched yet" from "searched and none found", as close is npos in both cases.
    bool searched = false;
    std::size_t i = 0;
    while (i < text.size()) {
        // A "{" as the very last character has nothing behind it and is copied like any other.
        if (text[i] != '{' || i + 1 >= text.size()) {
            out.push_back(text[i++]);
            continue;
        }
        // The known "}" serves until i has passed it. Once a search has found none, there is none
        // further on either, so it is not repeated.
        if (!searched || (close != std::string_view::npos && close <= i)) {
            close = text.find('}', i + 1);
            searched = true;
        }
        // Without a "}" no placeholder can follow, so the rest is copied as it stands.
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string_view name = text.substr(i + 1, close - i - 1);
        const auto pair = std::find_if(placeholders.begin(), placeholders.end(),
                                       [name](const auto& p) { return p.first == name; });
        if (pair == placeholders.end()) {
            // Only the brace is copied for an unknown name, so a placeholder inside it is still
            // found: in "{a{b}" with b given as "x", the name "a{b" is unknown, then "{b}" is
            // replaced, which gives "{ax".
            out.push_back(text[i++]);
            continue;
        }
        out.append(pair->second);
        // Goes on behind the "}" in the source text; the value is already in the output, so braces
        // within it stay as they are.
        i = close + 1;
    }
    return out;
}

MessageTable::MessageTable() {
    definitions.reserve(audio::kOriginalMessages);
    // Starting with an empty list makes each message's index equal to its number. find relies on
    // this when it returns a number as an index.
    for (std::uint16_t n = 0; n < audio::kOriginalMessages; ++n) {
        MessageDefinition d;
        d.id = std::string(kOriginalPrefix) + std::to_string(n);
        d.icon = original_icon(n);
        d.game_message = n;
        d.has_game_message = true;
        // Read without a test, so message_audio must give a value for each number below
        // kOriginalMessages.
        d.playback = *audio::message_audio(n);
        add(std::move(d));
    }
}

const MessageTable& MessageTable::original() {
    // A function's static is made once, also when two threads ask first.
    static const MessageTable table;
    return table;
}

void MessageTable::add(MessageDefinition definition) {
    // The index is the size before the push, so this line must come first. An id already in the
    // map would keep its old index; load_package therefore tests for duplicates before it calls
    // this.
    ids.emplace(definition.id, static_cast<std::uint32_t>(definitions.size()));
    definitions.push_back(std::move(definition));
}

std::optional<std::uint32_t> MessageTable::find(std::string_view id) const {
    // The exact id is tried first, which also finds the packages' messages. Only other spellings
    // of Halvoria's numbers go further: "halvoria:0x10" is not in the map but gives 16.
    if (const auto it = ids.find(std::string(id)); it != ids.end()) return it->second;
    if (id.substr(0, kOriginalPrefix.size()) != kOriginalPrefix) return std::nullopt;
    const auto number = original_number(id.substr(kOriginalPrefix.size()));
    if (!number || *number >= audio::kOriginalMessages) return std::nullopt;
    return number;
}

// With texts for "" and "de", a request for "fr" gets the one under "". The result stays in
// Windows-1252, as the texts are stored, and the placeholder values are inserted unconverted, so
// they need the same encoding.
std::string MessageTable::text(std::uint32_t index, std::string_view language,
                               const Placeholders& placeholders) const {
    if (index >= definitions.size()) return {};
    const std::map<std::string, std::string>& texts = definitions[index].texts;
    auto it = texts.find(std::string(language));
    if (it == texts.end()) it = texts.find(std::string());
    if (it == texts.end()) it = texts.find("en");
    if (it == texts.end()) return {};
    return fill_placeholders(it->second, placeholders);
}

void MessageTable::load_mods(std::span<const assets::ModPackage> packages,
                             std::vector<std::string>& problems) {
    for (const assets::ModPackage& package : packages) {
        const auto bytes = hc::read_file(package.folder / kFileName);
        // A package need not bring messages, so one without the file is passed over silently.
        if (!bytes.ok()) continue;
        const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                                    bytes.value().size());
        const auto loaded = load_package(package.id, text, package.folder, problems);
        if (!loaded.ok()) problems.push_back(loaded.error().message);
    }
}

// Tables are taken in file order, and a colon in the name decides what one does. In package
// "farm", [harvest] adds "farm:harvest", while [halvoria:5] changes message 5. Messages of
// packages loaded earlier can be changed in the same way.
hc::Result<hc::Ok> MessageTable::load_package(std::string_view package_id, std::string_view text,
                                              const std::filesystem::path& folder,
                                              std::vector<std::string>& problems) {
    const std::string file_name = std::string(package_id) + "/" + std::string(kFileName);
    if (!valid_package_id(package_id)) {
        return hc::Error{
            hc::ErrorKind::damaged,
            file_name + ": a package's id is its folder's name, of a-z, 0-9, '_' and '-', and not halvoria"};
    }
    auto parsed = hc::parse_data_file(text);
    // The file is parsed whole before the first table is applied, so a syntax error leaves the
    // list untouched.
    if (!parsed.ok()) return hc::Error{parsed.error().kind, file_name + " " + parsed.error().message};
    for (const hc::DataTable& table : parsed.value()) {
        if (table.name.empty()) {
            const std::uint64_t line = table.entries.empty() ? table.line : table.entries.front().line;
            complain(problems, file_name, line,
                     "fields before the first [message] belong to none and are passed over");
            continue;
        }
        if (table.name.find(':') != std::string::npos) {
            const auto index = find(table.name);
            if (!index) {
                complain(problems, file_name, table.line, "there is no message " + table.name + " to change");
                continue;
            }
            // The reference into the list stays valid because apply never adds a definition; it
            // can add only to package_videos.
            apply(table, definitions[*index], folder, file_name, problems);
            continue;
        }
        // Filled apart from the list and added at the end, so a 'like' that names the table's own
        // id finds no message.
        MessageDefinition definition;
        definition.id = std::string(package_id) + ":" + table.name;
        // The earlier definition stays as it is, and the fields of this table are not read.
        if (ids.count(definition.id) != 0) {
            complain(problems, file_name, table.line, definition.id + " is defined already");
            continue;
        }
        apply(table, definition, folder, file_name, problems);
        // Only a complaint: the message is added all the same and keeps its id, so later tables
        // can still change it or be like it.
        if (definition.texts.empty() && !definition.has_game_message) {
            complain(problems, file_name, table.line,
                     definition.id + " has no text and no 'like' to take one from");
        }
        add(std::move(definition));
    }
    return hc::Ok{};
}

void MessageTable::apply(const hc::DataTable& table, MessageDefinition& definition,
                         const std::filesystem::path& folder, std::string_view file_name,
                         std::vector<std::string>& problems) {
    // Done first wherever 'like' stands in the table, as it overwrites the other fields. With icon
    // = "fire" above like = 5, the icon is still fire and not the combat icon of message 5.
    apply_like(table, definition, file_name, problems);
    for (const hc::DataEntry& entry : table.entries) {
        // Already handled above; apply_field would report it as an unknown field.
        if (entry.key == "like") continue;
        apply_field(entry, definition, folder, file_name, problems);
    }
}

void MessageTable::apply_like(const hc::DataTable& table, MessageDefinition& definition,
                              std::string_view file_name, std::vector<std::string>& problems) const {
    const auto entry = std::find_if(table.entries.begin(), table.entries.end(),
                                    [](const hc::DataEntry& e) { return e.key == "like"; });
    if (entry == table.entries.end()) return;
    std::optional<std::uint32_t> index;
    if (const auto* id = value_as<std::string>(entry->value)) {
        index = find(*id);
    } else if (const auto* number = value_as<std::int64_t>(entry->value)) {
        // A plain integer means one of Halvoria's messages only; a package's message has to be
        // named by its id.
        if (*number >= 0 && *number < audio::kOriginalMessages) index = static_cast<std::uint32_t>(*number);
    }
    if (!index || *index >= definitions.size()) {
        complain(problems, file_name, entry->line, "'like' names no message (an original number or an id)");
        return;
    }
    // A copy first: the definition may be the one it is like.
    const MessageDefinition source = definitions[*index];
    // The id is left out, as it belongs to the definition itself and is its key in the map.
    definition.icon = source.icon;
    definition.package_icon = source.package_icon;
    definition.game_message = source.game_message;
    definition.has_game_message = source.has_game_message;
    definition.texts = source.texts;
    definition.playback = source.playback;
}

void MessageTable::apply_field(const hc::DataEntry& entry, MessageDefinition& definition,
                               const std::filesystem::path& folder, std::string_view file_name,
                               std::vector<std::string>& problems) {
    const std::string& key = entry.key;
    // Returns nothing, so "return problem(...)" reports and leaves in one statement, before the
    // field is changed.
    const auto problem = [&](std::string_view text) { complain(problems, file_name, entry.line, text); };
    audio::MessagePlayback& playback = definition.playback;
    // At most one of the three pointers is set, since the value holds one type at a time.
    const auto* string = value_as<std::string>(entry.value);
    const auto* number = value_as<std::int64_t>(entry.value);
    const auto* flag = value_as<bool>(entry.value);

    if (key == "text" || key.rfind("text.", 0) == 0) {
        if (string == nullptr) return problem("'" + key + "' must be a string");
        // "text.de" gives the code "de"; plain "text" gives the empty code. The file's UTF-8 is
        // converted here, once, so text() need not do it.
        const std::string language = key == "text" ? std::string() : key.substr(5);
        definition.texts[language] = hc::utf8_to_cp1252(*string);
    } else if (key == "icon") {
        const auto named =
            string != nullptr ? std::find(kIconNames.begin(), kIconNames.end(), *string) : kIconNames.end();
        if (named != kIconNames.end()) {
            definition.icon = static_cast<std::uint8_t>(named - kIconNames.begin());
            // A package's icon is shown in place of the built-in one, so one taken over through
            // 'like' must go for the named icon to count.
            definition.package_icon.clear();
        } else if (string != nullptr && ui::package_icon_sprite(*string)) {
            definition.package_icon = *string;
        } else {
            problem(
                "'icon' must be one of notice, scroll, combat, player, plague, fire, drought, volcano, or an "
                "icon "
                "of a package (icons.toml, <package>:<name>)");
        }
    } else if (key == "kind") {
        const auto named =
            string != nullptr ? std::find(kKindNames.begin(), kKindNames.end(), *string) : kKindNames.end();
        if (named == kKindNames.end()) {
            return problem(
                "'kind' must be one of general, events, island, players, trade, combat, orders, diplomacy");
        }
        playback.category = static_cast<std::uint8_t>(named - kKindNames.begin());
    } else if (key == "sound") {
        // Only false switches the sound off; true matches none of the branches and is reported.
        if (flag != nullptr && !*flag) {
            playback.speech_count = 0;
            playback.sound.reset();
        } else if (number != nullptr && *number >= 1 && *number <= 65535) {
            playback.speech = static_cast<std::uint16_t>(*number);
            playback.speech_count = 1;
            playback.sound.reset();
        } else if (string != nullptr) {
            const auto path = inside_folder(*string);
            if (!path) return problem("'sound' must be a file in the package's folder");
            // The file is read and decoded while loading, so a damaged one is reported with its
            // line. Both steps return before playback.sound is set, which keeps the earlier sound.
            const auto bytes = hc::read_file(folder / *path);
            if (!bytes.ok()) return problem(*string + ": " + bytes.error().message);
            auto pcm = halvkit::audio::decode_sound(bytes.value());
            if (!pcm.ok()) return problem(*string + ": " + pcm.error().message);
            playback.sound = std::make_shared<const halvkit::audio::Pcm>(std::move(pcm).value());
        } else {
            problem(
                "'sound' must be a sound file of the package (WAV, Ogg Vorbis, FLAC), a Speech8 number or "
                "false");
        }
    } else if (key == "video") {
        const std::optional<std::filesystem::path> path =
            string != nullptr ? inside_folder(*string) : std::nullopt;
        // Unlike 'sound', a video may have the number 0. A path that leaves the folder gives no
        // value above and ends in the general complaint below.
        if (flag != nullptr && !*flag) {
            playback.video_count = 0;
        } else if (number != nullptr && *number >= 0 && *number <= 65535) {
            playback.video = static_cast<std::uint16_t>(*number);
            playback.video_count = 1;
        } else if (path) {
            // Made here because package_video does not know the line or the text the user wrote.
            const std::string prefix = problem_prefix(file_name, entry.line) + *string + ": ";
            if (const auto video = package_video(folder / *path, prefix, problems)) {
                playback.video = *video;
                playback.video_count = 1;
            }
        } else {
            problem(
                "'video' must be a number of VideoSmk, a video file in the package's folder (.smk, .bk2, "
                ".webm) or "
                "false");
        }
    } else if (key == "video_always" || key == "normal_speed") {
        if (flag == nullptr) return problem("'" + key + "' must be true or false");
        const std::uint16_t bit = key == "video_always" ? 1 : 2;
        // Sets or clears the one bit and keeps the other: flags 3 with normal_speed = false
        // becomes 1.
        playback.flags = static_cast<std::uint16_t>(*flag ? playback.flags | bit : playback.flags & ~bit);
    } else {
        problem("unknown field '" + key + "'");
    }
}

std::optional<std::uint16_t> MessageTable::package_video(const std::filesystem::path& file,
                                                         std::string_view prefix,
                                                         std::vector<std::string>& problems) {
    // Makes different spellings of one path equal, so that "clips/../a.webm" and "a.webm" share a
    // number.
    const std::filesystem::path normal = file.lexically_normal();
    const auto known = std::find(package_videos.begin(), package_videos.end(), normal);
    // A file already listed was checked when it was added, so it is not read again, and it still
    // gets its number when the list is full.
    if (known != package_videos.end()) {
        return static_cast<std::uint16_t>(kFirstPackageVideo + (known - package_videos.begin()));
    }
    if (!is_video(normal)) {
        problems.push_back(std::string(prefix) +
                           "missing or no Smacker (.smk), Bink 2 (.bk2) or WebM (.webm) video");
        return std::nullopt;
    }
    // With 1024 videos the highest number is 60000 + 1023 = 61023, which fits the 16 bits of the
    // result.
    if (package_videos.size() >= kMaxPackageVideos) {
        problems.push_back(std::string(prefix) + "the packages have at most " +
                           std::to_string(kMaxPackageVideos) + " videos");
        return std::nullopt;
    }
    // Entries must never be removed or reordered, because the number is the position and
    // definitions hold it.
    package_videos.push_back(normal);
    return static_cast<std::uint16_t>(kFirstPackageVideo + package_videos.size() - 1);
}

}  // namespace tavro::app
