/*
 * Checks the atlas builder, which packs the sprites of several sources onto square pages. The
 * sources defined here and FakeSource give sizes and pixels, including sizes too big for a page
 * and pixels that are short or missing. Tests compare rectangles, numbers and page bytes with
 * values worked out by hand, or with a build by one worker. Others follow the order in which an
 * observer is told of plans and writes, and how errors from sources or thread starts reach the
 * caller.
 */
#include "render/sprite_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

using namespace tavro_test::render;
namespace hc = halvkit::core;

using Sources = std::vector<const tr::SpriteSource*>;

// Reports one size and produces nothing: stands for a sheet that claims too much.
class ClaimingSource : public tr::SpriteSource {
public:
    unsigned width;
    unsigned height;
    ClaimingSource(unsigned w, unsigned h) : width(w), height(h) {}
    unsigned count() const override { return 1; }
    void size(unsigned, unsigned& w, unsigned& h) const override {
        w = width;
        h = height;
    }
    bool pixels(unsigned, std::vector<std::uint8_t>&) const override { return false; }
};

// Gives fewer bytes than its size says.
class ShortSource : public tr::SpriteSource {
public:
    unsigned count() const override { return 1; }
    void size(unsigned, unsigned& w, unsigned& h) const override {
        w = 3;
        h = 3;
    }
    bool pixels(unsigned, std::vector<std::uint8_t>& rgba) const override {
        // 35 bytes where 36 are due, with success reported all the same, so build has to check the
        // length itself.
        rgba.assign(3 * 3 * 4 - 1, 200);
        return true;
    }
};

// Claims a huge number of sprites and is never asked about one of them.
class CountingSource : public tr::SpriteSource {
public:
    unsigned n;
    explicit CountingSource(unsigned count) : n(count) {}
    unsigned count() const override { return n; }
    // Too large a total has to be refused from the counts alone, before a loop over billions of
    // sprites begins.
    void size(unsigned, unsigned&, unsigned&) const override { ADD_FAILURE() << "size asked"; }
    bool pixels(unsigned, std::vector<std::uint8_t>&) const override { return false; }
};

std::size_t count_nonzero(const Bytes& bytes) {
    std::size_t n = 0;
    for (std::uint8_t b : bytes) n += b != 0;
    return n;
}

// The sprite's rectangle on its page holds exactly its pixels.
void expect_placed(const tr::SpriteAtlas& atlas, unsigned number, const Sprite& sprite) {
    const tr::AtlasRect& r = atlas.rect(number);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next sprite.
    ASSERT_EQ(r.width, sprite.width);
    ASSERT_EQ(r.height, sprite.height);
    const tr::RgbaImage& page = atlas.pages.at(r.page);
    for (unsigned y = 0; y < sprite.height; ++y) {
        // x counts bytes, four to a pixel. For a rectangle at (11, 12) on a page 16 wide, the
        // first byte compared is 12 * 16 * 4 + 11 * 4 = 812.
        for (unsigned x = 0; x < sprite.width * 4; ++x) {
            ASSERT_EQ(page.pixels[(std::size_t{r.y} + y) * page.width * 4 + r.x * 4 + x],
                      sprite.rgba[std::size_t{y} * sprite.width * 4 + x]);
        }
    }
}

// The same seed gives the same sprites with any standard library, because mt19937 is fully
// specified and the remainder is taken directly instead of through a distribution. Widths run from
// 0 to 39 and heights from 0 to 29, so some sprites have no area and get no place.
std::vector<Sprite> mixed_sprites(unsigned n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Sprite> sprites;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned w = random() % 40;
        const unsigned h = random() % 30;
        sprites.push_back(solid(w, h, static_cast<std::uint8_t>(random())));
    }
    return sprites;
}

}  // namespace

