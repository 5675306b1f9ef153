#include "app/windows/message_table.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "audio/message_playback.h"

namespace {

using tavro::app::MessageDefinition;
using tavro::app::MessageTable;

// Halvoria's 112 messages: their ids, icons, texts and what plays.
TEST(MessageTable, HalvoriasMessages) {
    const MessageTable table;
    ASSERT_EQ(table.definitions.size(), 112u);
    using Icon = MessageDefinition::Icon;
    std::vector<std::uint8_t> icons(112, Icon::notice);
    icons[1] = Icon::plague;
    icons[2] = Icon::fire;
    icons[3] = Icon::drought;
    for (const int n : {5, 8, 15}) icons[n] = Icon::combat;
    for (int n = 73; n <= 75; ++n) icons[n] = Icon::player;
    for (int n = 77; n <= 82; ++n) icons[n] = Icon::scroll;
    icons[94] = Icon::volcano;
    for (std::uint16_t n = 0; n < 112; ++n) {
        SCOPED_TRACE(n);
        const MessageDefinition& d = table.definitions[n];
        EXPECT_EQ(d.id, "halvoria:" + std::to_string(n));
        EXPECT_EQ(d.icon, icons[n]);
        EXPECT_TRUE(d.package_icon.empty());
        EXPECT_EQ(d.game_message, n);
        EXPECT_TRUE(d.has_game_message);
        EXPECT_EQ(d.playback, *tavro::audio::message_audio(n));
    }
    EXPECT_EQ(table.definitions[5].playback.speech, 784u);
    EXPECT_EQ(table.definitions[5].playback.video, 784u);
}

// The shared table is made once, also when two threads ask for it first.
TEST(MessageTable, TheOriginalIsMadeOnce) {
    const MessageTable* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = &MessageTable::original(); });
    std::thread second([&] { seen[1] = &MessageTable::original(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &MessageTable::original());
    EXPECT_EQ(seen[0]->definitions.size(), 112u);
}

}  // namespace
