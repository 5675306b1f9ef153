/*
 * Checks the Hud's list of messages, which is kept newest first and holds three at most. Each call
 * of message either adds an entry at the front or refreshes one that is already there, and
 * expire_messages drops entries by age. Times are in milliseconds.
 */
#include <gtest/gtest.h>

#include "app/hud/hud.h"

namespace {

using tavro::app::Hud;
using Place = std::optional<std::pair<double, double>>;

std::vector<std::uint32_t> numbers(const Hud& hud) {
    std::vector<std::uint32_t> out;
    for (const Hud::Event& e : hud.events) out.push_back(e.number);
    return out;
}

TEST(HudMessages, TheQueueKeepsTheNewestThree) {
    Hud hud;
    hud.message(1, 0, std::nullopt, 100, "one");
    EXPECT_EQ(numbers(hud), (std::vector<std::uint32_t>{1}));
    hud.message(2, 0, std::nullopt, 200, "two");
    hud.message(3, 0, std::nullopt, 300, "three");
    hud.message(4, 0, std::nullopt, 400, "four");
    EXPECT_EQ(numbers(hud), (std::vector<std::uint32_t>{4, 3, 2}));
}

TEST(HudMessages, ARepeatRefreshesInPlaceAndAnotherPlaceIsAnotherMessage) {
    Hud hud;
    hud.message(7, 1, Place{{3.0, 4.0}}, 100, "fire");
    hud.message(8, 1, std::nullopt, 200, "other");
    // Number, place and text all match, so only the time is renewed: the entry stays behind
    // message 8, and banner 5 is ignored.
    hud.message(7, 5, Place{{3.0, 4.0}}, 900, "fire");
    ASSERT_EQ(numbers(hud), (std::vector<std::uint32_t>{8, 7}));
    EXPECT_EQ(hud.events[1].time, 900U);
    EXPECT_EQ(hud.events[1].banner, 1);  // the first announcement's banner stays
    // Another place, no place and another text each make a new entry, and these three push out
    // both older ones.
    hud.message(7, 1, Place{{3.0, 5.0}}, 1000, "fire");
    hud.message(7, 1, std::nullopt, 1100, "fire");
    hud.message(7, 1, Place{{3.0, 5.0}}, 1200, "burning");
    EXPECT_EQ(numbers(hud), (std::vector<std::uint32_t>{7, 7, 7}));
}

TEST(HudMessages, AMessageLives45SecondsAfterItsLastAnnouncement) {
    for (const auto& [now, kept] : {std::pair{45100ULL, true}, {45101ULL, false}}) {
        // The limit itself still counts: 45100 - 100 is exactly 45000 and is kept, one more is
        // dropped.
        SCOPED_TRACE(now);
        Hud hud;
        hud.message(1, 0, std::nullopt, 100, "old");
        hud.message(2, 0, std::nullopt, 5000, "new");
        hud.expire_messages(now);
        const std::vector<std::uint32_t> expected =
            kept ? std::vector<std::uint32_t>{2, 1} : std::vector<std::uint32_t>{2};
        EXPECT_EQ(numbers(hud), expected);
    }
}

TEST(HudMessages, TheLastMessageTileIsTheNewestWithAPlace) {
    Hud hud;
    EXPECT_EQ(hud.last_message_tile(), std::nullopt);
    hud.message(1, 0, Place{{1.5, 2.5}}, 1, "a");
    hud.message(2, 0, Place{{7.0, 8.0}}, 2, "b");
    // The newest message has no place, so the search goes on to message 2.
    hud.message(3, 0, std::nullopt, 3, "c");
    EXPECT_EQ(hud.last_message_tile(), (Place{{7.0, 8.0}}));
}

}  // namespace
