/*
 * Puts the edited map into a content package kept as a folder, and keeps that package's
 * scenarios.toml and campaigns.toml in step with it. The free functions turn a scenario or
 * campaign part into table rows and merge them into a file's existing text without writing
 * anything. The MapViewer methods check the request, read the file, let those functions build the
 * new text, and write it last. A successful write ends in package_written, which brings the
 * package's hash and the scenario lists up to date. The session's package and package_scenario
 * hold the binding: saving into a package sets them, and the campaign request and the panel's
 * model read them.
 */
#include "app/editor/editor_packages.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "app/editor/editor_files.h"
#include "app/editor/editor_goals.h"
#include "app/menus/main_menu.h"
#include "app/screen/map_viewer.h"
#include "assets/mod_package.h"
#include "halvkit/core/files.h"
#include "halvkit/core/text_encoding.h"
#include "sim/world/scenario_checks.h"
#include "ui/catalogue.h"

namespace tavro::app {

namespace fs = std::filesystem;
namespace hc = halvkit::core;

namespace {

constexpr std::size_t kPackageNameLongest = 64;
constexpr std::size_t kPackageMostParts = 5;
constexpr std::string_view kPackageScenariosFile = "scenarios.toml";
constexpr std::string_view kPackageCampaignsFile = "campaigns.toml";
constexpr std::string_view kPackageBadName = "the name is not one of lower case letters, digits and _";

// Tests single bytes and accepts ASCII only, so each byte of an accented letter counts as a
// separator in scenario_name_of. Capitals pass here because the caller lowers them.
bool package_name_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The first non-empty text of that language among the titles, or empty.
std::string package_title_in(const sim::ScenarioInfo* info, std::string_view language) {
    // A map without a description has no titles, so callers may hand over null unchecked.
    if (info == nullptr) return {};
    for (const sim::ScenarioText& entry : info->names) {
        if (entry.language == language && !entry.text.empty()) return entry.text;
    }
    return {};
}

// An empty `archive` marks a package that lies as a folder, the kind this code can write into. The
// result points into the vector that was passed, so it holds only as long as that vector is not
// changed; null means no such package.
const assets::ModPackage* package_in_folder(const std::vector<assets::ModPackage>& packages,
                                            std::string_view id) {
    for (const assets::ModPackage& package : packages) {
        if (package.id == id && package.archive.empty()) return &package;
    }
    return nullptr;
}

hc::Error package_refusal(std::string_view message) {
    return hc::Error{hc::ErrorKind::invalid, std::string(message)};
}

// Names the file in a read or write failure the way the parser's failures
// are named.
hc::Error package_file_failure(std::string_view file_name, const hc::Error& error) {
    return hc::Error{error.kind, std::string(file_name) + ": " + error.message};
}

// Hands the text's own bytes to the writer without a copy. A failure comes back with the file's
// name in front, in the same form as a parser's failure.
hc::Result<hc::Ok> package_write_text(const fs::path& file, std::string_view file_name,
                                      const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto written = hc::write_file_atomic(file, std::span<const std::uint8_t>(bytes, text.size()));
    if (!written.ok()) return package_file_failure(file_name, written.error());
    return hc::Ok{};
}

// The text of a package file with one table rewritten, read from the
// package folder.
hc::Result<std::string> package_rewritten_file(const fs::path& folder, std::string_view file_name,
                                               std::string_view table, const PackageTable& rows) {
    // A missing file reads as empty text, so the first campaign of a package starts from an empty
    // campaigns.toml.
    auto text = read_package_table(folder / fs::path(file_name));
    if (!text.ok()) return text.error();
    return rewrite_package_table(file_name, text.value(), table, rows);
}

}  // namespace

// --- the tables -------------------------------------------------------------

PackageTable scenario_table(std::string_view name, const sim::ScenarioInfo* info) {
    PackageTable table;
    // The path is relative to the package folder and must match where editor_save_to_package
    // stores the map: the name "harbour" gives "maps/harbour" plus kScenarioEnding in both places.
    table.lines.push_back(
        hc::DataLine{"file", hc::data_string("maps/" + std::string(name) + std::string(kScenarioEnding))});
    // Without a description no stars line is made at all, rather than a line with 0.
    if (info != nullptr) table.lines.push_back(hc::DataLine{"stars", std::to_string(info->difficulty)});
    scenario_lines("name", info != nullptr ? &info->names : nullptr, table.lines, table.removed);
    scenario_lines("briefing", info != nullptr ? &info->briefings : nullptr, table.lines, table.removed);
    return table;
}

PackageTable campaign_part_table(std::uint64_t part, std::string_view scenario, bool first,
                                 const sim::ScenarioInfo* info) {
    PackageTable table;
    table.lines.push_back(hc::DataLine{"part." + std::to_string(part), hc::data_string(scenario)});
    // Later parts add just their own "part.N" line and leave the campaign's names as they stand in
    // the file.
    if (!first) return table;
    // A title "Die Insel" becomes "Die Insel (Kampagne)". A language without a title gets no name
    // line, so a map without titles starts a campaign without names.
    if (const std::string german = package_title_in(info, "de"); !german.empty())
        table.lines.push_back(hc::DataLine{"name.de", hc::data_string(german + " (Kampagne)")});
    if (const std::string english = package_title_in(info, "en"); !english.empty())
        table.lines.push_back(hc::DataLine{"name.en", hc::data_string(english + " (campaign)")});
    return table;
}

hc::Result<std::string> rewrite_package_table(std::string_view file_name, std::string_view text,
                                              std::string_view table, const PackageTable& rows) {
    auto rewritten = hc::set_data_table(text, table, rows.lines, rows.removed);
    if (!rewritten.ok()) return package_file_failure(file_name, rewritten.error());
    return rewritten;
}

hc::Result<std::string> scenario_file_text(std::string_view text, std::string_view name,
                                           const sim::ScenarioInfo* info) {
    // The name becomes both the table's name and part of a file path, so it is checked before
    // either is built.
    if (!sim::valid_marker_name(name)) return package_refusal(kPackageBadName);
    return rewrite_package_table(kPackageScenariosFile, text, name, scenario_table(name, info));
}

hc::Result<std::string> read_package_table(const fs::path& file) {
    std::error_code error;
    // Looks at the entry itself without following a link. A link whose target is gone therefore
    // does not count as a missing file and goes on to the read.
    const fs::file_status status = fs::symlink_status(file, error);
    // Tested before `error`, because the library may set the error code for a missing file too;
    // the other way round, a package without this file would fail instead of starting empty.
    if (status.type() == fs::file_type::not_found) return std::string();
    if (error)
        return hc::Error{hc::ErrorKind::io,
                         "cannot look at " + hc::path_to_utf8(file) + ": " + error.message()};
    auto bytes = hc::detail::read_file_at_most(file, kPackageTableLimit);
    if (!bytes.ok()) return bytes.error();
    return std::string(bytes.value().begin(), bytes.value().end());
}

// --- a map's package --------------------------------------------------------

std::string MapViewer::scenario_name_of(std::string_view text) {
    std::string name;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (package_name_byte(c)) {
            // Lowers capitals by their distance from 'A', independent of the locale.
            name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
        } else if (!name.empty() && name.back() != '_') {
            // A run of other bytes gives one underscore, and none at the start: "  Old -- Port 2!"
            // becomes "old_port_2" once the trailing underscore is dropped below. A text without
            // ASCII letters or digits gives an empty name, which callers take as no proposal.
            name.push_back('_');
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.size() > kPackageNameLongest) name.resize(kPackageNameLongest);
    return name;
}

// Finds the package and scenario a map path belongs to, going by its place on disk: the file must
// lie directly in the "maps" folder of an active folder package and carry the scenario ending.
// Nothing is looked up in scenarios.toml, so a map that has no table yet is matched too.
std::optional<std::pair<std::string, std::string>> MapViewer::editor_package_of(const fs::path& path) const {
    if (hc::path_to_utf8(path.extension()) != kScenarioEnding) return std::nullopt;
    std::error_code error;
    // Both this folder and the package's are made absolute and resolved, so a relative path, a
    // ".." or a link still compares equal to the same folder written another way.
    const fs::path maps = fs::weakly_canonical(fs::absolute(path.parent_path(), error), error);
    if (error || maps.filename() != "maps") return std::nullopt;
    const std::string stem = hc::path_to_utf8(path.stem());
    for (const assets::ModPackage& package : active_packages) {
        if (!package.archive.empty()) continue;
        std::error_code failed;
        const fs::path folder = fs::weakly_canonical(fs::absolute(package.folder, failed), failed);
        if (failed || folder != maps.parent_path() || !sim::valid_marker_name(stem)) continue;
        return std::pair{package.id, stem};
    }
    return std::nullopt;
}

std::vector<std::string> MapViewer::editor_package_candidates() const {
    std::vector<std::string> ids;
    for (const assets::ModPackage& package : active_packages) {
        if (package.archive.empty()) ids.push_back(package.id);
    }
    return ids;
}

// --- the model --------------------------------------------------------------

void MapViewer::editor_required_packages(EditorModel& model) const {
    const sim::World& world = *editor_session->document.world;
    if (!world.packages) return;
    for (const assets::ContentPackage& record : *world.packages) {
        EditorRule row;
        row.label = hc::utf8_to_cp1252(assets::package_label(record));
        const auto loaded = std::find_if(active_packages.begin(), active_packages.end(),
                                         [&](const assets::ModPackage& p) { return p.id == record.id; });
        // `used` says that a package with the recorded id is loaded, whatever its version; the
        // version decides only between the two texts below. A map recorded with 1.0 while 1.1 is
        // loaded is still marked used, but shows the "other version" text.
        row.used = loaded != active_packages.end();
        if (!row.used) {
            row.value = ui::tr("editor.packages.missing");
        } else if (loaded->version == record.version) {
            row.value = ui::tr("editor.packages.installed");
        } else {
            const std::string version = loaded->version.empty() ? "-" : hc::utf8_to_cp1252(loaded->version);
            row.value = ui::tr("editor.packages.other_version", {version});
        }
        model.required_packages.push_back(std::move(row));
    }
}

// Tries the sources from the most to the least specific: the scenario the map is bound to, then
// its file's stem, or the session's name if it has no file, then the first title that gives a
// usable name. An empty result means none of them did.
std::string MapViewer::editor_proposed_scenario_name() const {
    const EditorSession& session = *editor_session;
    if (!session.package_scenario.empty()) return session.package_scenario;
    std::string name = session.file.empty() ? scenario_name_of(session.name)
                                            : scenario_name_of(hc::path_to_utf8(session.file.stem()));
    if (!name.empty()) return name;
    const sim::World& world = *session.document.world;
    if (!world.scenario_info) return {};
    for (const sim::ScenarioText& title : world.scenario_info->names) {
        name = scenario_name_of(hc::utf8_to_cp1252(title.text));
        if (!name.empty()) return name;
    }
    return {};
}

void MapViewer::editor_packages_model(EditorModel& model) const {
    if (!editor_session) return;
    const EditorSession& session = *editor_session;
    editor_required_packages(model);
    model.folder_packages = editor_package_candidates();
    const auto bound = std::find(model.folder_packages.begin(), model.folder_packages.end(), session.package);
    // Falls back to 0 when the map is bound to no listed package, so the index alone does not tell
    // a binding to the first package from no binding.
    model.package_index = bound == model.folder_packages.end()
                              ? 0
                              : static_cast<std::uint64_t>(bound - model.folder_packages.begin());
    // Scenario ids have the form "package:scenario". Unbound, this would be just ":", which is why
    // the loop also asks for a non-empty package.
    const std::string own_id = session.package + ":" + session.package_scenario;
    for (const assets::PackageScenario& scenario : package_scenarios) {
        model.package_scenarios.push_back(scenario.id);
        if (!session.package.empty() && scenario.id == own_id) model.package_scenario = own_id;
    }
    const std::string prefix = session.package + ":";
    for (const assets::PackageCampaign& campaign : package_campaigns) {
        if (session.package.empty() || campaign.package != session.package) continue;
        // The panel shows and sends back the bare campaign name, and editor_campaign puts the
        // "package:" prefix on again.
        std::string name = campaign.id.starts_with(prefix) ? campaign.id.substr(prefix.size()) : campaign.id;
        model.campaigns.push_back(EditorModel::Campaign{std::move(name), campaign.parts});
    }
    model.package_scenario_name = editor_proposed_scenario_name();
}

// --- writing into a package -------------------------------------------------

void MapViewer::editor_save_to_package(const std::string& package_id, const std::string& scenario) {
    if (!editor_session) return;
    // Copies: the request may pass the session's own binding.
    const std::string package = package_id;
    const std::string name = scenario;
    // Reports a failure twice: converted to cp1252 for the screen, unconverted for the log.
    const auto failed = [&](const hc::Error& error) {
        editor_notice(ui::tr("editor.package_save.failed", {hc::utf8_to_cp1252(error.message)}), true,
                      "saving into package " + package + " failed: " + error.message);
    };
    const assets::ModPackage* target = package_in_folder(active_packages, package);
    if (target == nullptr) return failed(package_refusal("the package is not installed as a folder"));
    // The name joins a path below; only checked names get there.
    if (!sim::valid_marker_name(name)) return failed(package_refusal(kPackageBadName));
    const fs::path folder = target->folder;
    // scenarios.toml is read and its new text built before the map is saved, so an oversized or
    // unparsable file ends the request while nothing has been written.
    const auto text = read_package_table(folder / fs::path(kPackageScenariosFile));
    if (!text.ok()) return failed(text.error());
    const sim::World& world = *editor_session->document.world;
    const auto table =
        scenario_file_text(text.value(), name, world.scenario_info ? &*world.scenario_info : nullptr);
    if (!table.ok()) return failed(table.error());
    // The map goes first and its table second, so that the table is not written for a map that
    // could not be saved.
    if (!editor_save(folder / "maps" / fs::path(name + std::string(kScenarioEnding)))) return;
    if (const auto written = package_write_text(folder / fs::path(kPackageScenariosFile),
                                                kPackageScenariosFile, table.value());
        !written.ok()) {
        return failed(written.error());
    }
    EditorSession& session = *editor_session;
    // The binding changes after both writes have succeeded; a failed request leaves the earlier
    // one in place.
    session.package = package;
    session.package_scenario = name;
    package_written(package);
    const std::string id = package + ":" + name;
    editor_notice(ui::tr("editor.package_save.saved", {hc::utf8_to_cp1252(id)}), false,
                  "saved as the package's scenario " + id);
}

void MapViewer::editor_campaign(const std::string& campaign, bool add) {
    if (!editor_session || editor_session->package.empty()) return;
    const EditorSession& session = *editor_session;
    const std::string package = session.package;
    const std::string id = package + ":" + campaign;
    const auto failed = [&](const hc::Error& error) {
        editor_notice(ui::tr("editor.campaign.failed", {hc::utf8_to_cp1252(error.message)}), true,
                      id + " not changed: " + error.message);
    };
    const assets::ModPackage* target = package_in_folder(active_packages, package);
    if (target == nullptr || !sim::valid_marker_name(campaign))
        return failed(package_refusal("no campaign of a package installed as a folder"));
    std::vector<std::string> parts;
    // An unknown campaign is no failure: its parts stay empty, and adding then creates it with
    // part 1 and the names made from the map's titles.
    if (const auto found = assets::find_campaign(package_campaigns, id)) parts = found->parts;
    const std::string own = package + ":" + session.package_scenario;
    PackageTable rows;
    std::uint64_t part = 0;
    if (add) {
        if (std::find(parts.begin(), parts.end(), own) != parts.end() || parts.size() >= kPackageMostParts)
            return failed(package_refusal("the scenario is a part already, or the campaign is full"));
        // Parts count from 1 without gaps, so a campaign with two parts gets "part.3" next. The
        // check above allows this up to kPackageMostParts and refuses a scenario that is already
        // in the list.
        part = parts.size() + 1;
        const sim::World& world = *session.document.world;
        rows = campaign_part_table(part, session.package_scenario, parts.empty(),
                                   world.scenario_info ? &*world.scenario_info : nullptr);
    } else {
        // Taking out just the last part keeps the numbers without gaps and spares renumbering: of
        // three parts, "part.3" goes. Asking for at least two means a campaign never loses its
        // first part here.
        if (parts.size() < 2 || parts.back() != own)
            return failed(package_refusal("only the last part, and not the first, is taken out"));
        part = parts.size();
        rows.removed.push_back("part." + std::to_string(part));
    }
    const fs::path folder = target->folder;
    const auto table = package_rewritten_file(folder, kPackageCampaignsFile, campaign, rows);
    if (!table.ok()) return failed(table.error());
    if (const auto written = package_write_text(folder / fs::path(kPackageCampaignsFile),
                                                kPackageCampaignsFile, table.value());
        !written.ok()) {
        return failed(written.error());
    }
    package_written(package);
    const std::string shown = hc::utf8_to_cp1252(id);
    editor_notice(
        ui::tr(add ? "editor.campaign.added" : "editor.campaign.removed", {shown, std::to_string(part)}),
        false, std::string(add ? "added to" : "taken out of") + " campaign " + id);
}

// --- after a write ----------------------------------------------------------

void MapViewer::package_written(const std::string& id) {
    // Works on the entries of active_packages themselves, because the other overload stores the
    // new hash in the package it is given.
    for (assets::ModPackage& package : active_packages) {
        if (package.id == id && package.archive.empty()) package_written(package);
    }
}

void MapViewer::package_written(assets::ModPackage& package) {
    package.hash = assets::package_hash(package.folder);
    // The files behind the scenario and campaign lists have just changed, so the lists are loaded
    // again. The main menu holds its own copies, which would otherwise keep showing the old state.
    load_package_scenarios();
    if (hud && hud->main_menu) {
        hud->main_menu->package_scenarios = package_scenarios;
        hud->main_menu->package_campaigns = package_campaigns;
    }
}

}  // namespace tavro::app
