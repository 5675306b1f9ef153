#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/data_file.h"
#include "halvkit/core/result.h"
#include "sim/world/scenario_info.h"

namespace tavro::app {

// The most bytes of a package's scenarios.toml or campaigns.toml the editor
// reads before it rewrites one table: far above any hand-written table, and
// small enough that a stray huge file fails before anything is written.
inline constexpr std::uint64_t kPackageTableLimit = 4u * 1024u * 1024u;

// The lines of one table of a package file and the keys it drops.
struct PackageTable {
    std::vector<halvkit::core::DataLine> lines;
    std::vector<std::string> removed;
};

// The table of a package scenario named `name` for a map with that
// description (null: none): its file, stars, titles and briefings.
PackageTable scenario_table(std::string_view name, const sim::ScenarioInfo* info);

// The line of part `part` (from 1) of a campaign naming the scenario; with
// `first`, also the new campaign's German and English names made from the
// map's titles.
PackageTable campaign_part_table(std::uint64_t part, std::string_view scenario, bool first,
                                 const sim::ScenarioInfo* info);

// The file's text with the table rewritten; a text that does not parse
// fails with the file's name before the parser's message.
halvkit::core::Result<std::string> rewrite_package_table(std::string_view file_name, std::string_view text,
                                                         std::string_view table, const PackageTable& rows);

// A package's scenarios.toml text with the table of scenario `name` built
// for a map with that description (null: none); a name that is no
// scenario name fails before any table is built.
halvkit::core::Result<std::string> scenario_file_text(std::string_view text, std::string_view name,
                                                      const sim::ScenarioInfo* info);

// A package file's text, empty when it does not exist; a file above
// kPackageTableLimit fails as a read error.
halvkit::core::Result<std::string> read_package_table(const std::filesystem::path& file);

}  // namespace tavro::app
