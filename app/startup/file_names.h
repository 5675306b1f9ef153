#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/world/game_identity.h"
#include "ui/embedded_file.h"

namespace tavro::app {

namespace icons {
using ui::EmbeddedFile;
// The window icon as BMP files, "tavrolan-64" and "tavrolan-128" (drawn at
// build time by tools/app-icon).
inline constexpr std::size_t kEmbeddedFileCount = 2;
extern const std::array<EmbeddedFile, kEmbeddedFileCount> kEmbeddedFiles;
}  // namespace icons

// The window icon: the 64-pixel file and the 128-pixel one; a name missing
// from the table gives an empty span.
std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> app_icon();
std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> app_icon(
    std::span<const ui::EmbeddedFile> files);

// A file name made from a Windows-1252 name: converted to UTF-8, without
// control bytes and the characters / \ : * ? " < > |. It may be empty; "."
// and ".." give the empty path, since they name no file.
std::filesystem::path file_name_of(std::string_view name);

// The high score file of a game below the folder "scores": the scenario's
// (or its campaign entry's) name with ".hsm" for several human players, else
// ".hss", in "Eigene Szenarien" for an own scenario; empty for a game that
// keeps no scores or has no usable name.
std::filesystem::path high_score_file(const sim::GameIdentity& identity,
                                      const std::vector<std::string>& names, bool several_humans);

}  // namespace tavro::app