TEST(SpriteAtlas, ShelvesGapsZeroSizesNumberingAndPages) {
    // Atlas numbers 0 to 6: 4 × 3, 5 × 3, 2 × 6 | 0 × 5, 4 × 3 | 10 × 2, 14 × 4, on pages of 16.
    const FakeSource first({solid(4, 3, 1), solid(5, 3, 2), solid(2, 6, 3)});
    const FakeSource second({solid(0, 5, 4), solid(4, 3, 5)});
    const FakeSource third({solid(10, 2, 6), solid(14, 4, 7)});
    const Sources sources = {&first, &second, &third};
    auto built = tr::SpriteAtlas::build(sources, 16, nullptr);
    ASSERT_TRUE(built.ok()) << built.error().message;
    const tr::SpriteAtlas& atlas = built.value();

    // Sorted: 2 (2 × 6), 3 (0 × 5, skipped), 6 (14 × 4), 1 (5 × 3), 0 and 4 (4 × 3, in
    // numbering order), 5 (10 × 2). Each sprite leaves a free column and row.
    // clang-format off
    const tr::AtlasRect expected[] = {
        {0,  6, 12,  4, 3},  // 0: after sprite 1 on the third shelf
        {0,  0, 12,  5, 3},  // 1: 15 + 5 + 1 > 16 starts the third shelf at 7 + 5
        {0,  0,  0,  2, 6},  // 2: first
        {0,  0,  0,  0, 0},  // 3: zero width
        {0, 11, 12,  4, 3},  // 4: 11 + 4 + 1 = 16 still fits
        {1,  0,  0, 10, 2},  // 5: the next shelf would end at 16 + 3: a new page
        {0,  0,  7, 14, 4},  // 6: a shelf below sprite 2's 6 + 1 rows
    };
    // clang-format on
    ASSERT_EQ(atlas.rects.size(), 7u);
    for (unsigned i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atlas.rect(i), expected[i]);
    }
    // Number of the first sprite of each source. The sources hold 3, 2 and 2 sprites, and
    // zero-size ones count too.
    EXPECT_EQ(atlas.first_number, (std::vector<std::uint32_t>{0, 3, 5}));
    EXPECT_EQ(atlas.page_size, 16u);
    // The largest width and height come from different sprites: 14 from number 6 and 6 from number
    // 2.
    EXPECT_EQ(atlas.max_width, 14);
    EXPECT_EQ(atlas.max_height, 6);
    ASSERT_EQ(atlas.pages.size(), 2u);
    for (const tr::RgbaImage& page : atlas.pages) {
        EXPECT_EQ(page.width, 16);
        EXPECT_EQ(page.height, 16);
        EXPECT_EQ(page.pixels.size(), 16u * 16 * 4);
    }
    // In atlas numbering; the null stands for number 3, which has no pixels to compare.
    const Sprite* sprites[] = {&first.sprites[0],  &first.sprites[1], &first.sprites[2], nullptr,
                               &second.sprites[1], &third.sprites[0], &third.sprites[1]};
    std::size_t written = 0;
    for (unsigned i = 0; i < 7; ++i) {
        if (sprites[i] == nullptr) continue;
        expect_placed(atlas, i, *sprites[i]);
        // Together with the rectangle checks this total shows that the pages hold no stray bytes:
        // whatever is not zero on them must belong to a sprite.
        written += count_nonzero(sprites[i]->rgba);
    }
    // Nothing but the sprites is written: gaps and the rest stay 0, 0, 0, 0.
    EXPECT_EQ(count_nonzero(atlas.pages[0].pixels) + count_nonzero(atlas.pages[1].pixels), written);
    // Numbers beyond the last sprite give the zero rectangle instead of an error.
    EXPECT_EQ(atlas.rect(7), tr::AtlasRect{});
    EXPECT_EQ(atlas.rect(0xFFFFFFFF), tr::AtlasRect{});
    // Each sprite was asked for once, the zero-size one never.
    EXPECT_EQ(first.calls + second.calls + third.calls, 6u);

    // A copy, so the atlas itself keeps its pixels. Dropping them leaves page sizes and rectangles
    // in place, which is what drawing still needs once the pages are textures.
    tr::SpriteAtlas dropped = atlas;
    dropped.drop_pixels();
    EXPECT_TRUE(dropped.pages[0].pixels.empty());
    EXPECT_EQ(dropped.pages[0].width, 16);
    EXPECT_EQ(dropped.rect(6), expected[6]);
}

