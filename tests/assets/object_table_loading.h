#pragma once

// The object tables (buildings, figures) loaded as the program loads them:
// from a game directory written for the test, or parsed from text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

#include "assets/game_directory.h"
#include "halvkit/core/result.h"
#include "tools/halvwrite/installation.h"

namespace tavro_test::object_tables {

// `Table` loaded from an installation written below `root` whose key file
// `name` holds `contents`.
template <class Table>
halvkit::core::Result<Table> load_installed(const std::filesystem::path& root, const std::string& name,
                                            halvwrite::Bytes contents) {
    halvwrite::InstallationLayout spec;
    spec.files.emplace_back(name, std::move(contents));
    HALVKIT_TRY(std::ignore, halvwrite::write_installation(root, spec));
    HALVKIT_TRY(auto directory, tavro::assets::GameDirectory::open(root));
    return Table::load(directory);
}

// The table parsed, or an empty one after a failure the test reports.
template <class Table>
Table value_or_failure(halvkit::core::Result<Table> parsed) {
    if (!parsed.ok()) ADD_FAILURE() << parsed.error().message;
    return parsed.ok() ? std::move(parsed).value() : Table{};
}

}  // namespace tavro_test::object_tables
