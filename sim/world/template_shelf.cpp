#include "sim/world/template_shelf.h"

#include <utility>

#include "halvkit/core/files.h"

namespace tavro::sim {

ShelvedTemplate::ShelvedTemplate(std::shared_ptr<const assets::ChunkFile> file,
                                 const assets::BuildingTable& buildings)
    : file_(std::move(file)), buildings_(&buildings) {
    auto islands = assets::load_islands(*file_);
    if (islands.ok()) islands_ = std::move(islands).value();
}

const ShelvedTemplate::Made& ShelvedTemplate::made() const {
    std::call_once(once_, [this] {
        Made made;
        made.map = IslandMap::from_island(islands_.front(), *buildings_, &made.warnings, nullptr);
        made_ = std::move(made);
    });
    return *made_;
}

IslandMap ShelvedTemplate::map_under(const assets::Island& island, std::vector<std::string>* warnings) const {
    const assets::Island& pattern = islands_.front();
    if (pattern.header.width != island.header.width || pattern.header.height != island.header.height) {
        return IslandMap::from_island(island, *buildings_, warnings, &pattern);
    }
    const Made& own = made();
    if (warnings != nullptr) warnings->insert(warnings->end(), own.warnings.begin(), own.warnings.end());
    return IslandMap::from_island_over(island, *buildings_, warnings, own.map);
}

IslandMap ShelvedTemplate::own_map(std::vector<std::string>* warnings) const {
    const Made& own = made();
    if (warnings != nullptr) warnings->insert(warnings->end(), own.warnings.begin(), own.warnings.end());
    IslandMap map = own.map;
    map.touch_all();
    return map;
}

IslandMap ShelvedTemplate::laid_over(const std::shared_ptr<const ShelvedTemplate>& pattern,
                                     std::vector<std::string>* warnings) const {
    const std::lock_guard lock(laid_mutex_);
    if (!laid_ || laid_pattern_ != pattern) {
        Made made;
        made.map = pattern->map_under(islands_.front(), &made.warnings);
        laid_ = std::move(made);
        laid_pattern_ = pattern;
    }
    if (warnings != nullptr)
        warnings->insert(warnings->end(), laid_->warnings.begin(), laid_->warnings.end());
    IslandMap map = laid_->map;
    map.touch_all();
    return map;
}

std::shared_ptr<const ShelvedTemplate> TemplateShelf::read(const std::filesystem::path& path) {
    {
        // A file whose stamp settled when it was read is not read again while
        // the stamp stays: one status of the file instead of its bytes.
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(path.native());
        if (found != kept_.end() && found->second.settled) {
            const auto stamp = halvkit::core::file_stamp(path);
            if (stamp && *stamp == found->second.stamp) return found->second.shelved;
        }
    }
    const std::int64_t asked = clock_();
    auto read = halvkit::core::read_file_stamped(path);
    if (!read.ok()) return nullptr;
    halvkit::core::StampedFile& file_read = read.value();
    const std::lock_guard lock(mutex_);
    Kept& kept = kept_[path.native()];
    kept.stamp = file_read.stamp;
    kept.settled = file_read.stamp.settled_by(asked);
    if (kept.shelved != nullptr && kept.shelved->file()->bytes == file_read.bytes) return kept.shelved;
    auto file = assets::ChunkFile::from_bytes(std::move(file_read.bytes));
    if (!file.ok()) {
        kept.shelved = nullptr;
        return nullptr;
    }
    kept.shelved = std::make_shared<const ShelvedTemplate>(
        std::make_shared<const assets::ChunkFile>(std::move(file).value()), *buildings_);
    return kept.shelved;
}

}  // namespace tavro::sim
