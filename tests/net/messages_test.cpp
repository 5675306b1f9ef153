// The messages' defaults and the texts of the two reasons.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "net/messages.h"

namespace tavro::net {
namespace {

// Pins what a message holds when its sender fills in nothing. The numbers are written out instead
// of being taken from the constants, so a changed default fails here until this test is changed
// with it.
TEST(NetworkMessages, Defaults) {
    const Lobby lobby;
    EXPECT_TRUE(lobby.join_running);
    EXPECT_TRUE(lobby.spectators);
    EXPECT_TRUE(lobby.computer_takes_over);
    EXPECT_TRUE(lobby.spectator_chat);
    EXPECT_FALSE(lobby.running);
    EXPECT_FALSE(lobby.password);
    EXPECT_FALSE(lobby.host_speed);
    EXPECT_FALSE(lobby.spectator_speed);
    EXPECT_EQ(Hello{}.seat, 255);
    EXPECT_EQ(Hello{}.protocol, 30);
    EXPECT_EQ(Member{}.seat, 255);
    EXPECT_EQ(Roster{}.successor, 255);
    EXPECT_EQ(PackageFiles{}.parts, 1u);
    EXPECT_EQ(LobbySeat{}.owner, 0u);
}

TEST(NetworkMessages, RefusalTexts) {
    // The values are plain ints so that the table can go past the last reason: 10 and 255 have no
    // text and must give an empty string.
    const struct {
        int value;
        std::string text;
    } cases[] = {
        {0, "another version of Tavrolan"},
        {1, "other game data"},
        {2, "no free slot"},
        {3, "the host takes nobody into the running game"},
        {4, "this computer kept diverging from the host"},
        {5, "this computer sent what makes no sense"},
        {6, "wrong password"},
        {7, "sent away by the host"},
        {8, "the slot is played from another computer"},
        {9, "content packages of the game are missing or differ"},
        {10, ""},
        {255, ""},
    };
    for (const auto& c : cases) {
        // Names the failing row, since the texts alone do not tell which value was cast.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(describe(static_cast<RefuseReason>(c.value)), c.text);
    }
}

TEST(NetworkMessages, EndTexts) {
    // Unlike the refusals, value 0 has no text here; the texts run from 1 to 6, and 7 and 255 lie
    // beyond them.
    const struct {
        int value;
        std::string text;
    } cases[] = {
        {0, ""},
        {1, "the host cannot be reached"},
        {2, "the connection to the host ended"},
        {3, "the host refused"},
        {4, "a message made no sense"},
        {5, "the host's game could not be loaded"},
        {6, "this computer kept diverging from the host"},
        {7, ""},
        {255, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(describe(static_cast<EndReason>(c.value)), c.text);
    }
}

}  // namespace
}  // namespace tavro::net
