/*
 * Packs the sprites of several sources into square RGBA pages, and paints draw commands into an
 * image in software. `build` numbers the sprites across the sources, sorts them by size, lets
 * `plan_pages` fix the rectangles from the sizes alone and has Painter's threads write the pixels
 * straight into place. If a source fails to produce some sprites, these are marked as skipped and
 * planning and painting start again. `blit_draw_list` reads a finished atlas and needs pages that
 * still hold their pixels, as sprites on emptied pages are left out.
 */
#include "render/sprite_atlas.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <latch>
#include <memory>
#include <mutex>
#include <string>

#include "halvkit/core/concurrency.h"
#include "halvkit/core/memory.h"
#include "render/sprite_source.h"

namespace tavro::render {

namespace hc = halvkit::core;

namespace {

// Atlas numbers stay below the diamonds' special sprite numbers.
constexpr std::uint64_t kMaxSprites = DrawCommand::kCheckered;
// A rectangle stores its page number in 16 bits, so 65535 is the last number that fits.
constexpr std::uint64_t kMaxPages = 65536;
// Room past a page's pixels for an allocator's own bookkeeping, so that the
// page's buffer can go on to hold its texture once uploaded (the sprite
// renderer lends it to SDL) rather than fresh memory being touched for it.
constexpr std::size_t kPageBufferSlack = 4096;

// A sprite while it is being packed: `source` and `index` say where its pixels come from. Sorting
// moves the entries about, so `number` is what leads back to the sprite's slot in `rects`.
struct Entry {
    std::uint32_t number = 0;
    std::uint32_t source = 0;
    std::uint32_t index = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The extra 1 is the gap kept to the right of and below a sprite: on a page of 256 the largest
// sprite is 255 by 255.
bool fits(const Entry& e, unsigned page_size) {
    return std::uint64_t{e.width} + 1 <= page_size && std::uint64_t{e.height} + 1 <= page_size;
}

bool has_pixels(const Entry& e) {
    return e.width != 0 && e.height != 0;
}

// A `workers` of 0 stands for the number of usable cores; either number is held between 1 and
// kMaxWorkers.
unsigned worker_count(const AtlasThreads& threads) {
    const unsigned n = threads.workers != 0 ? threads.workers : halvkit::core::usable_cores();
    return std::clamp(n, 1u, SpriteAtlas::kMaxWorkers);
}

// Where the sorted entries go on the pages' shelves, every entry taken as
// fetched unless `skipped` says its pixels were not produced: the
// rectangles, the largest sizes and the page count, with the placed entries
// in order.
struct Plan {
    // Indices into the sorted entries, not sprite numbers. Painter's failure flags run parallel to
    // this list.
    std::vector<std::size_t> placed;  // sorted entries
    std::size_t pages = 0;
};

// Fills a shelf from left to right, then opens the next one below, then a new page. On a page of
// 100, sprites of 60×40, 50×30 and 30×20 go as follows: the first to (0, 0), leaving x at 61; the
// second needs 61 + 51 = 112, so it starts a shelf at (0, 41); the third needs 51 + 31 = 82 and
// goes to (51, 41).
hc::Result<Plan> plan_pages(const std::vector<Entry>& entries, const std::vector<std::uint8_t>& skipped,
                            unsigned page_size, const std::atomic<bool>* cancel, SpriteAtlas& atlas) {
    Plan plan;
    plan.placed.reserve(entries.size());
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t shelf = 0;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        if (cancel != nullptr && cancel->load()) return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
        const Entry& e = entries[at];
        if (!has_pixels(e)) continue;
        if (!fits(e, page_size)) {
            return hc::Error{hc::ErrorKind::invalid,
                             "sprite " + std::to_string(e.number) + " does not fit into an atlas page"};
        }
        if (skipped[at] != 0) continue;
        bool room = true;
        // The first page is opened only for a sprite to be placed, so an atlas with nothing to
        // place has no pages.
        if (plan.pages == 0) plan.pages = 1;
        // The shelf test has to precede the page test, since moving down a shelf may be what
        // pushes the sprite past the bottom. On a new page the sprite has room, as `fits` has
        // shown.
        if (x + e.width + 1 > page_size) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (y + e.height + 1 > page_size) {
            // Tested before the count goes up: with 65536 pages in use, one more would get a
            // number that wraps to 0 in the rectangle.
            room = plan.pages < kMaxPages;
            ++plan.pages;
            x = 0;
            y = 0;
            shelf = 0;
        }
        if (!room) return hc::Error{hc::ErrorKind::invalid, "the sprites need more than 65536 atlas pages"};
        atlas.rects[e.number] =
            AtlasRect{static_cast<std::uint16_t>(plan.pages - 1), static_cast<std::uint16_t>(x),
                      static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(e.width),
                      static_cast<std::uint16_t>(e.height)};
        atlas.max_width = std::max<std::int32_t>(atlas.max_width, static_cast<std::int32_t>(e.width));
        atlas.max_height = std::max<std::int32_t>(atlas.max_height, static_cast<std::int32_t>(e.height));
        x += std::uint64_t{e.width} + 1;
        shelf = std::max<std::uint64_t>(shelf, std::uint64_t{e.height} + 1);
        plan.placed.push_back(at);
    }
    return plan;
}

// The packing threads: each clears pages while any is left and, once every
// page is clear, writes sprites straight to their places, taking the next
// placed entry in turn, so the largest, sorted first, go first.
class Painter {
public:
    Painter(std::span<const SpriteSource* const> sources, const std::vector<Entry>& entries, const Plan& plan,
            SpriteAtlas& atlas, const std::atomic<bool>* cancel, AtlasObserver* observer)
        : sources_(sources),
          entries_(entries),
          plan_(plan),
          atlas_(atlas),
          cancel_(cancel),
          observer_(observer),
          cleared_(static_cast<std::ptrdiff_t>(atlas.pages.size())),
          failed_(plan.placed.size(), 0) {}