TEST(SpriteAtlas, EmptyAtlases) {
    const FakeSource none;
    // One side of zero is enough to leave a sprite without a place.
    const FakeSource zero({solid(0, 0, 1), solid(7, 0, 2)});
    // The lists have 0, 1 and 2 sources, so the size in the trace tells them apart.
    for (const Sources& sources : {Sources{}, Sources{&none}, Sources{&zero, &none}}) {
        SCOPED_TRACE(sources.size());
        auto built = tr::SpriteAtlas::build(sources, 2048, nullptr);
        ASSERT_TRUE(built.ok());
        EXPECT_TRUE(built.value().pages.empty());
        EXPECT_EQ(built.value().max_width, 0);
        EXPECT_EQ(built.value().max_height, 0);
        for (const tr::AtlasRect& r : built.value().rects) EXPECT_EQ(r, tr::AtlasRect{});
        // A source without sprites still gets its entry.
        EXPECT_EQ(built.value().first_number.size(), sources.size());
    }
    // With no sprites the cancel flag is never looked at.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(tr::SpriteAtlas::build(Sources{&none}, 64, &cancel).ok());
}

TEST(SpriteAtlas, RequestsThatFailGiveNoAtlas) {
    const FakeSource zero({solid(0, 3, 1), solid(3, 0, 1)});
    const FakeSource small({solid(2, 2, 1), solid(3, 3, 2)});
    // A sprite needs a free column and row beside it: 16 + 1 does not fit into 16 but just fits
    // into the 17 used below.
    const FakeSource wide({solid(16, 2, 1)});
    const FakeSource tall({solid(2, 16, 1)});
    // Adding the free column to 0xFFFFFFFF in 32 bits wraps to 0, so a check that adds first would
    // let this sprite in.
    const ClaimingSource huge(0xFFFFFFFF, 1);
    const ClaimingSource huge_height(1, 0xFFFFFFFF);
    const std::atomic<bool> set{true};
    struct Case {
        const char* name;
        Sources sources;
        unsigned page_size;
        const std::atomic<bool>* cancel;
        // Empty when the request is expected to succeed.
        std::optional<hc::ErrorKind> kind;
        std::string message;
    };
    // The number in a message counts through all sources: small holds 0 and 1, so wide after it is
    // sprite 2, and huge after two of them is sprite 4.
    const Case cases[] = {
        {"page size 0", {&small}, 0, nullptr, hc::ErrorKind::invalid, "invalid atlas page size"},
        {"page size 65536", {&small}, 65536, nullptr, hc::ErrorKind::invalid, "invalid atlas page size"},
        {"page size 65535 with zero sizes only", {&zero}, 65535, nullptr, std::nullopt, ""},
        {"as wide as a page",
         {&small, &wide},
         16,
         nullptr,
         hc::ErrorKind::invalid,
         "sprite 2 does not fit into an atlas page"},
        {"as tall as a page",
         {&tall, &small},
         16,
         nullptr,
         hc::ErrorKind::invalid,
         "sprite 0 does not fit into an atlas page"},
        {"one narrower fits", {&small, &wide}, 17, nullptr, std::nullopt, ""},
        {"width 0xFFFFFFFF",
         {&small, &small, &huge},
         2048,
         nullptr,
         hc::ErrorKind::invalid,
         "sprite 4 does not fit into an atlas page"},
        {"height 0xFFFFFFFF",
         {&huge_height},
         65535,
         nullptr,
         hc::ErrorKind::invalid,
         "sprite 0 does not fit into an atlas page"},
        {"cancelled", {&small}, 64, &set, hc::ErrorKind::unsupported, "cancelled"},
        {"cancelled with zero sizes only", {&zero}, 64, &set, hc::ErrorKind::unsupported, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto built = tr::SpriteAtlas::build(c.sources, c.page_size, c.cancel);
        ASSERT_EQ(built.ok(), !c.kind.has_value());
        if (!c.kind) {
            // Of the requests that succeed, only the one with pages of 65535 must have no pages,
            // as its sprites have no area; the other one passes here either way.
            EXPECT_TRUE(built.value().pages.empty() || c.page_size != 65535);
            continue;
        }
        EXPECT_EQ(built.error().kind, *c.kind);
        EXPECT_EQ(built.error().message, c.message);
    }
}

TEST(SpriteAtlas, NumbersAndPagesStayWithinTheirFields) {
    // Atlas numbers would run into the diamonds' special sprite numbers.
    const CountingSource half(0x80000000u);
    // Twice 0x80000000 is 2^32, which wraps to 0 in 32 bits; the sum has to be made in a wider
    // type to be refused.
    auto built = tr::SpriteAtlas::build(Sources{&half, &half}, 64, nullptr);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().kind, hc::ErrorKind::invalid);
    EXPECT_EQ(built.error().message, "too many sprites for an atlas");

    // A page index is 16 bits: one 1 × 1 sprite per page of 2 × 2 fills 65536 pages.
    const FakeSource pages(std::vector<Sprite>(65536, solid(1, 1, 3)));
    const FakeSource one_more({solid(1, 1, 4)});
    auto full = tr::SpriteAtlas::build(Sources{&pages}, 2, nullptr);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.value().pages.size(), 65536u);
    // 65535 is both the last sprite and the highest page index that 16 bits hold, so one more
    // sprite has to fail.
    EXPECT_EQ(full.value().rect(65535), (tr::AtlasRect{65535, 0, 0, 1, 1}));
    built = tr::SpriteAtlas::build(Sources{&pages, &one_more}, 2, nullptr);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().kind, hc::ErrorKind::invalid);
    EXPECT_EQ(built.error().message, "the sprites need more than 65536 atlas pages");
}

