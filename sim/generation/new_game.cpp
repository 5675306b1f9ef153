/*
 * Builds the world of a new endless game out of a scenario file in the game directory.
 * start_new_game checks the settings, finds the file, has new_game_scenario rewrite its chunks in
 * memory, and hands the result either to start_own_world or to load_world followed by
 * enrich_islands. The chunk helpers each return a patched copy of one payload, so the loaded file
 * stays as it was. They write fields at fixed byte offsets, low byte first.
 */
#include "sim/generation/new_game.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/scenario_chunks.h"
#include "assets/text_table.h"
#include "halvkit/core/random.h"
#include "halvkit/core/text_encoding.h"
#include "sim/towns/fertility.h"
#include "sim/world/load_world.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

WorldStart::WorldStart(const WorldStart& other) = default;
WorldStart::WorldStart(WorldStart&& other) noexcept = default;
WorldStart& WorldStart::operator=(const WorldStart& other) = default;
WorldStart& WorldStart::operator=(WorldStart&& other) noexcept = default;
WorldStart::~WorldStart() = default;

NewGameOptions::NewGameOptions(const NewGameOptions& other) = default;
NewGameOptions::NewGameOptions(NewGameOptions&& other) noexcept = default;
NewGameOptions& NewGameOptions::operator=(const NewGameOptions& other) = default;
NewGameOptions& NewGameOptions::operator=(NewGameOptions&& other) noexcept = default;
NewGameOptions::~NewGameOptions() = default;

std::string endless_file(unsigned level, unsigned variant, bool multiplayer) {
    return "Szenes/Endlosspiel" + std::to_string(level) + std::to_string(variant) +
           (multiplayer ? ".szm" : ".szs");
}

std::uint32_t new_game_id(std::uint32_t year, std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                          std::uint32_t minute, std::uint32_t random) {
    // The 17 date bits are built first, then moved above 14 bits of minute and random byte. For
    // year 2025, month 3, day 5, hour 10, minute 30 and random 7 the date is 16384 + 3072 + 160 +
    // 10 = 19626, and the id 19626 * 16384 + 7680 + 7 = 321560071. Years eight apart give the same
    // bits.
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
    // increment reports a failure through error instead of throwing; the files gathered up to then
    // are still sorted and returned.
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error) break;
        std::error_code status;
        if (entry->is_regular_file(status) && !status) files.push_back(entry->path());
    }
    // Directory order is unspecified, and find_endless_file takes its prefix from the first file
    // that fits, so sorting keeps that choice the same from run to run.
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
    // At least one character must remain as the prefix: "Spiel21" gives "Spiel", while "21" and
    // "Spiel121" are refused. These name tests come before the load, so only files with a fitting
    // name are read.
    if (n < 3 || !digit(stem[n - 1]) || !digit(stem[n - 2]) || digit(stem[n - 3])) return std::nullopt;
    const auto loaded = assets::ChunkFile::load(file);
    if (!loaded.ok()) return std::nullopt;
    if (assets::load_mission_number(loaded.value()) != kEndlessMission) return std::nullopt;
    return stem.substr(0, n - 2);
}

}  // namespace

// Tries the usual name first. Failing that, it learns the prefix from the first .szs file that
// endless_prefix accepts, even for a multiplayer game, and looks for that prefix with the wanted
// digits and ending.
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
    // The last six characters are the two digits and the extension, provided level and variant
    // have one digit each: "Szenes/Endlosspiel21.szm" gives "21.szm", and with the prefix "Spiel"
    // the wanted file is "Spiel21.szm".
    const std::string wanted = *prefix + name.substr(name.size() - 6);
    for (const std::filesystem::path& file : files) {
        if (lower_case(utf8_of(file.filename())) == lower_case(wanted)) {
            return EndlessFile{file, halvkit::core::utf8_to_cp1252(*prefix)};
        }
    }
    return hc::Error{hc::ErrorKind::not_found, "Szenes/" + wanted + " not found in the game directory"};
}

