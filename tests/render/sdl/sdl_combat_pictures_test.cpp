// Soldiers, combat effects and the ambient life through SDL's software
// renderer: the same scenes as the blit path's, the same expected pictures.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/sdl/sdl_sprite_renderer.h"
#include "tests/render/combat_scenes.h"
#include "tests/render/sdl/software_surface.h"

namespace {

using namespace tavro_test::render;
using namespace tavro_test::render::combat;

// A fresh surface and renderer per picture keep one picture's pixels and textures out of the next.
// The commands' sprite numbers refer to the atlas uploaded here, so sq must be the Square the
// pictures were made from. A failed ASSERT leaves just this helper: the remaining pictures are
// skipped, but the calling test goes on.
void expect_rendered(const Square& sq, const std::vector<ScenePicture>& pictures) {
    for (const ScenePicture& p : pictures) {
        SCOPED_TRACE(p.name);
        SoftwareSurface canvas(kPictureSize, kPictureSize);
        ASSERT_NE(canvas.renderer, nullptr) << SDL_GetError();
        tr::SdlSpriteRenderer renderer(canvas.renderer);
        ASSERT_TRUE(renderer.upload(sq.art.atlas).ok());
        renderer.draw(p.commands, static_cast<double>(p.ox), static_cast<double>(p.oy), 1.0);
        expect_same_picture(canvas.picture(), p.expected, "sdl_" + p.name, 1);
    }
}

TEST(SdlCombatPictures, SoldiersInEveryPoseAndBothBanners) {
    Square sq;
    expect_rendered(sq, soldier_poses(sq));
}

TEST(SdlCombatPictures, ABurstOverASoldierOnARuin) {
    Square sq;
    expect_rendered(sq, burst_over_soldier_on_ruin(sq));
}

TEST(SdlCombatPictures, TowerFlashes) {
    Square sq;
    expect_rendered(sq, tower_flashes(sq));
}

TEST(SdlCombatPictures, AWreck) {
    Square sq;
    expect_rendered(sq, wreck_in_its_second_phase(sq));
}

TEST(SdlCombatPictures, AWhaleAndTheJuggler) {
    Square sq;
    expect_rendered(sq, whale_at_sea(sq));
    // The market scene gets its own Square, and that same object goes to both calls, since its
    // atlas has to match the commands.
    Square market;
    expect_rendered(market, juggler_at_the_market(market));
}

}  // namespace