TEST(SpriteAtlas, SpritesWithoutPixelsGetTheZeroRectangle) {
    FakeSource source({solid(4, 4, 1), solid(5, 5, 2), solid(3, 2, 3)});
    // Its size is still reported, so the failure only appears once the pixels are asked for.
    source.sprites[1].ok = false;
    const ShortSource short_source;
    auto built = tr::SpriteAtlas::build(Sources{&source, &short_source}, 64, nullptr);
    ASSERT_TRUE(built.ok());
    const tr::SpriteAtlas& atlas = built.value();
    EXPECT_EQ(atlas.rect(1), tr::AtlasRect{});
    // The only sprite of the second source, with one byte too few, is treated like one without
    // pixels.
    EXPECT_EQ(atlas.rect(3), tr::AtlasRect{});
    // The 4 × 4 one is the first placed: the 5 × 5 left no trace.
    EXPECT_EQ(atlas.rect(0), (tr::AtlasRect{0, 0, 0, 4, 4}));
    // Starts at 4 + 1, right after the 4 × 4 sprite and its free column. With the taller 5 × 5
    // still in the plan, that one would have come first and pushed both along.
    EXPECT_EQ(atlas.rect(2), (tr::AtlasRect{0, 5, 0, 3, 2}));
    EXPECT_EQ(atlas.max_width, 4);
    EXPECT_EQ(atlas.max_height, 4);
}