    // Runs the threads; true when every sprite was written. Throws what a
    // source or a thread start threw, once every thread it started is joined.
    bool run(const AtlasThreads& threads) {
        // There are no more threads than placed sprites, but at least one. The calling thread
        // works too, so a count of 8 starts only 7.
        const std::size_t count =
            std::min<std::size_t>(worker_count(threads), std::max<std::size_t>(plan_.placed.size(), 1));
        std::vector<std::thread> started;
        // With the room reserved, `push_back` has nothing to allocate and so cannot throw while it
        // holds a running thread, whose destruction before a join would end the program.
        started.reserve(count);
        const auto join_all = [&started] {
            for (std::thread& t : started) {
                if (t.joinable()) t.join();
            }
        };
        try {
            for (std::size_t i = 1; i < count; ++i) {
                std::function<void()> job = [this] { work(); };
                started.push_back(threads.start ? threads.start(std::move(job))
                                                : std::thread(std::move(job)));
            }
        } catch (...) {
            // The pages still have to be cleared before the started threads can end.
            stop_.store(true);
            work();
            join_all();
            throw;
        }
        work();
        join_all();
        if (error_) std::rethrow_exception(error_);
        return !any_failed_.load();
    }

    bool cancelled() const { return cancelled_.load(); }
    // Takes a place in `Plan::placed`, not a sprite number; to be asked after `run` has joined the
    // threads.
    bool failed(std::size_t placed) const { return failed_[placed] != 0; }

private:
    // Keeps the first exception for `run` to rethrow and stops the others. An exception that left
    // a started thread's function would end the program.
    void remember(std::exception_ptr error) {
        const std::lock_guard<std::mutex> lock(error_mutex_);
        if (!error_) error_ = error;
        stop_.store(true);
    }

