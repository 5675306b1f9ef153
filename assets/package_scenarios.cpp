/*
 * Loads the scenarios and campaigns that packages declare in scenarios.toml and campaigns.toml,
 * and packs a campaign's money and state into the bytes of a carry record and back. Each table is
 * read entry by entry into a fresh record while a TableReading remembers whether an entry was
 * refused; a single refusal drops the record, but the remaining entries are still read so that
 * later faults are reported too. Scenarios must be loaded first, because a campaign's parts are
 * checked against the finished scenario list. The carry functions convert bytes and build a file
 * name but do no file access.
 */
#include "assets/package_scenarios.h"

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>

#include "assets/data_file_frame.h"
#include "assets/goods.h"
#include "assets/original_names.h"
#include "assets/package_path.h"
#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

// The error_code form keeps a missing or unreachable path from throwing; both simply count as no
// file.
bool regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && !error;
}

// The text of a file of the package's folder, its byte order mark dropped;
// none when there is no such file, and one warning when it cannot be read.
std::optional<std::string> package_text(const ModPackage& package, std::string_view file_name,
                                        std::vector<std::string>& warnings) {
    const std::filesystem::path path = package.folder / hc::path_from_utf8(file_name);
    // A package without this file is normal and gets no warning; only a file that exists but
    // cannot be read does.
    if (!regular_file(path)) return std::nullopt;
    auto bytes = hc::read_file(path);
    if (!bytes.ok()) {
        warnings.push_back(file_label(package.id, file_name) + ": " + bytes.error().message);
        return std::nullopt;
    }
    const std::string text(bytes.value().begin(), bytes.value().end());
    return std::string(hc::skip_utf8_bom(text));
}

// The package's regular file that a value names, for values that cannot
// leave the package's folder.
std::optional<std::filesystem::path> package_file(const ModPackage& package, std::string_view relative_path) {
    // The text is checked before it is joined: appending an absolute path with '/' would replace
    // package.folder altogether, and ".." would climb out of it. A refused text and a missing file
    // give the same empty result.
    if (!safe_package_path(relative_path)) return std::nullopt;
    std::filesystem::path candidate = package.folder / hc::path_from_utf8(relative_path);
    if (!regular_file(candidate)) return std::nullopt;
    return candidate;
}

constexpr std::size_t kMostLanguageBytes = 16;

// The language of a key "briefing.<language>"; empty for any other key.
std::string_view briefing_language(std::string_view key) {
    constexpr std::string_view kBriefingKey = "briefing.";
    if (!key.starts_with(kBriefingKey)) return {};
    const std::string_view language = key.substr(kBriefingKey.size());
    if (language.empty() || language.size() > kMostLanguageBytes) return {};
    // "briefing.de" gives "de" and "briefing.pt-br" gives "pt-br", while "briefing.DE" and
    // "briefing.en_us" give none. The result is a view into the key and lives only as long as
    // that.
    const bool plain = std::all_of(language.begin(), language.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
    return plain ? language : std::string_view();
}

// The integer of a value within [least, most]; 64-bit values beyond are refused, not cut.
std::optional<std::int64_t> integer_in(const hc::DataValue& value, std::int64_t least, std::int64_t most) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr || *number < least || *number > most) return std::nullopt;
    return *number;
}

constexpr std::int64_t kLeast32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMost32 = std::numeric_limits<std::int32_t>::max();

// One table being read: its label for the warnings and whether every entry
// so far was taken.
struct TableReading {
    std::string_view label;
    std::vector<std::string>& warnings;
    // Set to false by the first refusal and never back, so every table needs a TableReading of its
    // own.
    bool clean = true;

    void refuse(const hc::DataEntry& entry, std::string_view problem) {
        warnings.push_back(entry_prefix(label, entry) + std::string(problem));
        clean = false;
    }
};

// A briefing entry: any text, converted; false for an entry that is no briefing key.
bool read_briefing(const hc::DataEntry& entry, EntryNames& briefings, TableReading& reading) {
    const std::string_view language = briefing_language(entry.key);
    if (language.empty()) return false;
    const auto* text = std::get_if<std::string>(&entry.value);
    if (text == nullptr) {
        reading.refuse(entry, kTextMessage);
    } else {
        briefings.emplace_back(std::string(language), hc::utf8_to_cp1252(*text));
    }
    // True also after a refusal: the key was a briefing's, and the caller must not go on to warn
    // of an unknown field.
    return true;
}

