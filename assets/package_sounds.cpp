/*
 * Turns the text of a package's "sounds.toml" into sound records and appends them to a list that
 * the caller owns. Each table passes through the same gates in order: its name, a duplicate check,
 * its entries, the required file, the shared limit and finally a look at the file on disk. Ids and
 * numbers are settled against the list as it stands, so packages must be applied to one common
 * list, and their order decides who gets which number and who wins a repeated id.
 */
#include "assets/package_sounds.h"

#include <algorithm>
#include <array>
#include <optional>

#include "assets/data_file_frame.h"
#include "assets/package_path.h"
#include "halvkit/core/files.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// Counted in bytes on the text as written: 64 pass, 65 are refused.
constexpr std::size_t kMostReplacedName = 64;

// A SAMPLES name as a table may write it, in lower case; none for any other
// value. The ending ".wav" is not part of it.
std::optional<std::string> replaced_name(const hc::DataValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr || text->empty() || text->size() > kMostReplacedName) return std::nullopt;
    std::string name;
    for (const char c : *text) {
        // Only ASCII letters, digits and '_' get through, and one other character refuses the
        // whole name. "Horn_2" becomes "horn_2", while "horn.wav" fails at the dot.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') return std::nullopt;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// A sound as the entries of its table give it.
struct SoundTable {
    std::string file_text;
    std::string replaces;
    bool failed = false;
};

// Step 3: each entry sets one field; a refused value fails the table.
SoundTable read_sound_entries(const hc::DataTable& table, std::string_view label,
                              std::vector<std::string>& warnings) {
    SoundTable read;
    // The loop goes on after a refused value, so one pass reports every bad entry of the table
    // before the caller drops it.
    for (const hc::DataEntry& entry : table.entries) {
        const std::string prefix = entry_prefix(label, entry);
        if (entry.key == "file") {
            const auto* text = std::get_if<std::string>(&entry.value);
            if (text != nullptr && safe_package_path(*text)) {
                read.file_text = *text;
            } else {
                warnings.push_back(prefix +
                                   "is the path of a sound file in the package, folders split by '/'");
                read.failed = true;
            }
        } else if (entry.key == "replaces") {
            if (auto name = replaced_name(entry.value)) {
                read.replaces = std::move(*name);
            } else {
                warnings.push_back(prefix + "is the name of a sound file of SAMPLES without \".wav\"");
                read.failed = true;
            }
        } else {
            // An unknown key leaves `failed` alone, so the sound is still taken.
            warnings.push_back(prefix + "is no field of a sound and is passed over");
        }
    }
    return read;
}

// Steps 7 to 9: the sound, kept when its file starts like a sound file.
void add_sound(std::vector<PackageSound>& sounds, const hc::DataTable& table, std::string id,
               std::string_view label, const std::filesystem::path& folder, SoundTable read,
               std::vector<std::string>& warnings) {
    PackageSound sound;
    sound.id = std::move(id);
    // The number follows from the list's length: with three sounds present the next is 1003. The
    // caller checks the limit of 1024 first, so the highest is 2023 and the cast loses nothing. A
    // sound refused below leaves its number to the next one.
    sound.number = static_cast<std::uint16_t>(kFirstPackageSound + sounds.size());
    sound.file = folder / hc::path_from_utf8(read.file_text);
    sound.replaces = std::move(read.replaces);
    if (!is_sound_file(sound.file)) {
        warnings.push_back(table_prefix(label, table) + read.file_text +
                           " is missing or no WAV, Ogg Vorbis or FLAC file");
        return;
    }
    sounds.push_back(std::move(sound));
}

}  // namespace

bool is_sound_file(const std::filesystem::path& file) {
    constexpr std::size_t kMagic = 4;
    const auto head = halvkit::core::read_file_head(file, kMagic);
    // A shorter file can still be read successfully, so the length is tested before the view below
    // takes four bytes.
    if (!head.ok() || head.value().bytes.size() < kMagic) return false;
    const std::vector<std::uint8_t>& bytes = head.value().bytes;
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), kMagic);
    constexpr std::array<std::string_view, 3> kMagics = {"RIFF", "OggS", "fLaC"};
    return std::find(kMagics.begin(), kMagics.end(), magic) != kMagics.end();
}

void apply_sounds_file(std::vector<PackageSound>& sounds, std::string_view package,
                       const std::filesystem::path& folder, std::string_view text,
                       std::vector<std::string>& warnings) {
    const std::string label = file_label(package, "sounds.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "a sound's", warnings)) continue;
        std::string id = full_id(package, table.name);
        // The search covers sounds of packages applied earlier too. Only sounds that were kept
        // hold an id; a table refused further down does not reserve one.
        if (find_package_sound(sounds, id) != nullptr) {
            warn_declared_twice(table, label, id, warnings);
            continue;
        }
        SoundTable read = read_sound_entries(table, label, warnings);
        if (read.failed) continue;
        if (read.file_text.empty()) {
            warnings.push_back(table_prefix(label, table) + id + " needs a 'file'");
            continue;
        }
        // Tested after the table's own faults, so a faulty table gets its own warning even when
        // the list is full. Returning here is what keeps the limit to one warning per file.
        if (sounds.size() >= kMostPackageSounds) {
            warnings.push_back(table_prefix(label, table) + "the packages have at most " +
                               std::to_string(kMostPackageSounds) +
                               " sounds together; the rest are passed over");
            return;
        }
        add_sound(sounds, table, std::move(id), label, folder, std::move(read), warnings);
    }
}

// The pointer leads into the caller's storage, so appending to a vector behind the span can leave
// it dangling.
const PackageSound* find_package_sound(std::span<const PackageSound> sounds, std::string_view id) {
    for (const PackageSound& sound : sounds) {
        if (sound.id == id) return &sound;
    }
    return nullptr;
}

}  // namespace tavro::assets
