/*
 * Builds the rows of the scenario menus from three sources: ".szs" files of a folder, content
 * packages and the player's own folder. For ".szs" files the path is fixed: group_files gathers
 * files by base name, read_group_header fills each group from one of its files, and bucket_groups
 * sorts the results, which scenario_list flattens under headings. The own list reuses
 * scenario_list for its ".szs" part, adds ".tavro" savegames, drops names already listed and then
 * reads the savegames' details. campaign_part_of also goes through scenario_list, so its answer
 * follows the same grouping. Nothing is cached; a call that needs a folder reads it again.
 */
#include "app/menus/scenario_lists.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "assets/chunk_file.h"
#include "assets/game_directory.h"
#include "assets/package_scenarios.h"
#include "assets/scenario_chunks.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "sim/save/save_info.h"
#include "sim/world/scenario_checks.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

// Lies outside 0 to 9, so it cannot be mistaken for a trailing digit, and as the largest 8-bit
// value it sorts an unnumbered file after the numbered ones.
constexpr std::uint8_t kNoNumber = 255;
// An own savegame tells its scenario in its first bytes.
constexpr std::uint64_t kSaveHeadBytes = 65536;

// ASCII letters lowered, every other byte kept: the lists compare names
// this way whatever their encoding.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The explicit range ignores the locale, so Windows-1252 and UTF-8 bytes above 127 pass
        // through unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Only the path's side is lowered, so the extension must be given in lower case with its dot:
// "MAP.SZS" matches ".szs", but nothing would match ".SZS".
bool has_extension(const fs::path& path, std::string_view extension) {
    return lower(hc::path_to_utf8(path.extension())) == extension;
}

// The regular files (links counting as what they point to) of a folder with
// the extension; a folder that cannot be read has none.
std::vector<fs::path> files_with(const fs::path& folder, std::string_view extension) {
    std::vector<fs::path> found;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error while advancing ends the loop and keeps what was found so far. The order of the
    // entries is unspecified, so callers must not rely on it.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error) || kind_error) continue;
        if (has_extension(it->path(), extension)) found.push_back(it->path());
    }
    return found;
}

// "Castle12" gives "Castle"; a text of digits alone gives an empty string.
std::string without_trailing_digits(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') --end;
    return std::string(text.substr(0, end));
}

// A file of an installation group: its base name (Windows-1252), the choice
// number of its first trailing digit and its stem without the digits.
struct GroupFile {
    std::string base;
    std::uint8_t number = kNoNumber;
    std::string stem;
};

std::optional<GroupFile> group_file(const fs::path& path) {
    const std::string stem = hc::path_to_utf8(path.stem());
    const std::string name = hc::utf8_to_cp1252(stem);
    GroupFile file;
    file.base = without_trailing_digits(name);
    // A name made only of digits has no base to group by, so the file is left out of the lists.
    if (file.base.empty()) return std::nullopt;
    // The base's length is the index of the first trailing digit: "Castle12" has a base of 6
    // characters and name[6] is '1', so its number is 1, not 12.
    if (file.base.size() < name.size()) file.number = static_cast<std::uint8_t>(name[file.base.size()] - '0');
    file.stem = without_trailing_digits(stem);
    return file;
}

// Files grouped by their lowered base, in the order of that key.
std::map<std::string, MenuScenario> group_files(const fs::path& folder,
                                                const assets::GameDirectory* directory) {
    std::map<std::string, MenuScenario> groups;
    for (const fs::path& path : files_with(folder, ".szs")) {
        const std::optional<GroupFile> file = group_file(path);
        if (!file) continue;
        MenuScenario& group = groups[lower(file->base)];
        // The file with the highest number names the group, the first met
        // among equal numbers.
        const bool highest = std::none_of(group.files.begin(), group.files.end(),
                                          [&](const auto& other) { return other.first >= file->number; });
        // An unnumbered file counts as 255 here, so "Castle.szs" names the group ahead of
        // "Castle3.szs". The first file of a new group meets an empty list and therefore always
        // sets name and stem.
        if (highest) {
            group.name = directory != nullptr ? directory->expand(file->base) : file->base;
            group.stem = file->stem;
        }
        // Appended after the test above; were it added before, the file would be compared with its
        // own number and never count as highest.
        group.files.emplace_back(file->number, path);
    }
    return groups;
}

