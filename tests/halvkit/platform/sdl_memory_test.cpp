/*
 * Checks the allocation functions against a single offered buffer: a vector's storage is offered,
 * a later allocation that is large enough and fits is served from it, and freeing that block ends
 * the loan. The number of buffers lent is shared by the whole process, so the tests compare it
 * with a count taken at their start. The fixture withdraws an offer that a test leaves unused.
 */
#include "halvkit/platform/sdl_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace hp = halvkit::platform;

constexpr std::size_t kLarge = hp::kLentAtLeast + 4096;

// An offered buffer of kLarge bytes' room, and where its bytes lie.
std::uint8_t* offer() {
    // The vector stays empty, because the room that counts for the offer is its capacity. The
    // address is read before the move, which hands the storage over without copying it.
    std::vector<std::uint8_t> buffer;
    buffer.reserve(kLarge);
    std::uint8_t* at = buffer.data();
    hp::offer_to_sdl(std::move(buffer));
    return at;
}

class SdlMemory : public testing::Test {
protected:
    // An offer left standing would be taken by the next test's first large allocation.
    ~SdlMemory() override { hp::withdraw_offer(); }
};

TEST_F(SdlMemory, ALargeAllocationThatFitsTakesTheOfferAndGivesItBackWhenFreed) {
    const std::size_t before = hp::buffers_lent();
    std::uint8_t* offered = offer();
    void* small = hp::sdl_malloc(hp::kLentAtLeast - 1);
    void* too_large = hp::sdl_malloc(kLarge + 1);
    EXPECT_EQ(hp::buffers_lent(), before) << "too small or too large for the offer";
    void* taken = hp::sdl_malloc(kLarge);
    EXPECT_EQ(taken, offered);
    EXPECT_EQ(hp::buffers_lent(), before + 1);
    void* next = hp::sdl_malloc(hp::kLentAtLeast);
    EXPECT_NE(next, offered) << "an offer is lent once";
    EXPECT_EQ(hp::buffers_lent(), before + 1);
    std::memset(taken, 7, kLarge);
    hp::sdl_free(taken);
    EXPECT_EQ(hp::buffers_lent(), before);
    for (void* p : {small, too_large, next}) hp::sdl_free(p);
    hp::sdl_free(nullptr);
}

TEST_F(SdlMemory, AWithdrawnOrReplacedOfferIsNotLent) {
    const std::size_t before = hp::buffers_lent();
    offer();
    hp::withdraw_offer();
    void* fresh = hp::sdl_malloc(kLarge);
    EXPECT_EQ(hp::buffers_lent(), before);
    hp::sdl_free(fresh);

    offer();
    std::uint8_t* second = offer();
    void* taken = hp::sdl_malloc(kLarge);
    EXPECT_EQ(taken, second);
    hp::sdl_free(taken);
    EXPECT_EQ(hp::buffers_lent(), before);
}

TEST_F(SdlMemory, CallocFromTheOfferIsZeroed) {
    const std::size_t before = hp::buffers_lent();
    // Filled with 0xAB so that zeros afterwards can only come from the calloc.
    std::vector<std::uint8_t> buffer(kLarge, 0xAB);
    hp::offer_to_sdl(std::move(buffer));
    auto* taken = static_cast<std::uint8_t*>(hp::sdl_calloc(kLarge / 8, 8));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(hp::buffers_lent(), before + 1);
    for (std::size_t i = 0; i < kLarge; i += 4093) ASSERT_EQ(taken[i], 0) << i;
    hp::sdl_free(taken);
}

// Growing within the buffer keeps it in place; beyond, the bytes asked for
// move to a block of their own and the buffer is given back.
TEST_F(SdlMemory, ReallocKeepsTheBytesWhereverTheyGo) {
    const std::size_t before = hp::buffers_lent();
    std::uint8_t* offered = offer();
    // Leaves 4096 bytes of the buffer unused, just the room the first realloc grows into.
    auto* taken = static_cast<std::uint8_t*>(hp::sdl_malloc(hp::kLentAtLeast));
    ASSERT_EQ(taken, offered);
    for (std::size_t i = 0; i < hp::kLentAtLeast; ++i) taken[i] = static_cast<std::uint8_t>(i * 31);
    auto* grown = static_cast<std::uint8_t*>(hp::sdl_realloc(taken, kLarge));
    EXPECT_EQ(grown, taken);
    EXPECT_EQ(hp::buffers_lent(), before + 1);
    auto* moved = static_cast<std::uint8_t*>(hp::sdl_realloc(grown, 2 * kLarge));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(hp::buffers_lent(), before);
    // Only the first kLentAtLeast bytes were ever written, so only they can be compared.
    for (std::size_t i = 0; i < hp::kLentAtLeast; i += 997) {
        ASSERT_EQ(moved[i], static_cast<std::uint8_t>(i * 31)) << i;
    }
    void* plain = hp::sdl_realloc(nullptr, 64);
    ASSERT_NE(plain, nullptr);
    plain = hp::sdl_realloc(plain, 128);
    hp::sdl_free(plain);
    hp::sdl_free(moved);
}

}  // namespace
