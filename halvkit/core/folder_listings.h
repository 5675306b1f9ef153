#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/core/files.h"

namespace halvkit::core {

// find_case_insensitive with the folders' listings kept: each for as long as
// the folder keeps the stamp it had, settled, when listed (a folder's stamp
// moves with every entry made, removed or renamed in it). A name is then
// looked for with one status of each folder on its way instead of its
// listing: an installation lacks many of the names asked for, and each miss
// listed a folder for every part of the name. Kept per folder rather than
// per name, a name never asked before costs no memory. Safe to share between
// threads. Defined beside find_case_insensitive, whose steps it shares.
class FolderListings {
public:
    // `clock` gives now as file_clock_ns does; a stamp that has settled by it
    // is trusted.
    using Clock = std::int64_t (*)();
    explicit FolderListings(Clock clock = file_clock_ns) : clock_(clock) {}

    // As find_case_insensitive(folder, name).
    std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view name);
    // The folders whose listings are kept.
    std::size_t size() const;

    // Past this many folders the memory starts again empty.
    static constexpr std::size_t kMostFolders = 256;

private:
    struct Entry {
        std::string folded;  // ASCII letters made small
        std::string name;    // as listed
        bool twins = false;  // another entry folds to the same name: the first listed is taken
    };
    struct Listing {
        FileStamp stamp;
        std::vector<Entry> entries;  // by folded name, one of each
    };
    enum class Step { found, missing, unsure };
    // Goes from `current` into its entry for `component`; unsure where the
    // folder cannot be listed or holds twins of the name. `asked` is taken
    // before the first listing.
    Step step(std::filesystem::path& current, std::string_view component, std::int64_t& asked);

    Clock clock_;
    mutable std::mutex mutex_;
    std::map<std::string, Listing, std::less<>> listings_;  // by the folder's path
};

}  // namespace halvkit::core
