/*
 * Keeps templates read from files together with the island maps built from them, so that repeated
 * use need not parse or build again. TemplateShelf::read keeps one ShelvedTemplate per path while
 * the file's bytes stay the same. That object builds its own map on first use and remembers the
 * last map of its island laid over another template. Warnings are stored beside a map and repeated
 * to later callers.
 */
#include "sim/world/template_shelf.h"

#include <utility>

#include "halvkit/core/files.h"

namespace tavro::sim {

// Keeps the address of `buildings`, so the table must outlive this object. The map methods take
// the front island and so need at least one.
ShelvedTemplate::ShelvedTemplate(std::shared_ptr<const assets::ChunkFile> file,
                                 const assets::BuildingTable& buildings)
    : file_(std::move(file)), buildings_(&buildings) {
    auto islands = assets::load_islands(*file_);
    if (islands.ok()) islands_ = std::move(islands).value();
}

// Packs the warnings into one string with their end offsets: "ab" and "cde" become "abcde" with
// ends 2 and 5, and add_to cuts them apart again.
ShelvedTemplate::Warnings::Warnings(const std::vector<std::string>& given) {
    std::size_t length = 0;
    for (const std::string& warning : given) length += warning.size();
    text_.reserve(length);
    ends_.reserve(given.size());
    for (const std::string& warning : given) {
        text_ += warning;
        ends_.push_back(text_.size());
    }
}

void ShelvedTemplate::Warnings::add_to(std::vector<std::string>* warnings) const {
    if (warnings == nullptr) return;
    std::size_t start = 0;
    for (const std::size_t end : ends_) {
        warnings->emplace_back(text_, start, end - start);
        start = end;
    }
}

const ShelvedTemplate::Made& ShelvedTemplate::made() const {
    // Threads that arrive during the build wait here, then share the one result.
    std::call_once(once_, [this] {
        std::vector<std::string> warnings;
        IslandMap map = IslandMap::from_island(islands_.front(), *buildings_, &warnings, nullptr);
        made_.emplace(Made{std::make_shared<const IslandMap>(std::move(map)), Warnings(warnings)});
    });
    return *made_;
}

IslandMap ShelvedTemplate::map_under(const assets::Island& island, std::vector<std::string>* warnings) const {
    const assets::Island& pattern = islands_.front();
    // The pattern's finished map serves only an island of the same size; otherwise from_island
    // gets the raw pattern.
    if (pattern.header.width != island.header.width || pattern.header.height != island.header.height) {
        return IslandMap::from_island(island, *buildings_, warnings, &pattern);
    }
    const Made& own = made();
    own.warnings.add_to(warnings);
    return IslandMap::from_island_over(island, *buildings_, warnings, *own.map);
}

IslandMap ShelvedTemplate::own_map(std::vector<std::string>* warnings) const {
    IslandMap map = *shared_own_map(warnings);
    map.touch_all();
    return map;
}

IslandMap ShelvedTemplate::laid_over(const std::shared_ptr<const ShelvedTemplate>& pattern,
                                     std::vector<std::string>* warnings) const {
    IslandMap map = *shared_laid_over(pattern, warnings);
    map.touch_all();
    return map;
}

std::shared_ptr<const IslandMap> ShelvedTemplate::shared_own_map(std::vector<std::string>* warnings) const {
    const Made& own = made();
    own.warnings.add_to(warnings);
    return own.map;
}

std::shared_ptr<const IslandMap> ShelvedTemplate::shared_laid_over(
    const std::shared_ptr<const ShelvedTemplate>& pattern, std::vector<std::string>* warnings) const {
    const std::lock_guard lock(laid_mutex_);
    // Only the last pattern is remembered, compared by address. A replaced map lives on while a
    // caller still holds its shared_ptr.
    if (!laid_ || laid_pattern_ != pattern) {
        std::vector<std::string> given;
        IslandMap made = pattern->map_under(islands_.front(), &given);
        laid_.emplace(Made{std::make_shared<const IslandMap>(std::move(made)), Warnings(given)});
        laid_pattern_ = pattern;
    }
    laid_->warnings.add_to(warnings);
    return laid_->map;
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
    // Taken before the read, so the stamp is judged against a time no later than the bytes. The
    // read itself runs without the lock.
    const std::int64_t asked = clock_();
    auto read = halvkit::core::read_file_stamped(path);
    if (!read.ok()) return nullptr;
    halvkit::core::StampedFile& file_read = read.value();
    const std::lock_guard lock(mutex_);
    Kept& kept = kept_[path.native()];
    kept.stamp = file_read.stamp;
    kept.settled = file_read.stamp.settled_by(asked);
    // Equal bytes keep the same object, with its maps and the address shared_laid_over compares.
    // This must come before the bytes are moved away below.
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