    void work() {
        const std::size_t side = atlas_.page_size;
        // `fetch_add` hands each page to exactly one thread. A thread leaves the loop when the
        // number it draws lies past the last page.
        for (std::size_t k = next_page_.fetch_add(1); k < atlas_.pages.size(); k = next_page_.fetch_add(1)) {
            if (!stop_.load(std::memory_order_relaxed)) {
                try {
                    std::vector<std::uint8_t>& pixels = atlas_.pages[k].pixels;
                    // The order matters: `reserve` allocates without writing, the preference for
                    // huge pages is then stated, and only `assign` touches the bytes. As `assign`
                    // stays within the reserved capacity, the buffer does not move.
                    pixels.reserve(side * side * 4 + kPageBufferSlack);
                    hc::prefer_huge_pages(pixels.data(), pixels.capacity());
                    pixels.assign(side * side * 4, 0);
                } catch (...) {
                    remember(std::current_exception());
                }
            }
            // Counted down even after a stop or a failed allocation, because the other threads
            // wait for every page and would hang otherwise.
            cleared_.count_down();
        }
        // A sprite's page may be in another thread's hands. Without the wait its buffer might not
        // exist yet, or a late `assign` might wipe pixels already written.
        cleared_.wait();
        try {
            for (std::size_t at = next_sprite_.fetch_add(1); at < plan_.placed.size();
                 at = next_sprite_.fetch_add(1)) {
                // This also keeps sprites off a page left unallocated: the thread that left it had
                // seen or set `stop_` before counting down, so after the latch it is seen here as
                // well.
                if (stop_.load(std::memory_order_relaxed)) return;
                if (cancel_ != nullptr && cancel_->load()) {
                    cancelled_.store(true);
                    stop_.store(true);
                    return;
                }
                const Entry& e = entries_[plan_.placed[at]];
                const AtlasRect& r = atlas_.rects[e.number];
                std::vector<std::uint8_t>& page = atlas_.pages[r.page].pixels;
                // Byte offset of the sprite's first pixel: on a page of 256, a rectangle at (3, 2)
                // starts at (2 · 256 + 3) · 4 = 2060. Rows then follow `side * 4` bytes apart.
                const std::size_t from = (std::size_t{r.y} * side + r.x) * 4;
                if (!sources_[e.source]->write_pixels(e.index, std::span(page).subspan(from), side * 4)) {
                    // A failure does not stop the threads, so one pass can collect many of them
                    // and the next plan leaves them all out together.
                    failed_[at] = 1;
                    any_failed_.store(true);
                } else if (observer_ != nullptr) {
                    // Called from whichever thread wrote the sprite and without a lock, so an
                    // observer has to cope with several calls at once.
                    observer_->written(atlas_, e.number);
                }
            }
        } catch (...) {
            remember(std::current_exception());
        }
    }