TEST(SpriteAtlas, PagesAreTheSameWithOneOrEightWorkersAndAcrossBuilds) {
    // More sprites than a batch holds, onto several pages.
    const FakeSource a(mixed_sprites(1500, 1));
    const FakeSource b(mixed_sprites(900, 2));
    const Sources sources = {&a, &b};
    std::vector<tr::SpriteAtlas> atlases;
    // The build with one worker is the reference. Eight come twice to catch differences between
    // runs, and three divide the work in another way.
    for (unsigned workers : {1u, 8u, 8u, 3u}) {
        tr::AtlasThreads threads;
        threads.workers = workers;
        auto built = tr::SpriteAtlas::build(sources, 256, nullptr, threads);
        ASSERT_TRUE(built.ok());
        atlases.push_back(std::move(built).value());
    }
    // With a single page the comparison would say nothing about the order of pages.
    ASSERT_GT(atlases[0].pages.size(), 3u);
    for (std::size_t i = 1; i < atlases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atlases[i].rects, atlases[0].rects);
        ASSERT_EQ(atlases[i].pages.size(), atlases[0].pages.size());
        for (std::size_t p = 0; p < atlases[0].pages.size(); ++p) {
            // Compared with == so that a failure doesn't print two pages of 256 * 256 * 4 = 262144
            // bytes.
            EXPECT_TRUE(atlases[i].pages[p].pixels == atlases[0].pages[p].pixels) << "page " << p;
        }
    }
    // Source a comes first, so its own indexes are the atlas numbers.
    for (unsigned i = 0; i < a.count(); ++i) {
        if (a.sprites[i].width != 0 && a.sprites[i].height != 0) expect_placed(atlases[0], i, a.sprites[i]);
    }
}

TEST(SpriteAtlas, TheObserverSeesEachPlanAndThenEverySpriteOnItsPage) {
    // Sprite 17 produces nothing, so the first plan is made again without it.
    FakeSource source(mixed_sprites(400, 6));
    // Given an area on purpose: the random sprite at 17 might have had none, and would then not
    // have been planned or asked for.
    source.sprites[17] = solid(9, 9, 1);
    source.sprites[17].ok = false;
    struct Watcher : tr::AtlasObserver {
        std::mutex mutex;
        std::vector<std::vector<tr::AtlasRect>> plans;
        std::vector<std::vector<std::uint32_t>> writes;  // per plan
        std::size_t pages = 0;
        void planned(const tr::SpriteAtlas& atlas) override {
            const std::lock_guard lock(mutex);
            plans.push_back(atlas.rects);
            // A fresh list for each plan, so writes.back() belongs to the plan now being filled.
            writes.emplace_back();
            pages = atlas.pages.size();
        }
        void written(const tr::SpriteAtlas& atlas, std::uint32_t number) override {
            // The pixels are on the page when the observer hears of them.
            const tr::AtlasRect& r = atlas.rects[number];
            const tr::RgbaImage& page = atlas.pages[r.page];
            // The alpha byte of the sprite's top left pixel, which is 0 on an empty page and not 0
            // in these solid sprites.
            EXPECT_NE(page.pixels[(std::size_t{r.y} * page.width + r.x) * 4 + 3], 0u);
            // Workers can report at the same time, so the shared list is only touched under the
            // lock.
            const std::lock_guard lock(mutex);
            writes.back().push_back(number);
        }
    };
    for (unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        Watcher watcher;
        tr::AtlasThreads threads;
        threads.workers = workers;
        auto built = tr::SpriteAtlas::build(Sources{&source}, 128, nullptr, threads, &watcher);
        ASSERT_TRUE(built.ok());
        const tr::SpriteAtlas& atlas = built.value();
        ASSERT_EQ(watcher.plans.size(), 2u);
        // The first plan still has a place for sprite 17, because a failure shows up only when its
        // pixels are fetched; the second plan is the one the atlas keeps.
        EXPECT_NE(watcher.plans[0][17], tr::AtlasRect{});
        EXPECT_EQ(watcher.plans[1], atlas.rects);
        EXPECT_EQ(watcher.pages, atlas.pages.size());
        std::vector<std::uint32_t> placed;
        for (std::uint32_t n = 0; n < atlas.rects.size(); ++n) {
            if (atlas.rects[n].width != 0) placed.push_back(n);
        }
        // Only the writes of the second plan count here. Their order depends on the workers, hence
        // the sort before comparing.
        std::vector<std::uint32_t> last = watcher.writes[1];
        std::sort(last.begin(), last.end());
        EXPECT_EQ(last, placed);
    }
}

