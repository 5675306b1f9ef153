#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "halvkit/update/installation.h"

namespace tavro::app {

// What an update replaces, how the program starts again afterwards, and
// whether this copy may update itself at all (and if not, why).
struct UpdateTarget {
    enum class Kind : std::uint8_t { updates_itself = 0, not_packaged = 1, translocated = 2, read_only = 3 };

    Kind kind = Kind::not_packaged;
    std::string platform;  // the package table of the manifest this copy installs
    halvkit::update::Installation installation;
    std::string package_folder;  // inside a package; empty: its top folder itself
    std::filesystem::path restart_program;
    std::vector<std::string> restart_arguments;
};

using ReleaseKey = std::array<std::uint8_t, 32>;

// The target of the program file at `program` (its canonical path), found
// from the release marker beside it, below its prefix or in its bundle.
// Never fails: whatever is not usable leaves the copy not packaged.
UpdateTarget locate_update_target(const std::filesystem::path& program);

// The start-up log's words for the kind ("updates itself", ...); empty for a
// value outside the four.
std::string_view kind_log_text(UpdateTarget::Kind kind);

// The build's release keys, decoded on the first call and kept until the
// program ends. Empty when the build's list does not decode, so that every
// manifest is then refused as not genuine.
std::span<const ReleaseKey> release_keys();

// The release host's address for the project, a setting of the build (may be
// empty: every check then finds no release).
std::string_view update_base();

// Public keys of 64 hexadecimal digits with blanks between; empty when any
// one of them does not decode.
std::vector<ReleaseKey> decode_release_keys(std::string_view text);

}  // namespace tavro::app