// A name or briefing entry; false when the key is neither.
bool read_texts(const hc::DataEntry& entry, EntryNames& names, EntryNames& briefings, TableReading& reading) {
    switch (read_name_entry(entry, reading.label, names, reading.warnings)) {
        case NameEntry::taken:
            return true;
        case NameEntry::refused:
            reading.clean = false;
            return true;
        case NameEntry::not_a_name:
            break;
    }
    return read_briefing(entry, briefings, reading);
}

// --- scenarios ---------------------------------------------------------------------

constexpr std::string_view kMapMessage =
    "names no map of the package (a .szs, .szm or .tavro file in its folder)";
constexpr std::array<std::string_view, 3> kMapExtensions = {".szs", ".szm", ".tavro"};

bool map_extension(const std::filesystem::path& file) {
    // Only the last extension counts and ASCII case does not: "Coast.SZS" passes, "coast.szs.bak"
    // does not. A file named just ".szs" has no extension in std::filesystem and fails too.
    std::string extension = hc::path_to_utf8(file.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(kMapExtensions.begin(), kMapExtensions.end(), extension) != kMapExtensions.end();
}

// The slot of a key's digits: leading zeros skipped, 1 to 255.
std::optional<std::uint8_t> slot_number(std::string_view digits) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    // The length is taken after the zeros are gone: "007" is 7 and "0012" is 12, "0" leaves
    // nothing and is refused, "256" passes here and fails the range below.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::optional<std::uint32_t> number = decimal_number(digits);
    if (!number || *number < 1 || *number > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

// A name that holds a colon is an id as written; otherwise it gets a package's id.
std::string completed_id(std::string_view name, std::string_view package) {
    return name.find(':') != std::string_view::npos ? std::string(name) : full_id(package, name);
}

std::string goods_goal_id(std::string_view good, std::string_view package) {
    if (good.find(':') != std::string_view::npos) return std::string(good);
    // The table of known wares comes before the package: a good of the package that shares such a
    // name is only reached by writing its full id with the colon.
    if (find_original_name(original_ware_names(), good) != nullptr) return full_id("halvoria", good);
    return full_id(package, good);
}

// The caller has matched "goal." already, so it is cut off without another test. The helpers check
// type and range and refuse the entry otherwise; number and flag also store the value, while
// city_field returns it, as the city's fields differ in type.
void read_goal(const hc::DataEntry& entry, ScenarioGoals& goals, std::string_view package,
               TableReading& reading) {
    const std::string_view goal = std::string_view(entry.key).substr(std::string_view("goal.").size());
    const auto number = [&](std::optional<std::int32_t>& into, std::int64_t least, std::string_view problem) {
        if (const auto value = integer_in(entry.value, least, kMost32)) {
            into = static_cast<std::int32_t>(*value);
        } else {
            reading.refuse(entry, problem);
        }
    };
    const auto flag = [&](bool& into) {
        if (const auto* value = std::get_if<bool>(&entry.value)) {
            into = *value;
        } else {
            reading.refuse(entry, kBooleanMessage);
        }
    };
    const auto city_field = [&](std::int64_t least, std::int64_t most, std::string_view problem) {
        // The city goal is created before its value is checked, so even a refused entry leaves one
        // behind, but the refusal drops the whole scenario with it. The city entries share this
        // one goal in whatever order they come, and fields not given keep the defaults of
        // CityGoal.
        if (!goals.city) goals.city = ScenarioGoals::CityGoal{};
        const auto value = integer_in(entry.value, least, most);
        if (!value) reading.refuse(entry, problem);
        return value;
    };
    if (goal == "inhabitants") {
        number(goals.inhabitants, 1, "is a whole number from 1");
    } else if (goal == "cities") {
        number(goals.cities, 1, "is a whole number from 1");
    } else if (goal == "balance") {
        number(goals.balance, kLeast32, "is a whole number from -2147483648");
    } else if (goal == "trade_balance") {
        number(goals.trade_balance, kLeast32, "is a whole number from -2147483648");
    } else if (goal == "defeated") {
        if (const auto value = integer_in(entry.value, 1, 65535)) {
            goals.defeated = static_cast<std::uint16_t>(*value);
        } else {
            reading.refuse(entry, "is a number from 1 to 65535");
        }
    } else if (goal == "castle") {
        flag(goals.castle);
    } else if (goal == "cathedral") {
        flag(goals.cathedral);
    } else if (goal.starts_with("goods.")) {
        std::string id = goods_goal_id(goal.substr(std::string_view("goods.").size()), package);
        const auto tons = integer_in(entry.value, 1, 134217727);
        if (!tons) {
            reading.refuse(entry, "is the tons, a number from 1");
        } else if (goals.goods.size() >= 2) {
            // Tested after the tons, so an entry gets one warning at most. Only accepted goods
            // goals count towards the two; a third costs the scenario.
            reading.refuse(entry, "is one goods goal too many: a mission has at most two");
        } else {
            goals.goods.emplace_back(std::move(id), static_cast<std::uint32_t>(*tons));
        }
    } else if (goal == "city.inhabitants") {
        if (const auto value = city_field(1, kMost32, "is a whole number from 1"))
            goals.city->inhabitants = static_cast<std::int32_t>(*value);
    } else if (goal == "city.class") {
        if (const auto value = city_field(0, 255, "is a class number from 0"))
            goals.city->resident_class = static_cast<std::uint8_t>(*value);
    } else if (goal == "city.count") {
        if (const auto value = city_field(0, kMost32, "is a whole number from 0"))
            goals.city->count = static_cast<std::int32_t>(*value);
    } else {
        reading.refuse(entry, "is no goal of a scenario and is passed over");
    }
}

void read_scenario_entry(const hc::DataEntry& entry, PackageScenario& scenario, const ModPackage& package,
                         TableReading& reading) {
    // Null when the value is no text; the entries that need one test it first, and a script or map
    // given as a number gets the same warning as one that names no file.
    const auto* text = std::get_if<std::string>(&entry.value);
    if (entry.key == "script") {
        const auto file = text ? package_file(package, *text) : std::nullopt;
        if (file) {
            scenario.script = *file;
        } else {
            reading.refuse(entry, "names no file of the package");
        }
    } else if (entry.key == "stars") {
        if (const auto stars = integer_in(entry.value, 0, 5)) {
            scenario.stars = static_cast<std::uint8_t>(*stars);
        } else {
            reading.refuse(entry, number_message(0, 5));
        }
    } else if (entry.key == "money") {
        if (const auto money = integer_in(entry.value, kLeast32, kMost32)) {
            scenario.money = static_cast<std::int32_t>(*money);
        } else {
            reading.refuse(entry, "is a whole number");
        }
    } else if (entry.key == "file") {
        const auto file = text ? package_file(package, *text) : std::nullopt;
        if (file && map_extension(*file)) {
            scenario.map = *file;
        } else {
            reading.refuse(entry, kMapMessage);
        }
    } else if (read_texts(entry, scenario.names, scenario.briefings, reading)) {
    } else if (entry.key.starts_with("slot.")) {
        const auto slot = slot_number(std::string_view(entry.key).substr(std::string_view("slot.").size()));
        if (!slot) {
            reading.refuse(entry, "is no player slot: slots are numbered 1 to 255");
        } else if (text == nullptr || text->empty()) {
            reading.refuse(entry, "is the id of a faction");
        } else {
            // Keys count from 1 but slots are stored from 0: "slot.1" becomes 0 and "slot.255"
            // becomes 254. slot_number never gives 0, so the subtraction cannot wrap. The faction
            // id is only completed here, not looked up.
            scenario.slots.emplace_back(static_cast<std::uint8_t>(*slot - 1),
                                        completed_id(*text, package.id));
        }
    } else if (entry.key.starts_with("goal.")) {
        read_goal(entry, scenario.goals, package.id, reading);
    } else {
        reading.refuse(entry, "is no field of a scenario and is passed over");
    }
}

// --- campaigns ---------------------------------------------------------------------

constexpr std::size_t kMostParts = 5;

// The part number of a key "part.<1 to 9>"; none for every other key.
std::optional<std::size_t> part_number(std::string_view key) {
    // Six bytes are "part." and one digit; the prefix itself is left to the caller. "part.10" has
    // seven and gives none, while 6 to 9 are returned and refused by the caller's limit of five.
    if (key.size() != 6 || key.back() < '1' || key.back() > '9') return std::nullopt;
    return static_cast<std::size_t>(key.back() - '0');
}

void read_campaign_entry(const hc::DataEntry& entry, PackageCampaign& campaign,
                         std::array<std::string, kMostParts>& slots,
                         std::span<const PackageScenario> scenarios, std::string_view package,
                         TableReading& reading) {
    if (entry.key == "carry.money") {
        if (const auto* value = std::get_if<bool>(&entry.value)) {
            campaign.carry_money = *value;
        } else {
            reading.refuse(entry, kBooleanMessage);
        }
    } else if (entry.key == "stars") {
        if (const auto stars = integer_in(entry.value, 0, 5)) {
            campaign.stars = static_cast<std::uint8_t>(*stars);
        } else {
            reading.refuse(entry, number_message(0, 5));
        }
    } else if (entry.key.starts_with("part.")) {
        const std::optional<std::size_t> part = part_number(entry.key);
        if (!part || *part > kMostParts) {
            reading.refuse(entry, "is no part: parts are numbered 1 to 5");
            return;
        }
        const auto* text = std::get_if<std::string>(&entry.value);
        // full_id is applied even to a name with a colon, unlike completed_id for factions, so a
        // part always names a scenario of the campaign's own package. A value that is no text is
        // looked up as an empty name.
        std::string id = full_id(package, text ? std::string_view(*text) : std::string_view());
        // Scenarios passed over while loading are not in this list, so a campaign that names one
        // has that part refused and is dropped as well.
        const bool known = std::any_of(scenarios.begin(), scenarios.end(),
                                       [&](const PackageScenario& s) { return s.id == id; });
        if (known) {
            // Placed by the number in the key, so the parts may stand in any order in the table.
            slots[*part - 1] = std::move(id);
        } else {
            reading.refuse(entry, "names no scenario of the package (scenarios.toml)");
        }
    } else if (read_texts(entry, campaign.names, campaign.briefings, reading)) {
    } else {
        reading.refuse(entry, "is no field of a campaign and is passed over");
    }
}

// Returns a copy of the first match instead of a pointer into the list, or none.
template <typename Record>
std::optional<Record> find_by_id(std::span<const Record> records, std::string_view id) {
    for (const Record& record : records) {
        if (record.id == id) return record;
    }
    return std::nullopt;
}

}  // namespace

// --- scenarios ---------------------------------------------------------------------

std::string PackageScenario::name(std::string_view language) const {
    return name_in(names, language, id);
}

std::string PackageScenario::briefing(std::string_view language) const {
    return name_in(briefings, language, "");
}

std::vector<PackageScenario> load_package_scenarios(std::span<const ModPackage> packages,
                                                    std::vector<std::string>& warnings) {
    std::vector<PackageScenario> scenarios;
    for (const ModPackage& package : packages) {
        if (const auto text = package_text(package, "scenarios.toml", warnings))
            read_scenarios_file(scenarios, package, *text, warnings);
    }
    return scenarios;
}

void read_scenarios_file(std::vector<PackageScenario>& scenarios, const ModPackage& package,
                         std::string_view text, std::vector<std::string>& warnings) {
    const std::string label = file_label(package.id, "scenarios.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "a scenario's", warnings)) continue;
        PackageScenario scenario;
        scenario.id = full_id(package.id, table.name);
        scenario.package = package.id;
        TableReading reading{label, warnings};
        for (const hc::DataEntry& entry : table.entries)
            read_scenario_entry(entry, scenario, package, reading);
        // Tested before the refusals: a refused 'file' leaves the map empty too and ends in this
        // message after its own warning. A failed table gets one closing warning either way.
        if (scenario.map.empty()) {
            warnings.push_back(table_prefix(label, table) + scenario.id +
                               " has no map ('file'); the scenario is passed over");
        } else if (!reading.clean) {
            warnings.push_back(table_prefix(label, table) + scenario.id + " is passed over");
        } else {
            scenarios.push_back(std::move(scenario));
        }
    }
}

std::optional<PackageScenario> find_scenario(std::span<const PackageScenario> scenarios,
                                             std::string_view id) {
    return find_by_id(scenarios, id);
}

// --- campaigns ---------------------------------------------------------------------

std::string PackageCampaign::name(std::string_view language) const {
    return name_in(names, language, id);
}

std::string PackageCampaign::briefing(std::string_view language) const {
    return name_in(briefings, language, "");
}

// The scenario list has to be filled before this call; with an empty one every "part." entry is
// refused, and with it the campaign.
std::vector<PackageCampaign> load_package_campaigns(std::span<const ModPackage> packages,
                                                    std::span<const PackageScenario> scenarios,
                                                    std::vector<std::string>& warnings) {
    std::vector<PackageCampaign> campaigns;
    for (const ModPackage& package : packages) {
        if (const auto text = package_text(package, "campaigns.toml", warnings))
            read_campaigns_file(campaigns, package, scenarios, *text, warnings);
    }
    return campaigns;
}

void read_campaigns_file(std::vector<PackageCampaign>& campaigns, const ModPackage& package,
                         std::span<const PackageScenario> scenarios, std::string_view text,
                         std::vector<std::string>& warnings) {
    const std::string label = file_label(package.id, "campaigns.toml");
    const auto tables = parse_package_file(label, text, warnings);
    if (!tables) return;
    for (const hc::DataTable& table : *tables) {
        if (!check_entry_name(table, label, "a campaign's", warnings)) continue;
        PackageCampaign campaign;
        campaign.id = full_id(package.id, table.name);
        campaign.package = package.id;
        // One slot per part number; an empty string marks a part that was not given.
        std::array<std::string, kMostParts> slots;
        TableReading reading{label, warnings};
        for (const hc::DataEntry& entry : table.entries)
            read_campaign_entry(entry, campaign, slots, scenarios, package.id, reading);
        // Searches from the back for the last given part; its distance to rend is the number of
        // slots up to and including it. With parts 1, 2 and 4 the search stops at slot 4, filled
        // is 4 and the empty third slot is a gap. With no parts it reaches rend and filled is 0.
        const auto last =
            std::find_if(slots.rbegin(), slots.rend(), [](const auto& s) { return !s.empty(); });
        const auto filled = static_cast<std::size_t>(slots.rend() - last);
        const bool gap = std::any_of(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(filled),
                                     [](const std::string& s) { return s.empty(); });
        const std::string prefix = table_prefix(label, table) + campaign.id;
        // The faults are told apart in this order because a refused part leaves its slot empty:
        // without the tests of clean it would be reported as missing parts or a gap, on top of its
        // real fault.
        if (filled == 0 && reading.clean) {
            warnings.push_back(prefix + " has no parts ('part.1'); the campaign is passed over");
        } else if (!reading.clean) {
            warnings.push_back(prefix + " is passed over");
        } else if (gap) {
            // Covers a missing first part too: "part.2" alone gives filled = 2 with an empty first
            // slot.
            warnings.push_back(prefix +
                               " misses a part between its first and its last; the campaign is passed over");
        } else {
            // Copies only up to the last given part, so parts holds no empty ids and part n sits
            // at n − 1.
            campaign.parts.assign(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(filled));
            campaigns.push_back(std::move(campaign));
        }
    }
}

std::optional<PackageCampaign> find_campaign(std::span<const PackageCampaign> campaigns,
                                             std::string_view id) {
    return find_by_id(campaigns, id);
}

// --- carry files -------------------------------------------------------------------

namespace {

constexpr std::array<std::uint8_t, 4> kCarryMagic = {'T', 'V', 'R', 'C'};
constexpr std::uint8_t kCarryVersion = 1;
// 4 bytes of magic, 1 of version and 8 of money; the campaign state starts at offset 13.
// write_campaign_carry and read_campaign_carry have to agree on this layout.
constexpr std::size_t kCarryHeader = 13;

}  // namespace

// Gives a bare file name without a folder. The part counts from 0 here and from 1 in the name:
// "alps:road" with part 0 gives "alps_road.1.carry".
std::filesystem::path campaign_carry_file(std::string_view id, std::size_t part) {
    std::string name(id);
    // A campaign id is a package's folder name and a plain name; folder
    // separators are replaced as well, so no id can name another folder.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ':' || c == '/' || c == '\\'; }, '_');
    name += '.';
    name += std::to_string(part + 1);
    name += ".carry";
    return hc::path_from_utf8(name);
}

std::vector<std::uint8_t> write_campaign_carry(const CampaignCarry& carry) {
    hc::ByteWriter writer;
    // Byte by byte: g++ 12 at -O3 misreads appending the magic to an empty
    // record as an overflow.
    for (const std::uint8_t b : kCarryMagic) writer.u8(b);
    writer.u8(kCarryVersion);
    writer.i64(carry.money);
    // The state goes last and without a length, since the reader takes everything after the header
    // as state.
    writer.append(carry.campaign_state);
    // bytes is a member of a local, which a plain return would copy, hence the move.
    return std::move(writer.bytes);
}

std::optional<CampaignCarry> read_campaign_carry(std::span<const std::uint8_t> bytes) {
    // The size test has to come first, as std::equal and bytes[4] read without a bounds check. Too
    // few bytes, a wrong magic and another version all give none.
    if (bytes.size() < kCarryHeader || !std::equal(kCarryMagic.begin(), kCarryMagic.end(), bytes.begin()) ||
        bytes[4] != kCarryVersion) {
        return std::nullopt;
    }
    hc::ByteReader reader(bytes.subspan(5, 8));
    CampaignCarry carry;
    carry.money = reader.i64().value_or(0);
    // A record of exactly 13 bytes is accepted and has an empty state.
    carry.campaign_state.assign(bytes.begin() + kCarryHeader, bytes.end());
    return carry;
}

}  // namespace tavro::assets