// The header values from the group's file with the greatest lowered name;
// a file that cannot be read or parsed leaves the new values.
void read_group_header(MenuScenario& group) {
    if (group.files.empty()) return;
    const fs::path* chosen = &group.files.front().second;
    std::string chosen_name = lower(hc::path_to_utf8(chosen->filename()));
    for (const auto& [number, path] : group.files) {
        std::string name = lower(hc::path_to_utf8(path.filename()));
        // Names compare byte by byte, not by number: "castle2.szs" is greater than "castle10.szs",
        // and "castle1.szs" greater than "castle.szs" because '.' sorts before the digits. The
        // header can thus come from a different file than the group's name.
        if (name > chosen_name) {
            chosen = &path;
            chosen_name = std::move(name);
        }
    }
    // Must happen before the sort below, since `chosen` points into group.files and the sort moves
    // the elements under it.
    auto bytes = hc::read_file(*chosen);
    // On failure mission and campaign stay 255, so the group still appears, among the rest.
    if (bytes.ok()) {
        auto file = assets::ChunkFile::from_bytes(std::move(bytes).value());
        if (file.ok()) {
            const assets::ScenarioHeader header = assets::load_scenario_header(file.value());
            group.mission = header.mission_number;
            group.campaign = header.campaign;
            group.game_id = header.game_id;
            group.ranking = header.ranking;
            group.players_min = header.players_min;
            group.players_max = header.players_max;
        }
    }
    // The path breaks ties between equal numbers, which makes the order independent of how the
    // folder was enumerated.
    std::sort(group.files.begin(), group.files.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.compare(b.second) < 0;
    });
}

// Missions, campaigns and the rest, each in its own order; ties keep the
// groups' key order.
std::array<std::vector<MenuScenario>, 3> bucket_groups(std::map<std::string, MenuScenario> groups) {
    std::array<std::vector<MenuScenario>, 3> buckets;
    for (auto& [key, group] : groups) {
        // The mission number is tested first, so a group with both a mission and a campaign number
        // is filed under the missions.
        const std::size_t bucket = group.mission != 255 ? 0 : (group.campaign != 255 ? 1 : 2);
        buckets[bucket].push_back(std::move(group));
    }
    std::stable_sort(buckets[0].begin(), buckets[0].end(),
                     [](const MenuScenario& a, const MenuScenario& b) { return a.mission < b.mission; });
    // Ranking goes before the campaign number: ranking 1 with campaign 9 comes ahead of ranking 2
    // with campaign 0.
    std::stable_sort(buckets[1].begin(), buckets[1].end(), [](const MenuScenario& a, const MenuScenario& b) {
        if (a.ranking != b.ranking) return a.ranking < b.ranking;
        return a.campaign < b.campaign;
    });
    std::stable_sort(buckets[2].begin(), buckets[2].end(),
                     [](const MenuScenario& a, const MenuScenario& b) { return a.ranking < b.ranking; });
    return buckets;
}

MenuScenario heading_row(std::string text) {
    MenuScenario row;
    row.name = std::move(text);
    row.heading = true;
    return row;
}

// One star gives 0 and three stars give 2; zero stars means unrated and gives 255 instead of
// wrapping below zero.
std::uint32_t ranking_of_stars(std::uint8_t stars) {
    return stars == 0 ? 255u : stars - 1u;
}

// The stem names a high score file, and Windows does not allow ':' in file names: "a:b" becomes
// "a_b".
std::string stem_of_id(std::string_view id) {
    std::string stem(id);
    std::replace(stem.begin(), stem.end(), ':', '_');
    return stem;
}