    std::span<const SpriteSource* const> sources_;
    const std::vector<Entry>& entries_;
    const Plan& plan_;
    SpriteAtlas& atlas_;
    const std::atomic<bool>* cancel_;
    AtlasObserver* observer_;
    // Takes its count from the page vector when the Painter is made, so the pages must have their
    // final number by then.
    std::latch cleared_;
    std::vector<std::uint8_t> failed_;  // one byte per placed entry, each written by one thread
    std::atomic<std::size_t> next_page_{0};
    std::atomic<std::size_t> next_sprite_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> any_failed_{false};
    std::mutex error_mutex_;
    std::exception_ptr error_;
};

// Division rounding toward minus infinity, for coordinates above the world's top.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Plain division cuts toward zero, so -3 / 2 gives -1; the remainder and the differing signs
    // take it to -2 here.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Blends c over d and rounds down: alpha 0 keeps d, 255 gives c, and d = 100, c = 200, alpha = 128
// gives 38300 / 255 = 150.
std::uint8_t mix(std::uint32_t d, std::uint32_t c, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((d * (255 - alpha) + c * alpha) / 255);
}

struct Target {
    RgbaImage& image;
    // Once the buffer is known to cover width × height × 4 bytes, the bounds test in `at` is
    // enough to keep each pixel inside it.
    bool usable() const {
        return image.width > 0 && image.height > 0 &&
               image.pixels.size() >= static_cast<std::uint64_t>(image.width) * image.height * 4;
    }
    // The pixel at an image position, or null outside.
    std::uint8_t* at(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return nullptr;
        return image.pixels.data() + 4 * (y * image.width + x);
    }
};

// Row i of n of a diamond: its half width k.
std::int64_t diamond_k(std::int64_t i, std::int64_t n) {
    // Grows by one per row to the middle and shrinks again: 0, 1, 1, 0 for n = 4 and 0, 1, 2, 1, 0
    // for n = 5.
    return i < n / 2 ? i : n - 1 - i;
}

// The diamond's rows end just above c.y, and a row is 4k + 2 pixels wide. With size 8, x 10, y 20
// and the origin at 0, n is 4 and the centre 14: row 16 covers columns 13 to 14, and row 17
// columns 11 to 16.
void blit_diamond(const DrawCommand& c, Target& target, std::int64_t ox, std::int64_t oy, bool checkered) {
    if (c.size < 2) return;
    const std::int64_t n = c.size / 2;
    const std::int64_t cx = std::int64_t{c.x} - ox + n;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t row = std::int64_t{c.y} - oy - n + i;
        if (row < 0 || row >= target.image.height) continue;
        const std::int64_t k = diamond_k(i, n);
        const std::int64_t from = std::max<std::int64_t>(cx - 2 * k - 1, 0);
        const std::int64_t to = std::min<std::int64_t>(cx + 2 * k, target.image.width - 1);
        for (std::int64_t col = from; col <= to; ++col) {
            // Adding the origin back ties the pattern to world positions, so it does not crawl
            // over the ground when the view moves by an odd number of pixels.
            if (checkered && ((col + ox + row + oy) & 1) != 0) continue;
            std::uint8_t* d = target.at(col, row);
            // The image's own alpha byte is left alone, as in the blending modes of `blit_sprite`.
            d[0] = mix(d[0], c.r, c.a);
            d[1] = mix(d[1], c.g, c.a);
            d[2] = mix(d[2], c.b, c.a);
        }
    }
}

// Draws two-pixel dashes along the sides whose bits are set in `edges`, in the full colour without
// blending. With size 8, x 10 and y 20, row 16 has dashes at columns 12–13 and 14–15, row 17 at
// 10–11 and 16–17, and rows 18 and 19 stay empty.
void blit_outline(const DrawCommand& c, Target& target, std::int64_t ox, std::int64_t oy) {
    if (c.size < 2) return;
    const std::int64_t n = c.size / 2;
    for (std::int64_t i = 0; i < n; ++i) {
        // The row stays in world coordinates until the pixel is fetched, so the dashes keep their
        // place when the view moves.
        const std::int64_t t = std::int64_t{c.y} - n + i;
        // Two rows on, two off, also above the world's top.
        if ((floor_div(t, 2) & 1) != 0) continue;
        const std::int64_t k = diamond_k(i, n);
        const bool upper = i < n / 2;
        const struct {
            std::int64_t column;
            std::uint8_t bit;
        } dashes[2] = {
            {std::int64_t{c.x} + n - 2 - 2 * k, upper ? DrawCommand::kUpperLeft : DrawCommand::kLowerLeft},
            {std::int64_t{c.x} + n + 2 * k, upper ? DrawCommand::kUpperRight : DrawCommand::kLowerRight},
        };
        for (const auto& dash : dashes) {
            if ((c.edges & dash.bit) == 0) continue;
            for (std::int64_t dx = 0; dx < 2; ++dx) {
                if (std::uint8_t* d = target.at(dash.column + dx - ox, t - oy)) {
                    d[0] = c.r;
                    d[1] = c.g;
                    d[2] = c.b;
                }
            }
        }
    }
}

// c.y is the row just below the sprite, and `clip` cuts rows off its bottom. A sprite 30 high with
// y 100, clip 12 and the origin at 0 has its top at 70 and shows 18 rows, 70 to 87.
void blit_sprite(const DrawCommand& c, const SpriteAtlas& atlas, Target& target, std::int64_t ox,
                 std::int64_t oy) {
    const AtlasRect& rect = atlas.rect(c.sprite);
    if (rect.width == 0 || rect.height == 0 || rect.page >= atlas.pages.size()) return;
    const RgbaImage& page = atlas.pages[rect.page];
    // Pages emptied by `drop_pixels` end here. The other tests keep the source rows below within
    // the page's buffer.
    if (page.pixels.empty() || std::int64_t{rect.x} + rect.width > page.width ||
        std::int64_t{rect.y} + rect.height > page.height ||
        page.pixels.size() < static_cast<std::uint64_t>(page.width) * page.height * 4) {
        return;
    }
    const std::int64_t h = rect.height;
    const std::int64_t visible = h - std::min<std::int64_t>(h, c.clip);
    const std::int64_t left = std::int64_t{c.x} - ox;
    const std::int64_t top = std::int64_t{c.y} - oy - h;
    // Columns are cut to the image beforehand, so `at` is not null in the loop: a sprite 20 wide
    // at left = -5 runs from j = 5 to 19.
    const std::int64_t j_from = std::max<std::int64_t>(0, -left);
    const std::int64_t j_to = std::min<std::int64_t>(rect.width, target.image.width - left);
    for (std::int64_t i = 0; i < visible; ++i) {
        const std::int64_t row = top + i;
        if (row < 0 || row >= target.image.height) continue;
        const std::uint8_t* source_row = page.pixels.data() + 4 * ((rect.y + i) * page.width + rect.x);
        for (std::int64_t j = j_from; j < j_to; ++j) {
            const std::uint8_t* s = source_row + 4 * j;
            // The sprite's alpha decides whether a pixel is drawn, not how strongly: blending
            // takes its strength from c.a alone.
            if (s[3] == 0) continue;
            std::uint8_t* d = target.at(left + j, row);
            // Mode 1 lays the command's colour through the sprite's shape, 2 fades the sprite in,
            // 3 tints it, 4 tints and fades, and 5 checkers it with the colour. Tinting can only
            // darken: 200 with a colour of 128 gives 100.
            switch (c.mode) {
                case 1:
                    d[0] = mix(d[0], c.r, c.a);
                    d[1] = mix(d[1], c.g, c.a);
                    d[2] = mix(d[2], c.b, c.a);
                    break;
                case 2:
                    d[0] = mix(d[0], s[0], c.a);
                    d[1] = mix(d[1], s[1], c.a);
                    d[2] = mix(d[2], s[2], c.a);
                    break;
                case 3:
                    d[0] = static_cast<std::uint8_t>(s[0] * c.r / 255);
                    d[1] = static_cast<std::uint8_t>(s[1] * c.g / 255);
                    d[2] = static_cast<std::uint8_t>(s[2] * c.b / 255);
                    d[3] = s[3];
                    break;
                case 4:
                    d[0] = mix(d[0], s[0] * c.r / 255, c.a);
                    d[1] = mix(d[1], s[1] * c.g / 255, c.a);
                    d[2] = mix(d[2], s[2] * c.b / 255, c.a);
                    break;
                case 5: {
                    // The sum is the pixel's world column plus its row, so the pattern stays put
                    // under a moving view and falls on the same pixels as that of `blit_diamond`.
                    const bool even = ((std::int64_t{c.x} + c.y - h + i + j) & 1) == 0;
                    d[0] = even ? c.r : s[0];
                    d[1] = even ? c.g : s[1];
                    d[2] = even ? c.b : s[2];
                    d[3] = s[3];
                    break;
                }
                default:
                    std::memcpy(d, s, 4);
                    break;
            }
        }
    }
}

}  // namespace

