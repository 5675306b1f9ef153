#include "render/sprite_atlas.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "render/sprite_source.h"

namespace tavro::render {

namespace hc = halvkit::core;

namespace {

// Atlas numbers stay below the diamonds' special sprite numbers.
constexpr std::uint64_t kMaxSprites = DrawCommand::kCheckered;
constexpr std::uint64_t kMaxPages = 65536;

struct Entry {
    std::uint32_t number = 0;
    std::uint32_t source = 0;
    std::uint32_t index = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

bool fits(const Entry& e, unsigned page_size) {
    return std::uint64_t{e.width} + 1 <= page_size && std::uint64_t{e.height} + 1 <= page_size;
}

bool has_pixels(const Entry& e) {
    return e.width != 0 && e.height != 0;
}

std::uint64_t entry_bytes(const Entry& e, unsigned page_size) {
    // Sprites that are never fetched cost nothing; the others are below 2^34 bytes.
    if (!has_pixels(e) || !fits(e, page_size)) return 0;
    return std::uint64_t{e.width} * e.height * 4;
}

unsigned worker_count(const AtlasThreads& threads) {
    unsigned n = threads.workers;
    if (n == 0) n = std::thread::hardware_concurrency();
    if (n == 0) n = 1;
    return std::min(n, SpriteAtlas::kMaxWorkers);
}

// The sprites of one batch of sorted entries, fetched by several threads.
class Fetcher {
public:
    Fetcher(std::span<const SpriteSource* const> sources, const std::vector<Entry>& entries,
            unsigned page_size, const AtlasThreads& threads)
        : sources_(sources), entries_(entries), page_size_(page_size), threads_(threads) {}

    // Fetches the pixels of the batch that starts at sorted entry `first`.
    void fetch(std::size_t first) {
        begin_ = first;
        end_ = first;
        std::uint64_t bytes = 0;
        do {
            bytes += entry_bytes(entries_[end_], page_size_);
            ++end_;
        } while (end_ < entries_.size() && end_ - begin_ < SpriteAtlas::kBatchSprites &&
                 bytes < SpriteAtlas::kBatchBytes);
        const std::size_t size = end_ - begin_;
        if (buffers_.size() < size) buffers_.resize(size);
        fetched_.assign(size, 0);
        run(std::min<std::size_t>(size, worker_count(threads_)));
    }

