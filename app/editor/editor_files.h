#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::app {

// The extension of the program's own maps and savegames.
inline constexpr std::string_view kScenarioEnding = ".tavro";

// The settings of a new map.
struct EditorNewMap {
    // Width and height in tiles of the sizes offered.
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> kSizes{{
        {500, 350},
        {700, 500},
        {1000, 1000},
        {2000, 2000},
        {4000, 4000},
    }};

    std::uint64_t size = 0;    // into kSizes, taken modulo their number
    std::uint8_t islands = 2;  // 0 only sea, 1 few, 2 as in the game, 3 many
    std::uint8_t players = 4;  // with a start; 0 counts as 1, above 12 as 12
    std::uint64_t seed = 0;
    std::uint64_t landscape = 0;

    // The width and height of `size`.
    std::pair<std::uint32_t, std::uint32_t> dimensions() const { return kSizes[size % kSizes.size()]; }

    friend bool operator==(const EditorNewMap&, const EditorNewMap&) = default;
};

// One entry of an editor file list: the shown name and its group's heading,
// both in Windows-1252.
struct EditorFile {
    std::string name;
    std::string group;

    friend bool operator==(const EditorFile&, const EditorFile&) = default;
};

// The regular files of `folder` whose extension, lower-cased, is one of
// `extensions` (given lower-case, with the dot), sorted by their lower-cased
// UTF-8 file names. A folder that cannot be read gives what was found.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder,
                                            std::initializer_list<std::string_view> extensions);

// Whether the path is one of the program's own files: its extension is
// ".tavro" in any case.
bool own_file(const std::filesystem::path& path);

// The file name without its extension, in Windows-1252.
std::string shown_name(const std::filesystem::path& path);

}  // namespace tavro::app
