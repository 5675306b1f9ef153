#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "halvkit/core/result.h"
#include "halvkit/update/package.h"

namespace halvkit::update {

// What an update replaces and where it is staged. Every change is a rename
// within the staging folder's volume; the staging folder is all the state.
struct Installation {
    std::filesystem::path folder;   // the program's folder or application bundle
    std::filesystem::path staging;  // on the same volume as `folder`
    bool whole = false;             // replaced as a whole, else file by file
};

// Succeeds when an install could write both the staging folder and the
// folder that changes (the one above `folder` when it is replaced whole).
core::Result<core::Ok> check_writable(const Installation& installation);

// Puts the package's files in place and keeps the replaced version, which
// `version` names. An error always leaves the installation as it was.
core::Result<core::Ok> install_files(const Installation& installation, std::span<const PackageFile> files,
                                     std::string_view version);

// Undoes an install that was stopped while placing, then removes what
// installs and restores leave behind. Never fails; the held version stays.
void clean_up(const Installation& installation);

// The version text of the held previous version, when one is held.
std::optional<std::string> previous_version(const Installation& installation);

// Puts the held previous version back; a restore stopped part-way completes
// when it is called again.
core::Result<core::Ok> restore_previous(const Installation& installation);

// When an install was stopped while placing (its journal remains), puts
// every replaced file back and removes the files it added; true when it
// undid one.
core::Result<bool> undo_interrupted_install(const Installation& installation);

namespace detail {

// The steps of placing and restoring that the hook sees, each before it
// happens (`placed` after a file is in place).
enum class PlacingStep : std::uint8_t {
    set_aside,       // an old file or folder is linked or moved into the kept version
    put_in_place,    // a new file or folder is renamed into place
    placed,          // one package file is in place
    write_added,     // the list of added files is written
    write_version,   // the kept version's text is written
    remove_journal,  // the install is complete
    put_back,        // a restore puts a kept file or folder back
};

// Tests only: called at each step with the path it changes; returning false
// makes the step fail as if the system had refused it. An empty function
// (the default) lets every step run.
void set_placing_hook(std::function<bool(PlacingStep, const std::filesystem::path&)> hook);

}  // namespace detail

}  // namespace halvkit::update