    bool holds(std::size_t at) const { return at >= begin_ && at < end_; }
    bool fetched(std::size_t at) const { return fetched_[at - begin_] != 0; }
    const std::vector<std::uint8_t>& pixels(std::size_t at) const { return buffers_[at - begin_]; }

private:
    void work() {
        try {
            const std::size_t size = end_ - begin_;
            while (!stop_.load(std::memory_order_relaxed)) {
                const std::size_t slot = next_.fetch_add(1);
                if (slot >= size) break;
                const Entry& e = entries_[begin_ + slot];
                if (!has_pixels(e) || !fits(e, page_size_)) continue;
                std::vector<std::uint8_t>& buffer = buffers_[slot];
                if (sources_[e.source]->pixels(e.index, buffer) &&
                    buffer.size() >= std::uint64_t{e.width} * e.height * 4) {
                    fetched_[slot] = 1;
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(error_mutex_);
            if (!error_) error_ = std::current_exception();
            stop_.store(true);
        }
    }

    void run(std::size_t thread_count) {
        next_.store(0);
        stop_.store(false);
        error_ = nullptr;
        std::vector<std::thread> started;
        started.reserve(thread_count);
        const auto join_all = [&started] {
            for (std::thread& t : started) {
                if (t.joinable()) t.join();
            }
        };
        try {
            for (std::size_t i = 1; i < thread_count; ++i) {
                std::function<void()> job = [this] { work(); };
                started.push_back(threads_.start ? threads_.start(std::move(job))
                                                 : std::thread(std::move(job)));
            }
        } catch (...) {
            stop_.store(true);
            join_all();
            throw;
        }
        work();
        join_all();
        if (error_) std::rethrow_exception(error_);
    }

    std::span<const SpriteSource* const> sources_;
    const std::vector<Entry>& entries_;
    unsigned page_size_;
    const AtlasThreads& threads_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::vector<std::vector<std::uint8_t>> buffers_;  // kept from batch to batch
    std::vector<std::uint8_t> fetched_;               // one byte per slot: each written by one thread
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex error_mutex_;
    std::exception_ptr error_;
};

// Division rounding toward minus infinity, for coordinates above the world's top.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::uint8_t mix(std::uint32_t d, std::uint32_t c, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((d * (255 - alpha) + c * alpha) / 255);
}

struct Target {
    RgbaImage& image;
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
    return i < n / 2 ? i : n - 1 - i;
}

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
            if (checkered && ((col + ox + row + oy) & 1) != 0) continue;
            std::uint8_t* d = target.at(col, row);
            d[0] = mix(d[0], c.r, c.a);
            d[1] = mix(d[1], c.g, c.a);
            d[2] = mix(d[2], c.b, c.a);
        }
    }
}

void blit_outline(const DrawCommand& c, Target& target, std::int64_t ox, std::int64_t oy) {
    if (c.size < 2) return;
    const std::int64_t n = c.size / 2;
    for (std::int64_t i = 0; i < n; ++i) {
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

void blit_sprite(const DrawCommand& c, const SpriteAtlas& atlas, Target& target, std::int64_t ox,
                 std::int64_t oy) {
    const AtlasRect& rect = atlas.rect(c.sprite);
    if (rect.width == 0 || rect.height == 0 || rect.page >= atlas.pages.size()) return;
    const RgbaImage& page = atlas.pages[rect.page];
    if (page.pixels.empty() || std::int64_t{rect.x} + rect.width > page.width ||
        std::int64_t{rect.y} + rect.height > page.height ||
        page.pixels.size() < static_cast<std::uint64_t>(page.width) * page.height * 4) {
        return;
    }
    const std::int64_t h = rect.height;
    const std::int64_t visible = h - std::min<std::int64_t>(h, c.clip);
    const std::int64_t left = std::int64_t{c.x} - ox;
    const std::int64_t top = std::int64_t{c.y} - oy - h;
    const std::int64_t j_from = std::max<std::int64_t>(0, -left);
    const std::int64_t j_to = std::min<std::int64_t>(rect.width, target.image.width - left);
    for (std::int64_t i = 0; i < visible; ++i) {
        const std::int64_t row = top + i;
        if (row < 0 || row >= target.image.height) continue;
        const std::uint8_t* source_row = page.pixels.data() + 4 * ((rect.y + i) * page.width + rect.x);
        for (std::int64_t j = j_from; j < j_to; ++j) {
            const std::uint8_t* s = source_row + 4 * j;
            if (s[3] == 0) continue;
            std::uint8_t* d = target.at(left + j, row);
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
                                           const std::atomic<bool>* cancel, const AtlasThreads& threads) {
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
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& l, const Entry& r) {
        if (l.height != r.height) return l.height > r.height;
        return l.width > r.width;
    });

    Fetcher fetcher(sources, entries, page_size, threads);
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t shelf = 0;
    bool fetched_any = false;
    const auto add_page = [&atlas, &x, &y, &shelf, page_size]() -> bool {
        if (atlas.pages.size() >= kMaxPages) return false;
        RgbaImage page;
        page.width = static_cast<std::int32_t>(page_size);
        page.height = static_cast<std::int32_t>(page_size);
        page.pixels.assign(std::size_t{page_size} * page_size * 4, 0);
        atlas.pages.push_back(std::move(page));
        x = 0;
        y = 0;
        shelf = 0;
        return true;
    };
    for (std::size_t at = 0; at < entries.size(); ++at) {
        if (cancel != nullptr && cancel->load()) return hc::Error{hc::ErrorKind::unsupported, "cancelled"};
        const Entry& e = entries[at];
        if (!has_pixels(e)) continue;
        if (!fits(e, page_size)) {
            return hc::Error{hc::ErrorKind::invalid,
                             "sprite " + std::to_string(e.number) + " does not fit into an atlas page"};
        }
        if (!fetched_any || !fetcher.holds(at)) {
            fetcher.fetch(at);
            fetched_any = true;
        }
        if (!fetcher.fetched(at)) continue;

        bool room = !atlas.pages.empty() || add_page();
        if (x + e.width + 1 > page_size) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (room && y + e.height + 1 > page_size) room = add_page();
        if (!room) return hc::Error{hc::ErrorKind::invalid, "the sprites need more than 65536 atlas pages"};

        RgbaImage& page = atlas.pages.back();
        const std::vector<std::uint8_t>& pixels = fetcher.pixels(at);
        const std::size_t row_bytes = std::size_t{e.width} * 4;
        for (std::uint32_t row = 0; row < e.height; ++row) {
            std::memcpy(page.pixels.data() + ((y + row) * page_size + x) * 4, pixels.data() + row * row_bytes,
                        row_bytes);
        }
        atlas.rects[e.number] =
            AtlasRect{static_cast<std::uint16_t>(atlas.pages.size() - 1), static_cast<std::uint16_t>(x),
                      static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(e.width),
                      static_cast<std::uint16_t>(e.height)};
        atlas.max_width = std::max<std::int32_t>(atlas.max_width, static_cast<std::int32_t>(e.width));
        atlas.max_height = std::max<std::int32_t>(atlas.max_height, static_cast<std::int32_t>(e.height));
        x += std::uint64_t{e.width} + 1;
        shelf = std::max<std::uint64_t>(shelf, std::uint64_t{e.height} + 1);
    }
    return atlas;
}

hc::Result<SpriteAtlas> SpriteAtlas::build(std::span<const assets::SpriteSheet* const> sheets,
                                           const assets::Palette& palette, unsigned page_size) {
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
        std::vector<std::uint8_t>().swap(page.pixels);
    }
}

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
