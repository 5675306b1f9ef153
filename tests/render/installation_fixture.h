#pragma once

// Small installations for the graphics tests: sprite sheets of chosen sizes
// in chosen zoom folders, under names in mixed case, written by our own
// writers into a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assets/game_directory.h"
#include "tests/render/render_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/halvwrite/installation.h"
#include "tools/halvwrite/sprite_writer.h"

namespace tavro_test::render {

// `count` small opaque sprites, each a little different, 4 × 3 at every zoom.
inline std::vector<hw::SpriteRecord> small_sprites(unsigned count) {
    std::vector<hw::SpriteRecord> out;
    for (unsigned i = 0; i < count; ++i) {
        out.push_back(hw::encode_rle8(picture(4, 3, [i](std::uint32_t x, std::uint32_t y) {
            return std::optional<std::uint8_t>(static_cast<std::uint8_t>(i * 7 + x + 4 * y + 1));
        })));
    }
    return out;
}

struct SmallInstallation {
    TempFolder folder{"render_install"};
    ta::GameDirectory directory;

    // Sheets by their path as they lie on disk ("MGfx/SOLDAT.bsh"), with their sprite counts.
    explicit SmallInstallation(const std::vector<std::pair<std::string, unsigned>>& sheets) {
        hw::InstallationLayout spec;
        for (const auto& [path, count] : sheets) {
            const auto records = small_sprites(count);
            spec.files.emplace_back(path, hw::sprite_sheet_file(records));
        }
        const auto written = hw::write_installation(folder.path, spec);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().message);
        auto opened = ta::GameDirectory::open(folder.path);
        EXPECT_TRUE(opened.ok());
        if (opened.ok()) directory = std::move(opened).value();
    }
};

}  // namespace tavro_test::render
