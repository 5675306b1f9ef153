#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/mod_package.h"

namespace tavro::assets {

// The goals a package scenario sets for its players, as written; the
// simulation decides what they mean.
struct ScenarioGoals {
    struct CityGoal {
        std::int32_t inhabitants = 0;
        std::uint8_t resident_class = 0;
        std::int32_t count = 0;
        friend bool operator==(const CityGoal&, const CityGoal&) = default;
    };

    std::optional<std::int32_t> inhabitants;
    std::optional<std::int32_t> cities;
    std::optional<std::int32_t> balance;
    std::optional<std::int32_t> trade_balance;
    std::optional<std::uint16_t> defeated;
    bool castle = false;
    bool cathedral = false;
    std::vector<std::pair<std::string, std::uint32_t>> goods;  // (good id, tons), at most two
    std::optional<CityGoal> city;
    friend bool operator==(const ScenarioGoals&, const ScenarioGoals&) = default;
};

// A scenario a package offers in its "scenarios.toml".
struct PackageScenario {
    std::string id;       // "<package>:<name>"
    std::string package;  // the package that declares it
    std::filesystem::path map;
    std::vector<std::pair<std::string, std::string>> names;      // (language, text), Windows-1252
    std::vector<std::pair<std::string, std::string>> briefings;  // (language, text), Windows-1252
    std::uint8_t stars = 0;
    std::filesystem::path script;  // empty without a script
    std::optional<std::int32_t> money;
    ScenarioGoals goals;
    std::vector<std::pair<std::uint8_t, std::string>> slots;  // (slot number less one, faction id)

    // The name in the language, else English, else the first, else the id.
    std::string name(std::string_view language) const;
    // The briefing likewise, else empty.
    std::string briefing(std::string_view language) const;
    friend bool operator==(const PackageScenario&, const PackageScenario&) = default;
};

// The scenarios of the packages, package by package and in file order; every
// problem is a warning line.
std::vector<PackageScenario> load_package_scenarios(std::span<const ModPackage> packages,
                                                    std::vector<std::string>& warnings);

// Appends the scenarios of one package's "scenarios.toml" text that have no
// faulty entry and a map.
void read_scenarios_file(std::vector<PackageScenario>& scenarios, const ModPackage& package,
                         std::string_view text, std::vector<std::string>& warnings);

// The first scenario whose id is exactly `id`.
std::optional<PackageScenario> find_scenario(std::span<const PackageScenario> scenarios, std::string_view id);

// A row of one to five of a package's own scenarios, played in order.
struct PackageCampaign {
    std::string id;  // "<package>:<name>"
    std::string package;
    std::vector<std::pair<std::string, std::string>> names;      // (language, text), Windows-1252
    std::vector<std::pair<std::string, std::string>> briefings;  // (language, text), Windows-1252
    std::uint8_t stars = 0;
    std::vector<std::string> parts;  // scenario ids in playing order
    bool carry_money = false;

    std::string name(std::string_view language) const;
    std::string briefing(std::string_view language) const;
    friend bool operator==(const PackageCampaign&, const PackageCampaign&) = default;
};

// What a won part hands to the next one.
struct CampaignCarry {
    std::int64_t money = 0;
    std::vector<std::uint8_t> campaign_state;  // the scripts' campaign table, saved
    friend bool operator==(const CampaignCarry&, const CampaignCarry&) = default;
};

// The campaigns of the packages, whose parts name the given scenarios.
std::vector<PackageCampaign> load_package_campaigns(std::span<const ModPackage> packages,
                                                    std::span<const PackageScenario> scenarios,
                                                    std::vector<std::string>& warnings);

// Appends the campaigns of one package's "campaigns.toml" text.
void read_campaigns_file(std::vector<PackageCampaign>& campaigns, const ModPackage& package,
                         std::span<const PackageScenario> scenarios, std::string_view text,
                         std::vector<std::string>& warnings);

std::optional<PackageCampaign> find_campaign(std::span<const PackageCampaign> campaigns, std::string_view id);

// The carry file of a part (counted from 0): "<id with '_' for ':'>.<part +
// 1>.carry". It is always one file name, never a path with folders, so it
// stays in the folder it is joined to.
std::filesystem::path campaign_carry_file(std::string_view id, std::size_t part);

// The bytes of a carry file, and a carry record read back (none for bytes
// that are no record).
std::vector<std::uint8_t> write_campaign_carry(const CampaignCarry& carry);
std::optional<CampaignCarry> read_campaign_carry(std::span<const std::uint8_t> bytes);

}  // namespace tavro::assets