namespace {

constexpr std::size_t kShipRecord = 436;
constexpr std::size_t kPlayerRecord = 1072;
constexpr std::size_t kTimersSize = 664;
constexpr std::size_t kNameAt = 960;
constexpr std::size_t kNameField = 64;

void poke_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void poke_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t peek_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// Zeroes the four bytes at offset 48 of each whole record; bytes after the last whole record are
// copied as they are.
std::vector<std::uint8_t> ships(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
    for (std::size_t at = 0; at + kShipRecord <= bytes.size(); at += kShipRecord) poke_u32(bytes, at + 48, 0);
    return bytes;
}

// The drawn timer value: 42000 to 51310 in steps of 10.
std::uint32_t timer_value(std::uint64_t seed) {
    halvkit::core::Random random;
    random.seed(seed, 28933);
    // The draws must keep this order, or a seed would give another value. With a = 2 and b = 5 the
    // result is (5 + 120) * 10 + 42000 = 43250. Since b ends at 31, the values come in runs: 42310
    // is followed by 42600.
    const std::uint32_t a = random.next() & 15;
    const std::uint32_t b = random.next() & 31;
    return (b + 60 * a) * 10 + 42000;
}

std::vector<std::uint8_t> timers(std::span<const std::uint8_t> payload, const NewGameOptions& options) {
    // The result has 664 bytes whatever the payload's size: a short one is filled up with zeros, a
    // long one cut. This keeps the fixed offsets below in range.
    std::vector<std::uint8_t> bytes(kTimersSize, 0);
    std::copy_n(payload.begin(), std::min(payload.size(), kTimersSize), bytes.begin());
    poke_u32(bytes, 152, 0);
    poke_u16(bytes, 156, 12800);
    poke_u32(bytes, 158, 0);
    poke_u16(bytes, 162, 0);
    bytes[167] = kEndlessMission;
    poke_u32(bytes, 172, options.game_id);
    poke_u32(bytes, 180, 54000);
    poke_u32(bytes, 184, 1500);
    poke_u32(bytes, 188, options.level);
    // A value set by the scenario is kept; only zero, which a payload too short to reach this
    // field also gives, becomes 33.
    if (peek_u32(bytes, 192) == 0) poke_u32(bytes, 192, 33);
    std::fill_n(bytes.begin() + 196, 8, 0);
    poke_u32(bytes, 204, timer_value(options.start.seed));
    poke_u32(bytes, 208, 0);
    return bytes;
}

// The traders, the pirates and the natives in seats 4 to 6.
struct OtherSeat {
    std::uint8_t kind;
    std::uint8_t colour;
    std::uint32_t value_52;
    std::string_view name;
};
constexpr std::array<OtherSeat, 3> kOthers = {{
    {13, 6, 0, "Trader4"},
    {14, 4, 0xFFFFFFFF, "Pirat5"},
    {11, 5, 0xFFFFFFFF, "Native6"},
}};

// Clears the field first, so no rest of a longer old name stays, and copies at most 63 bytes so
// that a zero byte ends the text. name must not point into that field, as it would be wiped before
// the copy.
void put_name(std::vector<std::uint8_t>& bytes, std::size_t record, std::string_view name) {
    const std::size_t at = record + kNameAt;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kNameField, 0);
    const std::size_t length = std::min(name.size(), kNameField - 1);
    std::copy_n(name.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Rewrites each whole record by its position k: 0 is the human, 1 to 3 the computer players, 4 to
// 6 the seats of kOthers. The human comes first because the colours left for the others depend on
// that choice; with colour 2 the computer players get 0, 1 and 3.
std::vector<std::uint8_t> players(std::span<const std::uint8_t> payload, const assets::TextTable& texts,
                                  const NewGameOptions& options) {
    std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
    std::array<bool, 4> taken{};
    const std::vector<std::string>& colour_names = texts.section("PLAYCOL");
    for (std::size_t k = 0, at = 0; at + kPlayerRecord <= bytes.size(); ++k, at += kPlayerRecord) {
        bytes[at + 5] = static_cast<std::uint8_t>(k);
        bytes[at + 6] = 1;
        bytes[at + 8] = 7;
        poke_u16(bytes, at + 12, 255);
        poke_u32(bytes, at + 60, 0xFFFFFFFF);
        // The name field ends at 960 + 64 = 1024, so this wipes the 48 bytes from there to the
        // record's end.
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1024), kPlayerRecord - 1024, 0);
        if (k == 0) {
            const std::uint8_t colour = options.colour & 3;
            taken[colour] = true;
            bytes[at + 4] = 0;
            bytes[at + 7] = colour;
            poke_u32(bytes, at + 52, 0);
            put_name(bytes, at, options.player_name);
        } else if (k <= 3) {
            // Takes the lowest free colour and stops at 3 at the latest; as four seats share four
            // colours, that one is still free when it is reached.
            std::uint8_t colour = 0;
            while (colour < 3 && taken[colour]) ++colour;
            taken[colour] = true;
            bytes[at + 4] = 12;
            bytes[at + 7] = colour;
            poke_u32(bytes, at + 52, 0);
            put_name(bytes, at, colour < colour_names.size() ? std::string_view(colour_names[colour]) : "");
        } else if (k <= 6) {
            const OtherSeat& seat = kOthers[k - 4];
            bytes[at + 4] = seat.kind;
            bytes[at + 7] = seat.colour;
            poke_u32(bytes, at + 52, seat.value_52);
            put_name(bytes, at, seat.name);
        } else {
            // Further seats keep their own name field, cut to 63 bytes of text.
            std::string name;
            // The text is copied out first, because put_name clears the field it is about to fill.
            // This also wipes whatever followed the first zero byte.
            for (std::size_t i = 0; i < kNameField - 1 && bytes[at + kNameAt + i] != 0; ++i) {
                name.push_back(static_cast<char>(bytes[at + kNameAt + i]));
            }
            put_name(bytes, at, name);
        }
    }
    return bytes;
}

}  // namespace

