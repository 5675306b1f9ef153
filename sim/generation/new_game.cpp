#include "sim/generation/new_game.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/scenario_chunks.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

std::string endless_file(unsigned level, unsigned variant, bool multiplayer) {
    return "Szenes/Endlosspiel" + std::to_string(level) + std::to_string(variant) +
           (multiplayer ? ".szm" : ".szs");
}

std::uint32_t new_game_id(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                          std::uint32_t minute, std::uint32_t random) {
    const std::uint32_t date =
        ((day << 5) & 0x3FF) | (hour & 0x1F) | ((month << 10) & 0x3FFF) | ((year << 14) & 0x1FFFF);
    return (date << 14) | ((minute & 0x3F) << 8) | (random & 0xFF);
}

namespace {

// Halvoria's mission number of endless games.
constexpr std::uint32_t kEndlessMission = 1;

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The regular files of the folder (links followed), by path; entries that
// cannot be read are passed over.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return files;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error) break;
        std::error_code status;
        if (entry->is_regular_file(status) && !status) files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return utf8_of(a) < utf8_of(b);
    });
    return files;
}

// The prefix of an endless file of another name: a stem ending in exactly two
// digits, ".szs", and a scenario file whose mission number is that of endless games.
std::optional<std::string> endless_prefix(const std::filesystem::path& file) {
    if (lower_case(utf8_of(file.extension())) != ".szs") return std::nullopt;
    const std::string stem = utf8_of(file.stem());
    const std::size_t n = stem.size();
    if (n < 3 || !digit(stem[n - 1]) || !digit(stem[n - 2]) || digit(stem[n - 3])) return std::nullopt;
    const auto loaded = assets::ChunkFile::load(file);
    if (!loaded.ok()) return std::nullopt;
    if (assets::load_mission_number(loaded.value()) != kEndlessMission) return std::nullopt;
    return stem.substr(0, n - 2);
}

}  // namespace

hc::Result<EndlessFile> find_endless_file(const assets::GameDirectory& directory, unsigned level,
                                          unsigned variant, bool multiplayer) {
    const std::string name = endless_file(level, variant, multiplayer);
    if (auto path = directory.resolve(name)) return EndlessFile{*path, "Endlosspiel"};
    const auto folder = directory.resolve("Szenes");
    if (!folder) return hc::Error{hc::ErrorKind::not_found, "Szenes not found in the game directory"};
    const std::vector<std::filesystem::path> files = files_in(*folder);
    std::optional<std::string> prefix;
    for (const std::filesystem::path& file : files) {
        prefix = endless_prefix(file);
        if (prefix) break;
    }
    if (!prefix) {
        return hc::Error{hc::ErrorKind::not_found,
                         name + " not found in the game directory, nor an endless game of another name"};
    }
    const std::string wanted = *prefix + name.substr(name.size() - 6);
    for (const std::filesystem::path& file : files) {
        if (lower_case(utf8_of(file.filename())) == lower_case(wanted)) {
            return EndlessFile{file, halvkit::core::utf8_to_cp1252(*prefix)};
        }
    }
    return hc::Error{hc::ErrorKind::not_found, "Szenes/" + wanted + " not found in the game directory"};
}

halvkit::core::Result<World> start_new_game(const assets::GameDirectory&, const assets::BuildingTable&,
                                            const assets::TextTable&, const NewGameOptions&,
                                            std::vector<std::string>*) {
    return halvkit::core::Error{halvkit::core::ErrorKind::unsupported,
                                "new game: this version cannot make new worlds yet"};
}

halvkit::core::Result<World> start_scenario(World world, const assets::GameDirectory&,
                                            const assets::BuildingTable&, const WorldStart&,
                                            std::vector<std::string>*) {
    return world;
}

}  // namespace tavro::sim
