#pragma once

// Island templates as read from an installation, kept for every world that
// is generated and loaded while the shelf lives: each template file is parsed
// and made into an island map once instead of in the generator and again in
// the loader, and again for each new game.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/chunk_file.h"
#include "assets/island_file.h"
#include "halvkit/core/files.h"
#include "sim/world/island_map.h"

namespace tavro::assets {
struct BuildingTable;
}

namespace tavro::sim {

// One template file: its chunks, its islands (none when they do not read) and,
// made on first asking, the island map of the first island alone.
class ShelvedTemplate {
public:
    ShelvedTemplate(std::shared_ptr<const assets::ChunkFile> file, const assets::BuildingTable& buildings);

    const std::shared_ptr<const assets::ChunkFile>& file() const { return file_; }
    const std::vector<assets::Island>& islands() const { return islands_; }

    // As IslandMap::from_island(island, buildings, warnings, &islands().front()),
    // with the first island's own map made only once. The first island exists.
    IslandMap map_under(const assets::Island& island, std::vector<std::string>* warnings) const;
    // As IslandMap::from_island(islands().front(), buildings, warnings, nullptr).
    IslandMap own_map(std::vector<std::string>* warnings) const;
    // As pattern->map_under(islands().front(), warnings), for a native variant
    // laid over its template: made once for as long as the pattern is the same.
    // Both first islands exist.
    IslandMap laid_over(const std::shared_ptr<const ShelvedTemplate>& pattern,
                        std::vector<std::string>* warnings) const;
    // The maps own_map and laid_over copy, shared instead: for a reader that
    // changes nothing and tells no two maps apart by their revisions (these
    // keep the shelf's). A generated world's islands are read from these and
    // then dropped; copying each grid cost as much as reading it.
    std::shared_ptr<const IslandMap> shared_own_map(std::vector<std::string>* warnings) const;
    std::shared_ptr<const IslandMap> shared_laid_over(const std::shared_ptr<const ShelvedTemplate>& pattern,
                                                      std::vector<std::string>* warnings) const;

private:
    // The warnings a map gave, end to end in one text: a damaged template can
    // warn for each of its thousands of tiles, and a map kept with them then
    // holds two allocations instead of one a warning.
    class Warnings {
    public:
        explicit Warnings(const std::vector<std::string>& given);
        void add_to(std::vector<std::string>* warnings) const;

    private:
        std::string text_;
        std::vector<std::size_t> ends_;
    };
    struct Made {
        std::shared_ptr<const IslandMap> map;
        Warnings warnings;
    };
    const Made& made() const;

    std::shared_ptr<const assets::ChunkFile> file_;
    std::vector<assets::Island> islands_;
    const assets::BuildingTable* buildings_;
    mutable std::once_flag once_;
    mutable std::optional<Made> made_;
    // The last pattern laid_over was asked with, kept so that its address
    // cannot come back as another template's, and the map it gave.
    mutable std::mutex laid_mutex_;
    mutable std::shared_ptr<const ShelvedTemplate> laid_pattern_;
    mutable std::optional<Made> laid_;
};

// The templates read so far, by path. An entry is kept as long as its file's
// bytes stay the same, so a template changed on disk is read anew: a file is
// read again on each asking, unless its stamp had settled when it was last
// read and has not moved since, when one look at the file does. Safe to
// share between threads.
class TemplateShelf {
public:
    // `clock` gives now as halvkit::core::file_clock_ns does; a stamp that
    // has settled by it is trusted.
    using Clock = std::int64_t (*)();
    explicit TemplateShelf(const assets::BuildingTable& buildings, Clock clock = halvkit::core::file_clock_ns)
        : buildings_(&buildings), clock_(clock) {}

    const assets::BuildingTable& buildings() const { return *buildings_; }

    // The template at `path`, or null when the file cannot be read or is no
    // chunk file.
    std::shared_ptr<const ShelvedTemplate> read(const std::filesystem::path& path);

private:
    const assets::BuildingTable* buildings_;
    Clock clock_;
    std::mutex mutex_;
    struct Kept {
        std::shared_ptr<const ShelvedTemplate> shelved;  // null: the file was no chunk file
        halvkit::core::FileStamp stamp;
        bool settled = false;
    };
    // By the path's text: comparing paths goes component by component, and
    // a path is looked up for every template an island asks for.
    std::unordered_map<std::string, Kept> kept_;
};

}  // namespace tavro::sim
