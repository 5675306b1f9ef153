/*
 * Checks how graphics are prepared ahead for each zoom: the order of the queue, the hand-over of
 * results, waiting, cancelling and errors. GatedPreparer takes the place of the real work and
 * holds each preparation until its zoom is opened, so a test can stop the worker at a known point.
 * The worker and the test both use its records, which one mutex guards. Tests that use a gate
 * declare it before the preloader, so that it is destroyed later than the preloader that calls it.
 */
#include "render/graphics_preloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace tr = tavro::render;
namespace hc = halvkit::core;
using tr::Zoom;

// A preparer that waits at a gate per zoom until the test opens it, and
// notes which zooms it prepared, in order, on which thread.
class GatedPreparer {
public:
    tr::GraphicsPreloader::Preparer function() {
        return [this](Zoom zoom, const std::atomic<bool>& cancel) -> tr::GraphicsPreloader::Result {
            std::unique_lock lock(mutex_);
            // Noted before the wait at the gate, so wait_started can return while the preparation
            // is still held there.
            started_.push_back(zoom);
            changed_.notify_all();
            // The cancel flag comes without a wake-up: look at it now and then.
            while (!open_[index(zoom)] && !(honour_cancel && cancel.load())) {
                changed_.wait_for(lock, std::chrono::milliseconds(1));
            }
            // Cancelling counts even when the gate is open. A cancelled preparation leaves no
            // thread id, so threads() lists only those that got through.
            if (cancel.load()) return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
            prepared_on_.push_back(std::this_thread::get_id());
            tr::PreparedGraphics prepared;
            // The number marks the result with its zoom: 100 for large, 101 for medium, 102 for
            // small.
            prepared.milliseconds = 100 + index(zoom);
            return prepared;
        };
    }
    void open(Zoom zoom) {
        std::lock_guard lock(mutex_);
        open_[index(zoom)] = true;
        changed_.notify_all();
    }
    void open_all() {
        for (const Zoom z : {Zoom::large, Zoom::medium, Zoom::small}) open(z);
    }
    // Waits until `count` preparations have started.
    void wait_started(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_.size() >= count; });
    }
    std::vector<Zoom> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return prepared_on_;
    }
    // Left off, a closed gate holds even a cancelled preparation. It is read under the lock but
    // set without it, so a test must set it before it creates the preloader.
    bool honour_cancel = false;

private:
    static std::size_t index(Zoom z) { return static_cast<std::size_t>(z); }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<bool, 3> open_{};
    std::vector<Zoom> started_;
    std::vector<std::thread::id> prepared_on_;
};

// An error gives 0, which no zoom's marker can be.
std::uint32_t marker(const tr::GraphicsPreloader::Result& r) {
    return r.ok() ? r.value()->milliseconds : 0;
}

TEST(PreloadOrder, NearestFirstHigherZoomOnTies) {
    EXPECT_EQ(tr::preload_order(Zoom::large), (std::vector<Zoom>{Zoom::large, Zoom::medium, Zoom::small}));
    // Large and small are both one step from medium; small has the higher number and goes first.
    EXPECT_EQ(tr::preload_order(Zoom::medium), (std::vector<Zoom>{Zoom::medium, Zoom::small, Zoom::large}));
    EXPECT_EQ(tr::preload_order(Zoom::small), (std::vector<Zoom>{Zoom::small, Zoom::medium, Zoom::large}));
}

TEST(GraphicsPreloader, RequestsTwiceQueueEachZoomOnce) {
    GatedPreparer gate;
    gate.open_all();
    tr::GraphicsPreloader preloader(gate.function(), true);
    const std::vector<Zoom> order = {Zoom::medium, Zoom::small, Zoom::large};
    preloader.request(order);
    preloader.request(order);
    std::vector<Zoom> finished;
    // take_ready does not wait, so the loop asks again until all three results are in.
    while (finished.size() < 3) {
        if (auto ready = preloader.take_ready()) {
            finished.push_back(ready->first);
            EXPECT_EQ(marker(ready->second), 100 + static_cast<std::uint32_t>(ready->first));
        }
    }
    // Results come in the order they were finished: the order asked for.
    EXPECT_EQ(finished, order);
    EXPECT_EQ(gate.started(), order);
    EXPECT_FALSE(preloader.take_ready().has_value());
    // Taken over, a zoom may be asked for again.
    preloader.request(std::vector<Zoom>{Zoom::small});
    EXPECT_EQ(marker(preloader.take(Zoom::small, {})), 102u);
    EXPECT_EQ(gate.started().size(), 4u);
}

