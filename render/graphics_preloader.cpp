/*
 * Prepares world graphics for the zoom levels on one background thread and hands each result, or
 * its error, to the caller. Requested levels pass from queue_ to current_ to results_, all guarded
 * by mutex_, and leave when taken. A caller can poll for whatever is finished or insist on one
 * level, which is then moved forward, waited for or prepared on the calling thread. The free
 * functions at the end bind the shared inputs to a preparer and start the work.
 */
#include "render/graphics_preloader.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <string>

#include "halvkit/core/concurrency.h"

namespace tavro::render {

namespace hc = halvkit::core;

std::vector<Zoom> preload_order(Zoom current) {
    std::vector<Zoom> order = {Zoom::large, Zoom::medium, Zoom::small};
    const int c = static_cast<int>(zoom_shift(current));
    // Sorts by distance from the current level; of two equally distant levels, the one with the
    // higher enum value goes first.
    std::sort(order.begin(), order.end(), [c](Zoom a, Zoom b) {
        const int da = std::abs(static_cast<int>(a) - c);
        const int db = std::abs(static_cast<int>(b) - c);
        if (da != db) return da < db;
        return static_cast<int>(a) > static_cast<int>(b);
    });
    return order;
}

GraphicsPreloader::GraphicsPreloader(Preparer preparer, bool enabled, ThreadStarter start_thread)
    : preparer_(std::move(preparer)), enabled_(enabled), start_thread_(std::move(start_thread)) {
    results_.reserve(3);
}

GraphicsPreloader::~GraphicsPreloader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    // The preparer holds a reference to this flag, so a preparation under way can end early. The
    // join must follow, because the thread uses the members until it returns.
    cancel_.store(true);
    work_ready_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The caller must hold mutex_.
bool GraphicsPreloader::queued(Zoom zoom) const {
    return std::find(queue_.begin(), queue_.end(), zoom) != queue_.end();
}

void GraphicsPreloader::request(std::span<const Zoom> zooms) {
    if (!enabled_) return;
    {
        std::lock_guard lock(mutex_);
        for (const Zoom zoom : zooms) {
            const bool finished = std::any_of(results_.begin(), results_.end(),
                                              [zoom](const auto& entry) { return entry.first == zoom; });
            // A level is held at most once across queue, current and results; once taken, it can
            // be requested again.
            if (queued(zoom) || current_ == zoom || finished) continue;
            queue_.push_back(zoom);
        }
    }
    if (thread_.joinable()) {
        work_ready_.notify_one();
        return;
    }
    try {
        auto body = [this] { work(); };
        thread_ = start_thread_ ? start_thread_(body) : std::thread(body);
    } catch (const std::exception&) {
        // With no thread to serve it, a queued level would keep take() waiting forever. Emptying
        // the queue makes take() prepare it itself.
        std::lock_guard lock(mutex_);
        queue_.clear();
        enabled_ = false;
        return;
    }
    work_ready_.notify_one();
}

void GraphicsPreloader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const Zoom zoom = queue_.front();
        queue_.pop_front();
        current_ = zoom;
        // Preparing runs unlocked, so request() and the take methods stay usable meanwhile.
        lock.unlock();
        Result result = prepare(zoom);
        lock.lock();
        // Clearing current_ and storing the result happen under one lock; otherwise take() could
        // find the level in neither place and prepare it a second time.
        current_.reset();
        results_.emplace_back(zoom, std::move(result));
        result_ready_.notify_all();
    }
}

std::optional<std::pair<Zoom, GraphicsPreloader::Result>> GraphicsPreloader::take_ready() {
    std::lock_guard lock(mutex_);
    if (results_.empty()) return std::nullopt;
    std::pair<Zoom, Result> first = std::move(results_.front());
    results_.erase(results_.begin());
    return first;
}

GraphicsPreloader::Result GraphicsPreloader::take(Zoom zoom, const std::function<void()>& waiting) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto found = std::find_if(results_.begin(), results_.end(),
                                        [zoom](const auto& entry) { return entry.first == zoom; });
        if (found != results_.end()) {
            Result result = std::move(found->second);
            results_.erase(found);
            return result;
        }
        const auto at = std::find(queue_.begin(), queue_.end(), zoom);
        // Neither finished, queued nor under way: nobody else will deliver this level, so the
        // calling thread does.
        if (at == queue_.end() && current_ != zoom) {
            lock.unlock();
            return prepare(zoom);
        }
        if (at != queue_.end() && at != queue_.begin()) {
            queue_.erase(at);
            queue_.push_front(zoom);
        }
        // The callback runs unlocked, and the loop then searches afresh because iterators may be
        // stale. A notification sent during the callback is missed, but the 10 ms limit bounds the
        // delay and keeps the callback recurring.
        lock.unlock();
        if (waiting) waiting();
        lock.lock();
        result_ready_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// Turns exceptions into error results, since one escaping the background thread would terminate
// the program.
GraphicsPreloader::Result GraphicsPreloader::prepare(Zoom zoom) const {
    try {
        return preparer_(zoom, cancel_);
    } catch (const std::bad_alloc&) {
        return hc::Error{hc::ErrorKind::platform, "not enough memory for the graphics"};
    } catch (const std::exception& e) {
        return hc::Error{hc::ErrorKind::platform, std::string("graphics: ") + e.what()};
    } catch (...) {
        return hc::Error{hc::ErrorKind::platform, "graphics: unknown error"};
    }
}

GraphicsPreloader::Preparer world_graphics_preparer(std::shared_ptr<const GraphicsInputs> inputs,
                                                    std::optional<Zoom> current,
                                                    std::shared_ptr<PlannedPages> planned) {
    return [inputs = std::move(inputs), current, planned = std::move(planned)](
               Zoom zoom, const std::atomic<bool>& cancel) {
        GraphicsOptions options = inputs->options;
        options.cancel = &cancel;
        // Points into planned, which the lambda's shared pointer keeps alive.
        if (planned) options.pages_planned = &planned->pages[zoom_shift(zoom)];
        // The levels off screen leave a processor to the main thread, which
        // meanwhile uploads the level on screen and draws with it.
        if (current && zoom != *current && options.workers == 0) {
            // Eight usable cores give seven workers, and a single core still gives one. A nonzero
            // worker count from the inputs is kept.
            options.workers = std::max(1u, halvkit::core::usable_cores() - 1);
        }
        return prepare_kept_world_graphics(inputs->directory, inputs->palette, zoom, kWorldFigureSheets,
                                           options, &inputs->banners, &inputs->figures);
    };
}

std::unique_ptr<GraphicsPreloader> start_preloading(std::shared_ptr<const GraphicsInputs> inputs,
                                                    Zoom current, std::shared_ptr<PlannedPages> planned,
                                                    bool others) {
    auto preloader = std::make_unique<GraphicsPreloader>(
        world_graphics_preparer(std::move(inputs), current, std::move(planned)), true);
    const std::vector<Zoom> order = others ? preload_order(current) : std::vector<Zoom>{current};
    preloader->request(order);
    return preloader;
}

}  // namespace tavro::render