TEST(SpriteAtlas, AnExceptionOfASourceLeavesBuildOnItsOwnThread) {
    for (unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(workers);
        FakeSource bad(mixed_sprites(300, 3));
        // Needs an area, since pixels are not asked of a sprite without one and the exception
        // would not be thrown.
        bad.sprites[123] = solid(8, 8, 1);
        bad.throw_at = 123;
        bad.thrower = [] { throw std::bad_alloc(); };
        tr::AtlasThreads threads;
        threads.workers = workers;
        // An exception that escapes a thread's function ends the program, so build has to catch it
        // in the worker and throw it again for its caller, with its type unchanged.
        EXPECT_THROW((void)tr::SpriteAtlas::build(Sources{&bad}, 256, nullptr, threads), std::bad_alloc);
        bad.thrower = [] { throw std::runtime_error("broken sprite"); };
        // Written out because EXPECT_THROW checks the type but not the message.
        try {
            (void)tr::SpriteAtlas::build(Sources{&bad}, 256, nullptr, threads);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "broken sprite");
        }
    }
}

TEST(SpriteAtlas, AThreadThatCannotStartIsReportedAfterTheOthersAreJoined) {
    const FakeSource source(mixed_sprites(200, 4));
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    tr::AtlasThreads threads;
    threads.workers = 8;
    threads.start = [&](std::function<void()> job) {
        // Three threads start and the fourth attempt throws, as std::thread does when the system
        // has no more to give.
        if (started == 3)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread([&finished, job = std::move(job)] {
            job();
            // Counted after the job has returned. Finding 3 right after the exception shows that
            // build waited for the threads already running; destroying one that is still joinable
            // would end the program.
            ++finished;
        });
    };
    EXPECT_THROW((void)tr::SpriteAtlas::build(Sources{&source}, 256, nullptr, threads), std::system_error);
    EXPECT_EQ(started.load(), 3);
    EXPECT_EQ(finished.load(), 3);

    // A starter that works is used for every helper thread: seven per batch.
    started = 0;
    finished = 0;
    threads.start = [&](std::function<void()> job) {
        ++started;
        return std::thread(std::move(job));
    };
    EXPECT_TRUE(tr::SpriteAtlas::build(Sources{&source}, 256, nullptr, threads).ok());
    // Eight workers are the calling thread and seven helpers, and 200 sprites are done in one
    // batch.
    EXPECT_EQ(started.load(), 7);
}

TEST(SpriteAtlas, SheetsThroughThePalette) {
    const ta::Palette palette = test_palette();
    const std::vector<hw::SpriteRecord> records = {
        hw::encode_rle8(
            picture(3, 2, [](std::uint32_t x, std::uint32_t) { return std::optional<std::uint8_t>(x + 1); })),
        unterminated_sprite(4, 4),
    };
    const ta::SpriteSheet sheet = sheet_of(records);
    auto one = tr::SpriteAtlas::build(sheet, palette, 32);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one.value().rect(0), (tr::AtlasRect{0, 0, 0, 3, 2}));
    EXPECT_EQ(one.value().rect(1), tr::AtlasRect{});
    // The same sheet twice: its two sprites are numbered 0 and 1, then 2 and 3, and the
    // undecodable one keeps its number both times.
    const ta::SpriteSheet* sheets[] = {&sheet, &sheet};
    auto two = tr::SpriteAtlas::build(std::span<const ta::SpriteSheet* const>(sheets), palette, 32);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.value().first_number, (std::vector<std::uint32_t>{0, 2}));
    // The second copy of the 3 × 2 sprite goes on the same shelf, after 3 columns and a free one.
    EXPECT_EQ(two.value().rect(2), (tr::AtlasRect{0, 4, 0, 3, 2}));
    const Bytes& page = two.value().pages[0].pixels;
    EXPECT_EQ(page[0], palette.colours[1].r);
    EXPECT_EQ(page[1], palette.colours[1].g);
    EXPECT_EQ(page[3], 255);
}