TEST(GraphicsPreloader, AFinishedZoomIsNotQueuedAgainUntilTaken) {
    GatedPreparer gate;
    gate.open_all();
    tr::GraphicsPreloader preloader(gate.function(), true);
    preloader.request(std::vector<Zoom>{Zoom::large});
    EXPECT_EQ(marker(preloader.take(Zoom::large, {})), 100u);
    preloader.request(std::vector<Zoom>{Zoom::medium});
    // Once two preparations have started, medium has left the queue. The second request thus meets
    // it in work or finished, and the count of two at the end shows that it was not started again.
    gate.wait_started(2);
    preloader.request(std::vector<Zoom>{Zoom::medium});  // being prepared or finished: not again
    EXPECT_EQ(marker(preloader.take(Zoom::medium, {})), 101u);
    EXPECT_EQ(gate.started().size(), 2u);
}

// Taking a queued zoom moves it to the front; taking the zoom being prepared waits for it.
TEST(GraphicsPreloader, TakeMovesItsZoomToTheFrontAndWaits) {
    GatedPreparer gate;
    tr::GraphicsPreloader preloader(gate.function(), true);
    preloader.request(std::vector<Zoom>{Zoom::large, Zoom::medium, Zoom::small});
    // Large is now held at the gate, with medium and small queued behind it in that order.
    gate.wait_started(1);
    // The delay lets take find the gate still closed, so that it has to wait and calls its
    // callback. How often it does depends on timing, hence the check for at least one.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gate.open_all();
    });
    int waits = 0;
    const auto result = preloader.take(Zoom::small, [&] { ++waits; });
    opener.join();
    EXPECT_EQ(marker(result), 102u);
    EXPECT_GE(waits, 1);
    // Small overtook medium, but not large, which was already being prepared.
    EXPECT_EQ(gate.started()[1], Zoom::small);
    EXPECT_EQ(marker(preloader.take(Zoom::large, {})), 100u);
    EXPECT_EQ(marker(preloader.take(Zoom::medium, {})), 101u);
}

// A zoom nobody prepares, or any zoom of a disabled preloader, is prepared by
// the caller without waiting.
TEST(GraphicsPreloader, TakeOfAnAbsentZoomPreparesOnTheCallersThread) {
    GatedPreparer gate;
    gate.open_all();
    for (const bool enabled : {true, false}) {
        tr::GraphicsPreloader preloader(gate.function(), enabled);
        int waits = 0;
        EXPECT_EQ(marker(preloader.take(Zoom::medium, [&] { ++waits; })), 101u);
        EXPECT_EQ(waits, 0);
        EXPECT_EQ(gate.threads().back(), std::this_thread::get_id());
    }
    tr::GraphicsPreloader disabled(gate.function(), false);
    // A disabled preloader has no worker, so a request leaves nothing to pick up later.
    disabled.request(std::vector<Zoom>{Zoom::large});
    EXPECT_FALSE(disabled.take_ready().has_value());
}

TEST(GraphicsPreloader, DestroyingCancelsThePreparation) {
    GatedPreparer gate;
    gate.honour_cancel = true;
    {
        tr::GraphicsPreloader preloader(gate.function(), true);
        preloader.request(std::vector<Zoom>{Zoom::large, Zoom::medium});
        gate.wait_started(1);
    }
    // Medium was still queued when the preloader went away and must never have started.
    EXPECT_EQ(gate.started(), std::vector<Zoom>{Zoom::large});
}

// The preloader is disabled and prepare is called directly, so the exception is caught on the
// test's own thread. Memory shortage has its own message, standard exceptions pass on their text,
// and anything else is an unknown error.
TEST(GraphicsPreloader, ExceptionsBecomeErrorsOfKind6) {
    const auto throwing = [](auto thrower) {
        return tr::GraphicsPreloader(
            [thrower](Zoom, const std::atomic<bool>&) -> tr::GraphicsPreloader::Result {
                thrower();
                // Reached only if nothing was thrown; its kind, io, would then fail the check for
                // platform.
                return hc::Error{hc::ErrorKind::io, "unreached"};
            },
            false);
    };
    struct Case {
        std::function<void()> thrower;
        std::string message;
    };
    const Case cases[] = {{[] { throw std::bad_alloc(); }, "not enough memory for the graphics"},
                          {[] { throw std::runtime_error("no thread"); }, "graphics: no thread"},
                          {[] { throw 7; }, "graphics: unknown error"}};
    for (const Case& c : cases) {
        const tr::GraphicsPreloader preloader = throwing(c.thrower);
        const auto result = preloader.prepare(Zoom::large);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, hc::ErrorKind::platform);
        EXPECT_EQ(result.error().message, c.message);
    }
}

TEST(GraphicsPreloader, AWorkerThatCannotStartLeavesTakeSynchronous) {
    GatedPreparer gate;
    gate.open_all();
    // The launcher throws what std::thread itself throws when the system has no thread to give.
    // The request must survive this and switch the preloader off, after which take does the work
    // itself.
    tr::GraphicsPreloader preloader(gate.function(), true, [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    preloader.request(std::vector<Zoom>{Zoom::large, Zoom::small});
    EXPECT_FALSE(preloader.enabled());
    EXPECT_EQ(marker(preloader.take(Zoom::small, {})), 102u);
    EXPECT_EQ(gate.threads().back(), std::this_thread::get_id());
}

}  // namespace
