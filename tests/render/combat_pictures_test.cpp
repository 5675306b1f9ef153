// Soldiers, combat effects and the ambient life drawn into pictures through
// the blit path: the commands blitted must give exactly the decoded sprites
// the test works out, pasted where the figure formulas put them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/render/combat_scenes.h"

namespace combat_pictures_test {

using namespace tavro_test::render;
using namespace tavro_test::render::combat;

// Blits each scene into a blank picture, with ox and oy as the world pixel of its top left corner,
// and compares the whole of it, so stray pixels fail as well as missing ones.
void expect_blitted(const Square& sq, const std::vector<ScenePicture>& pictures) {
    for (const ScenePicture& p : pictures) {
        SCOPED_TRACE(p.name);
        tr::RgbaImage actual = blank(kPictureSize, kPictureSize);
        tr::blit_draw_list(p.commands, sq.art.atlas, actual, static_cast<int>(p.ox), static_cast<int>(p.oy));
        expect_same_picture(actual, p.expected, p.name);
    }
}

TEST(SoldierPicture, EveryPoseInTwoBannersColours) {
    Square sq;
    const std::vector<ScenePicture> pictures = soldier_poses(sq);
    // Three zooms of eight soldiers. The count matters because an empty list would pass the blit
    // check unseen.
    EXPECT_EQ(pictures.size(), 3u * 8u);
    expect_blitted(sq, pictures);
}

TEST(CombatPicture, BurstAtItsThirdFrameOverASoldierOnARuin) {
    Square sq;
    const std::vector<ScenePicture> pictures = burst_over_soldier_on_ruin(sq);
    // One picture per zoom; the scene returns none if the soldier or its burst is missing.
    EXPECT_EQ(pictures.size(), 3u);
    expect_blitted(sq, pictures);
}

TEST(CombatPicture, TowerFlashesTowardsItsFacing) {
    Square sq;
    const std::vector<ScenePicture> pictures = tower_flashes(sq);
    EXPECT_EQ(pictures.size(), 2u * 3u);
    expect_blitted(sq, pictures);
}

TEST(CombatPicture, WreckInItsSecondPhase) {
    Square sq;
    // Age 1500 is 500 ms into the second phase: step 5 of four frames, so frame 1.
    const std::vector<ScenePicture> pictures = wreck_in_its_second_phase(sq);
    EXPECT_EQ(pictures.size(), 3u);
    expect_blitted(sq, pictures);
}

TEST(AmbientPicture, AWhaleWhereItHasSwum) {
    Square sq;
    // After 2600 ms the whale is 1.3 tiles on, at step 17 of four frames: frame 1.
    const std::vector<ScenePicture> pictures = whale_at_sea(sq);
    EXPECT_EQ(pictures.size(), 3u);
    expect_blitted(sq, pictures);
}

TEST(AmbientPicture, TheJugglerAtItsMarketsAttachPoint) {
    Square sq;
    const std::vector<ScenePicture> pictures = juggler_at_the_market(sq);
    // Two turns of the market at three zooms, each turn in a fresh world.
    EXPECT_EQ(pictures.size(), 2u * 3u);
    expect_blitted(sq, pictures);
}

}  // namespace combat_pictures_test
