#pragma once

// The game screen with its interface on the sample installation, made ready
// for the map editor: a private data folder, requests queued in the HUD and
// run through one frame of the editor, and an edit that counts its uses.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/screen/map_viewer.h"
#include "editor/operation.h"
#include "halvkit/core/result.h"
#include "sim/world/world.h"
#include "tests/app/viewer_fixture.h"

namespace tavro_test::editing {

namespace hc = halvkit::core;
namespace tapp = tavro::app;
namespace ts = tavro::sim;

// An edit that moves the world's clock on by one and back, counting both.
class CountingEdit final : public tavro::editor::Operation {
public:
    CountingEdit(std::uint32_t& applied, std::uint32_t& reverted, std::string kind = "counting")
        : applied_(applied), reverted_(reverted), kind_(std::move(kind)) {}
    void apply(ts::World& world) override {
        ++applied_;
        ++world.time_ms;
    }
    void revert(ts::World& world) override {
        ++reverted_;
        --world.time_ms;
    }
    std::uint64_t memory() const override { return 64; }
    std::string_view kind() const override { return kind_; }

private:
    std::uint32_t& applied_;
    std::uint32_t& reverted_;
    std::string kind_;
};

struct EditorScreen {
    tavro_test::viewer::DataFolder data;
    std::unique_ptr<tapp::MapViewer> viewer;
    std::string log;

    explicit EditorScreen(tapp::MapViewer::Seams seams = {})
        : viewer(tavro_test::viewer::sample_viewer(tavro_test::viewer::sample_options(), std::move(seams))) {}

    // With files (name in the data folder, text) the user had there before
    // the screen started, such as a content package's manifest.
    EditorScreen(const std::vector<std::pair<std::string, std::string>>& files, tapp::MapViewer::Seams seams)
        : viewer((write_files(data, files), tavro_test::viewer::sample_viewer(
                                                tavro_test::viewer::sample_options(), std::move(seams)))) {}

    static void write_files(const tavro_test::viewer::DataFolder& folder,
                            const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, text] : files) folder.write(name, text);
    }

    // The sample game's world as it runs.
    ts::World game_world() const { return viewer->state->world; }
    ts::World sea(std::uint32_t width = 60, std::uint32_t height = 40) const {
        return viewer->sea_world(width, height);
    }

    // Enters the editor, keeping what it wrote to standard error in `log`.
    hc::Result<hc::Ok> enter(ts::World world, const std::filesystem::path& path = {},
                             std::optional<std::uint64_t> slot = std::nullopt) {
        testing::internal::CaptureStderr();
        hc::Result<hc::Ok> entered = viewer->enter_editor(std::move(world), path, slot);
        log = testing::internal::GetCapturedStderr();
        return entered;
    }

    tapp::MapViewer::EditorSession& session() { return *viewer->editor_session; }
    ts::World& world() { return viewer->state->world; }
    // Makes the map differ from its saved state by one counted edit.
    void change(std::uint32_t& applied, std::uint32_t& reverted, std::string kind = "counting") {
        session().document.perform(std::make_unique<CountingEdit>(applied, reverted, std::move(kind)));
    }
    tapp::EditorPanel& panel() { return *viewer->hud->editor_panel; }

    // A request of that kind with its defaults.
    static tapp::EditorRequest ask(tapp::EditorRequest::Kind kind) { return tapp::EditorRequest(kind); }

    // One frame of the editor with these requests queued in the HUD.
    void frame(std::vector<tapp::EditorRequest> requests = {}) {
        for (tapp::EditorRequest& request : requests)
            viewer->hud->editor_requests.push_back(std::move(request));
        testing::internal::CaptureStderr();
        viewer->apply_editor();
        log = testing::internal::GetCapturedStderr();
    }
};

}  // namespace tavro_test::editing