MenuScenario package_campaign_entry(const assets::PackageCampaign& campaign,
                                    std::span<const assets::PackageScenario> scenarios,
                                    std::string_view language) {
    MenuScenario entry;
    entry.name = campaign.name(language);
    entry.stem = stem_of_id(campaign.id);
    entry.ranking = ranking_of_stars(campaign.stars);
    entry.package_campaign = campaign.id;
    entry.briefing = campaign.briefing(language);
    // The parts end at the first one no loaded package offers.
    for (std::size_t i = 0; i < campaign.parts.size(); ++i) {
        const std::optional<assets::PackageScenario> part =
            assets::find_scenario(scenarios, campaign.parts[i]);
        // Stopping rather than skipping keeps the parts gapless: if the third of four is missing,
        // the fourth is not listed either. A campaign whose first part is missing still gets an
        // entry, without files.
        if (!part) break;
        // The index is capped before it is narrowed, so that 256 does not wrap round to 0. files
        // and parts grow together, so the same index in both means the same part.
        entry.files.emplace_back(static_cast<std::uint8_t>(std::min<std::size_t>(i, kNoNumber)), part->map);
        entry.parts.push_back(MenuScenario::Part{part->id, part->briefing(language)});
    }
    return entry;
}

MenuScenario package_scenario_entry(const assets::PackageScenario& scenario, std::string_view language) {
    MenuScenario entry;
    entry.name = scenario.name(language);
    entry.stem = stem_of_id(scenario.id);
    entry.files.emplace_back(kNoNumber, scenario.map);
    entry.ranking = ranking_of_stars(scenario.stars);
    entry.package_scenario = scenario.id;
    entry.briefing = scenario.briefing(language);
    return entry;
}

// The own list's candidates: its ".szs" groups, then its ".tavro" files.
std::vector<MenuScenario> own_candidates(const fs::path& folder) {
    std::vector<MenuScenario> candidates;
    // The headings are left blank because their rows are discarded below, and without a directory
    // the names stay as the files spell them.
    for (MenuScenario& entry : scenario_list(folder, {}, nullptr)) {
        if (!entry.heading) candidates.push_back(std::move(entry));
    }
    for (const fs::path& path : files_with(folder, ".tavro")) {
        MenuScenario entry;
        entry.stem = hc::path_to_utf8(path.stem());
        entry.name = hc::utf8_to_cp1252(entry.stem);
        if (entry.name.empty()) continue;
        entry.files.emplace_back(kNoNumber, path);
        candidates.push_back(std::move(entry));
    }
    return candidates;
}

// Leaves out every candidate whose name is listed already, reporting it.
std::vector<MenuScenario> drop_taken(std::vector<MenuScenario> candidates,
                                     std::span<const MenuScenario> taken, std::vector<std::string>* dropped) {
    std::set<std::string> names;
    for (const MenuScenario& entry : taken) {
        if (!entry.heading) names.insert(lower(entry.name));
    }
    std::vector<MenuScenario> kept;
    for (MenuScenario& candidate : candidates) {
        // The set holds the taken names and those kept so far, so one failed insertion covers both
        // kinds of duplicate. "Castle" and "CASTLE" clash, and the earlier candidate wins, which
        // puts ".szs" groups ahead of savegames.
        if (!names.insert(lower(candidate.name)).second) {
            if (dropped != nullptr) dropped->push_back(candidate.name);
            continue;
        }
        kept.push_back(std::move(candidate));
    }
    return kept;
}

// The scenario information of an own savegame from its first bytes.
std::optional<sim::ScenarioInfo> own_scenario_info(const fs::path& path) {
    auto head = hc::read_file_head(path, kSaveHeadBytes);
    if (!head.ok()) return std::nullopt;
    auto info = sim::save_info(head.value().bytes, head.value().size);
    if (!info.ok() || !info.value().meta) return std::nullopt;
    return std::move(info).value().meta->scenario;
}

// An own savegame is shown with its scenario's name, stars and briefing.
void read_own_scenario(MenuScenario& entry, std::string_view language) {
    // A ".tavro" candidate has exactly one file; ".szs" groups end here and keep their header
    // values.
    if (entry.files.size() != 1 || !has_extension(entry.files.front().second, ".tavro")) return;
    const std::optional<sim::ScenarioInfo> info = own_scenario_info(entry.files.front().second);
    // An unreadable savegame stays listed under its file name with the default ranking.
    if (!info) return;
    entry.ranking = ranking_of_stars(info->difficulty);
    const std::string name = hc::utf8_to_cp1252(sim::scenario_text(info->names, language));
    // A scenario without a usable name keeps the one taken from its file.
    if (!name.empty()) entry.name = name;
    entry.briefing = hc::utf8_to_cp1252(sim::scenario_text(info->briefings, language));
}

}  // namespace

