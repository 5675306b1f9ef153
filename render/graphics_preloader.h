#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "assets/figure_table.h"
#include "assets/game_directory.h"
#include "assets/sprite_sheet.h"
#include "halvkit/core/result.h"
#include "render/banner.h"
#include "render/camera.h"
#include "render/world_graphics.h"

namespace tavro::render {

// The three zoom levels by their distance from `current`, nearest first; of
// two as near, the higher zoom number first.
std::vector<Zoom> preload_order(Zoom current);

// Prepares the graphics of the zoom levels on one worker thread, the one on
// screen first, and hands the results over on the main thread.
class GraphicsPreloader {
public:
    using Result = halvkit::core::Result<PreparedLevel>;
    using Preparer = std::function<Result(Zoom, const std::atomic<bool>&)>;
    // Starts the worker; may throw as std::thread does. Empty: std::thread.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    GraphicsPreloader(Preparer preparer, bool enabled, ThreadStarter start_thread = {});
    ~GraphicsPreloader();
    GraphicsPreloader(const GraphicsPreloader&) = delete;
    GraphicsPreloader& operator=(const GraphicsPreloader&) = delete;

    // Queues the zoom levels that are not queued, being prepared or finished.
    // A worker that cannot be started leaves the preloader disabled for good.
    void request(std::span<const Zoom> zooms);
    // The oldest finished result, or none.
    std::optional<std::pair<Zoom, Result>> take_ready();
    // The result for `zoom`: waits while it is queued or being prepared
    // (calling `waiting` between waits of at most 10 ms), or prepares it here
    // when nobody will.
    Result take(Zoom zoom, const std::function<void()>& waiting);
    // Calls the preparer, turning exceptions into errors of kind 6.
    Result prepare(Zoom zoom) const;

    bool enabled() const { return enabled_; }

private:
    void work();
    bool queued(Zoom zoom) const;

    Preparer preparer_;
    bool enabled_;
    ThreadStarter start_thread_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable result_ready_;
    std::deque<Zoom> queue_;
    std::optional<Zoom> current_;
    std::vector<std::pair<Zoom, Result>> results_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

// What preparing a zoom level reads: copies that belong to the preparation, so
// that the worker never touches the game screen's own data.
struct GraphicsInputs {
    assets::GameDirectory directory;
    assets::Palette palette;
    GraphicsOptions options;
    BannerTable banners;
    assets::FigureTable figures;
};

// The atlas page count of each zoom level, as each preparation plans it; 0
// until then.
struct PlannedPages {
    std::array<std::atomic<std::uint32_t>, 3> pages{};
};

// The preparation the game screen hands its preloader:
// `prepare_kept_world_graphics` with the inputs, the world figure sheets and the preloader's cancel flag.
// Levels other than `current`, prepared while that one is on screen, pack
// with one thread fewer than there are processors. With `planned`, each
// level's page count goes there.
GraphicsPreloader::Preparer world_graphics_preparer(std::shared_ptr<const GraphicsInputs> inputs,
                                                    std::optional<Zoom> current = std::nullopt,
                                                    std::shared_ptr<PlannedPages> planned = nullptr);

// A running preloader with every zoom level requested, `current` first; with
// `others` false only `current`, the others being prepared when first taken.
std::unique_ptr<GraphicsPreloader> start_preloading(std::shared_ptr<const GraphicsInputs> inputs,
                                                    Zoom current,
                                                    std::shared_ptr<PlannedPages> planned = nullptr,
                                                    bool others = true);

}  // namespace tavro::render