hc::Result<SpriteAtlas> SpriteAtlas::build(std::span<const SpriteSource* const> sources, unsigned page_size,
                                           const std::atomic<bool>* cancel, const AtlasThreads& threads,
                                           AtlasObserver* observer) {
    // Rectangles hold positions and sizes in 16 bits, which bounds the side of a page.
    if (page_size == 0 || page_size > 65535)
        return hc::Error{hc::ErrorKind::invalid, "invalid atlas page size"};

    SpriteAtlas atlas;
    atlas.page_size = page_size;
    std::uint64_t total = 0;
    for (const SpriteSource* source : sources) {
        total += source->count();
        if (total > kMaxSprites) return hc::Error{hc::ErrorKind::invalid, "too many sprites for an atlas"};
    }
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(total));
    atlas.first_number.reserve(sources.size());
    std::uint32_t running = 0;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        // Sprites are numbered through all sources in turn: with 3 sprites in the first and 5 in
        // the second, the second starts at 3 and its sprite 2 has number 5.
        atlas.first_number.push_back(running);
        const unsigned count = sources[s]->count();
        for (unsigned k = 0; k < count; ++k) {
            Entry e{running + k, static_cast<std::uint32_t>(s), k, 0, 0};
            unsigned width = 0;
            unsigned height = 0;
            sources[s]->size(k, width, height);
            e.width = width;
            e.height = height;
            entries.push_back(e);
        }
        running += count;
    }
    atlas.rects.assign(entries.size(), AtlasRect{});
    // Tallest first, so that a shelf's first sprite sets its height and little is wasted above
    // shorter ones. Being stable, the sort leaves equal sizes in number order, and the same input
    // gives the same layout.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& l, const Entry& r) {
        if (l.height != r.height) return l.height > r.height;
        return l.width > r.width;
    });

    // The shelves are planned from the sizes alone; the pixels then go
    // straight to their places. A sprite whose pixels are not produced is
    // left out and everything planned and written again, so the pages are
    // those of placing the produced sprites one after another.
    std::vector<std::uint8_t> skipped(entries.size(), 0);
    // Every repeated pass has marked at least one more sprite as skipped, so the loop comes to an
    // end.
    while (true) {
        HALVKIT_TRY(const Plan plan, plan_pages(entries, skipped, page_size, cancel, atlas));
        atlas.pages.resize(plan.pages);
        for (RgbaImage& page : atlas.pages) {
            page.width = static_cast<std::int32_t>(page_size);
            page.height = static_cast<std::int32_t>(page_size);
        }
        // Comes before the pixels are written, and again after each retry, when the rectangles
        // announced earlier no longer hold.
        if (observer != nullptr) observer->planned(atlas);
        Painter painter(sources, entries, plan, atlas, cancel, observer);
        const bool complete = painter.run(threads);
        // Has to come before the test of `complete`: a cancelled run leaves sprites unwritten
        // without marking them as failed, so it can still return true.
        if (painter.cancelled()) return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
        if (complete) return atlas;
        for (std::size_t at = 0; at < plan.placed.size(); ++at) {
            if (painter.failed(at)) skipped[plan.placed[at]] = 1;
        }
        // The next plan sets only the rectangles it places, so a skipped sprite would otherwise
        // keep its old one. The largest sizes only ever grow while planning and need the same
        // reset.
        std::fill(atlas.rects.begin(), atlas.rects.end(), AtlasRect{});
        atlas.pages.clear();
        atlas.max_width = 0;
        atlas.max_height = 0;
    }
}