// Writes the new NAME first, then the other chunks in their old order. The file's own NAME is
// skipped so that it does not appear twice, and CUSTOM is left out; chunks without a helper here
// pass through byte for byte.
hc::Result<assets::ChunkFile> new_game_scenario(const assets::ChunkFile& file, const assets::TextTable& texts,
                                                const NewGameOptions& options, const std::string& name) {
    assets::ChunkWriter writer;
    writer.add("NAME", std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    for (const assets::Chunk& chunk : file.chunks) {
        const std::span<const std::uint8_t> payload = file.payload(chunk);
        if (chunk.name == "NAME" || chunk.name == "CUSTOM") continue;
        if (chunk.name == "SHIP4") {
            writer.add(chunk.name, ships(payload));
        } else if (chunk.name == "TIMERS") {
            writer.add(chunk.name, timers(payload, options));
        } else if (chunk.name == "PLAYER4") {
            writer.add(chunk.name, players(payload, texts, options));
        } else {
            writer.add(chunk.name, payload);
        }
    }
    return assets::ChunkFile::from_bytes(std::move(writer.bytes));
}

// Crops are added with a bitwise or, so an island loses none it had. Only deposits of kind 2 with
// a flag set are changed, and clearing the flag makes a second pass leave them alone. A value of
// 3000 rises to 7680, while 9000 stays.
void enrich_islands(World& world, const WorldStart& start) {
    for (WorldIsland& island : world.islands) {
        if (start.climate_crops) island.fertility |= climate_crops(world.balance.climates, island);
        if (!start.big_ore_veins) continue;
        for (assets::IslandHeader::Deposit& deposit : island.deposits) {
            if (deposit.kind != 2 || deposit.flag == 0) continue;
            deposit.flag = 0;
            deposit.value = std::max<std::uint16_t>(deposit.value, 7680);
        }
    }
}

hc::Result<World> start_new_game(const assets::GameDirectory& directory,
                                 const assets::BuildingTable& buildings, const assets::TextTable& texts,
                                 const NewGameOptions& options, std::vector<std::string>* warnings) {
    // These limits also keep level and variant to one digit each, which find_endless_file relies
    // on when it cuts the name.
    if (options.level > 3 || options.variant > 2) {
        return hc::Error{hc::ErrorKind::invalid, "no endless game with these settings"};
    }
    HALVKIT_TRY(const EndlessFile found,
                find_endless_file(directory, options.level, options.variant, options.multiplayer));
    HALVKIT_TRY(const assets::ChunkFile file, assets::ChunkFile::load(found.path));
    HALVKIT_TRY(const assets::ChunkFile scenario, new_game_scenario(file, texts, options, found.name));
    // An own world starts from the same rewritten scenario, but returns before enrich_islands is
    // reached.
    if (options.own_world) return start_own_world(scenario, options, directory, buildings, warnings);
    HALVKIT_TRY(World world, load_world(scenario, buildings, directory, warnings, options.start));
    enrich_islands(world, options.start);
    return world;
}

}  // namespace tavro::sim