std::vector<MenuScenario> scenario_list(const fs::path& folder, const std::array<std::string, 4>& headings,
                                        const assets::GameDirectory* directory) {
    std::map<std::string, MenuScenario> groups = group_files(folder, directory);
    // Headers come first because bucket_groups chooses and orders by the values they fill in.
    for (auto& [key, group] : groups) read_group_header(group);
    std::array<std::vector<MenuScenario>, 3> buckets = bucket_groups(std::move(groups));
    std::vector<MenuScenario> list;
    for (std::size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b].empty()) continue;
        list.push_back(heading_row(headings[b]));
        for (MenuScenario& entry : buckets[b]) list.push_back(std::move(entry));
    }
    return list;
}

std::vector<MenuScenario> package_scenario_list(std::span<const assets::PackageScenario> scenarios,
                                                std::span<const assets::PackageCampaign> campaigns,
                                                std::string_view language, std::string heading) {
    std::vector<MenuScenario> list;
    // Tested before the heading is added, so that a heading never stands alone.
    if (scenarios.empty() && campaigns.empty()) return list;
    list.push_back(heading_row(std::move(heading)));
    for (const assets::PackageCampaign& campaign : campaigns)
        list.push_back(package_campaign_entry(campaign, scenarios, language));
    // Every scenario gets its own row, including those that are also parts of a campaign above.
    for (const assets::PackageScenario& scenario : scenarios)
        list.push_back(package_scenario_entry(scenario, language));
    return list;
}

std::vector<MenuScenario> own_scenario_list(const fs::path& folder, std::string heading,
                                            std::span<const MenuScenario> taken,
                                            std::vector<std::string>* dropped) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return {};
    // Duplicates are judged by the names taken from the files, before scenario names replace them,
    // and only the entries that remain have their savegames read.
    std::vector<MenuScenario> kept = drop_taken(own_candidates(folder), taken, dropped);
    const std::string& language = ui::current_language();
    for (MenuScenario& entry : kept) read_own_scenario(entry, language);
    // Sorted after read_own_scenario, which may change the names, and before the heading is
    // inserted, which would otherwise be sorted in among them.
    std::stable_sort(kept.begin(), kept.end(), [](const MenuScenario& a, const MenuScenario& b) {
        return lower(a.name) < lower(b.name);
    });
    if (kept.empty()) return kept;
    kept.insert(kept.begin(), heading_row(std::move(heading)));
    return kept;
}

// Uses the same group_file as the grouping: "Castle2.szs" gives "Castle", and a name of digits
// alone gives an empty stem.
std::string listed_stem(const fs::path& path) {
    if (!has_extension(path, ".szs")) return {};
    const std::optional<GroupFile> file = group_file(path);
    return file ? file->stem : std::string{};
}

std::optional<std::pair<std::uint32_t, std::uint8_t>> campaign_part_of(const fs::path& path) {
    const fs::path name = path.filename();
    // The whole folder is listed again because the campaign number belongs to the group, whose
    // header may come from a sibling file.
    for (const MenuScenario& entry : scenario_list(path.parent_path(), {}, nullptr)) {
        // The campaign field decides, not the heading, so a group filed under the missions is also
        // found if it carries a campaign number.
        if (entry.heading || entry.campaign == 255) continue;
        for (const auto& [number, file] : entry.files) {
            // The file name is enough, as every listed file lies in this path's own folder.
            if (file.filename() == name) {
                // "Castle3.szs" in campaign 4 gives {4, 3}; a file without a digit counts as part
                // 0.
                return std::pair{entry.campaign, number == kNoNumber ? std::uint8_t{0} : number};
            }
        }
    }
    return std::nullopt;
}

std::optional<sim::Rules> scenario_rules_of(const fs::path& path) {
    if (!has_extension(path, ".tavro")) return std::nullopt;
    const std::optional<sim::ScenarioInfo> info = own_scenario_info(path);
    if (!info) return std::nullopt;
    return info->rules;
}

}  // namespace tavro::app