hc::Result<SpriteAtlas> SpriteAtlas::build(std::span<const assets::SpriteSheet* const> sheets,
                                           const assets::Palette& palette, unsigned page_size) {
    // `sources` merely points at the sheet sources; `owned` keeps them alive until the build has
    // returned.
    std::vector<std::unique_ptr<SheetSource>> owned;
    std::vector<const SpriteSource*> sources;
    owned.reserve(sheets.size());
    sources.reserve(sheets.size());
    for (const assets::SpriteSheet* sheet : sheets) {
        owned.push_back(std::make_unique<SheetSource>(*sheet, palette));
        sources.push_back(owned.back().get());
    }
    return build(sources, page_size, nullptr);
}

hc::Result<SpriteAtlas> SpriteAtlas::build(const assets::SpriteSheet& sheet, const assets::Palette& palette,
                                           unsigned page_size) {
    const assets::SpriteSheet* sheets[1] = {&sheet};
    return build(std::span<const assets::SpriteSheet* const>(sheets), palette, page_size);
}

void SpriteAtlas::drop_pixels() {
    for (RgbaImage& page : pages) {
        // Swapping with an empty vector releases the memory, which `clear()` need not do. The page
        // sizes and rectangles remain.
        std::vector<std::uint8_t>().swap(page.pixels);
    }
}

// The origin is the world position of the image's top left pixel. Commands are painted in list
// order, so later ones cover earlier ones, and an image whose buffer is too small is left
// untouched.
void blit_draw_list(const std::vector<DrawCommand>& commands, const SpriteAtlas& atlas, RgbaImage& image,
                    int origin_x, int origin_y) {
    Target target{image};
    if (!target.usable()) return;
    for (const DrawCommand& c : commands) {
        switch (c.sprite) {
            case DrawCommand::kFilled:
                blit_diamond(c, target, origin_x, origin_y, false);
                break;
            case DrawCommand::kCheckered:
                blit_diamond(c, target, origin_x, origin_y, true);
                break;
            case DrawCommand::kOutline:
                blit_outline(c, target, origin_x, origin_y);
                break;
            default:
                blit_sprite(c, atlas, target, origin_x, origin_y);
                break;
        }
    }
}

}  // namespace tavro::render
