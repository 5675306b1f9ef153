#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "halvkit/core/result.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sprite_writer.h"

namespace halvwrite {

// The sample installation's interface sheets, drawn in code with the sample
// palette; every sprite is in colours no other interface sprite uses, so a
// picture tells which sprite landed where. Sizes are those of the 1024 art;
// the 800 and 640 art draw the same pictures at 0.78125 and 0.625 of them.
namespace sample_interface {
// TOOLS: the pictures the sample CTRL.GAD names (its gadgets' graphics and
// their pressed states).
inline constexpr SpriteRange kControlPictures{192, 12};
// Four colour variants of one 24 × 24 picture, one sprite apart: variant 0
// grey (the one that is tinted), then red, blue and green.
inline constexpr SpriteRange kVariants{210, 4};
// A 24 × 24 shield and, one sprite on, the mask of its top half.
inline constexpr std::uint32_t kShapeImage = 220;
inline constexpr std::uint32_t kShapeMask = 221;
// Bars to stretch: 2, 24 and 40 pixels wide (12 high), each third of the
// wide ones in colours of its own, the middle third a column gradient; 3
// and 32 rows high (12 wide), the lower half of the tall one a row gradient.
inline constexpr std::uint32_t kBar2 = 230;
inline constexpr std::uint32_t kBar24 = 231;
inline constexpr std::uint32_t kBar40 = 232;
inline constexpr std::uint32_t kBar3Rows = 233;
inline constexpr std::uint32_t kBar32Rows = 234;
// The in-game interface's pictures, each one flat colour of its own: the
// side's background (256 × 320), the minimap's (176 × 176), the view's four
// rotations, the bottom bar's background (40 × 34), the resource bar's icons
// GFXBAUMAT 46 + 11 to + 28 (but + 16, which nothing shows), and of the
// message icons (four kinds of twelve from 254, then 302 to 309) those the
// interface shows. The palette has no colours left for more; the goods'
// icons from GFXWARE 192 on are the pictures that lie there.
inline constexpr std::uint32_t kSideBackground = 0;
inline constexpr std::uint32_t kMinimapBackground = 17;
inline constexpr SpriteRange kRotations{18, 4};
inline constexpr std::uint32_t kBarBackground = 253;
inline constexpr std::int32_t kGfxBaumat = 46;
inline constexpr SpriteRange kBarIcons{57, 18};
inline constexpr std::uint32_t kUnusedBarIcon = 62;
inline constexpr SpriteRange kWareIcons{192, 25};
// Among them the holds' own pictures: cannons (ware 13), an empty hold (the
// panels' GFXWARELEER, 192 + 19, plus 5) and a swordsman carried aboard
// (ware 25, the first land unit).
inline constexpr std::uint32_t kCannonIcon = 192 + 13;
inline constexpr std::uint32_t kEmptyHoldIcon = 192 + 19 + 5;
inline constexpr std::uint32_t kSwordsmanIcon = 192 + 25;
inline constexpr SpriteRange kMessageArts{254, 56};
inline constexpr std::uint32_t kToolsCount = 310;

// BAUHAUS, from the sample BAU.GAD's GFXBAUHAUS on: the build popup's frame
// top, row strip (its columns 180 to 199 the piece that closes short rows),
// bottom and button frame with its pressed state, the buildings' pictures at
// the original menu's offsets 5 to 86 with the locked picture at 43, then
// the eight category pictures of BAU.GAD. The sprites before the base are
// empty.
inline constexpr std::int32_t kBuildIconBase = 300;
inline constexpr std::int32_t kLockedOffset = 43;
inline constexpr SpriteRange kBuildingPictures{305, 82};
inline constexpr SpriteRange kCategoryPictures{387, 8};
inline constexpr std::uint32_t kBauhausCount = 395;

// START: a title banner and a button, then the end screen's pictures: the
// big banner's four patterns (the fourth the one that is tinted), the
// strip's four cells and, four on, their pressed pictures (rings), and the
// three buttons, with one to three notches. The palette has no entries left
// for them: they take the colours of the build pictures, which are never
// shown with the end screen. SYMBOL: a
// circle, a triangle and a square, 20 × 20 at every art size; BAUSHIP: two
// ships.
inline constexpr SpriteRange kEndBanners{2, 4};
inline constexpr SpriteRange kEndCells{6, 4};
inline constexpr std::int32_t kEndCellPress = 4;
inline constexpr SpriteRange kEndButtons{14, 3};
// Then the main menu's pictures, also in colours of the build pictures (but
// none of the end screen's): the backgrounds of BASE, HOST, MISSION and
// FARBWAHL; the five ranking marks (the menu's default first mark); the
// main page's five buttons, each with its pressed picture one on; the page
// button, the arrow and the choice button, each with its pressed or
// selected picture one on; Halvoria's four shields; its four flags with
// their pressed pictures four on; the eight swatch pictures of the own
// banners (four patterns, then their highlighted form), from FARBWAHL's
// GFXFARB plus 25.
inline constexpr SpriteRange kMenuBackgrounds{17, 4};
inline constexpr SpriteRange kMenuMarks{21, 5};
inline constexpr SpriteRange kMenuMainButtons{26, 10};
inline constexpr std::uint32_t kMenuPageButton = 36;
inline constexpr std::uint32_t kMenuArrow = 38;
inline constexpr std::uint32_t kMenuChoice = 40;
inline constexpr SpriteRange kMenuShields{42, 4};
inline constexpr SpriteRange kMenuFlags{46, 8};
inline constexpr std::int32_t kMenuFlagStep = 4;
inline constexpr SpriteRange kMenuSwatches{54, 8};
inline constexpr std::uint32_t kStartCount = 62;
inline constexpr std::uint32_t kSymbolCount = 3;
inline constexpr std::uint32_t kBaushipCount = 2;
}  // namespace sample_interface

// The file of interface sheet `slot` (0 TOOLS, 1 START, 2 SYMBOL, 3 BAUHAUS,
// 4 BAUSHIP) at art size `art` (0 to 2) as the sample writes it, in mixed
// case; null where the sample has none: at art size 0 only TOOLS6 and
// SYMBOL exist.
const char* sample_interface_path(unsigned slot, unsigned art);

// That sheet's sprites; empty where the sample has none.
std::vector<SpriteRecord> sample_interface_sheet(unsigned slot, unsigned art);

// Writes every sample interface sheet below the installation folder `root`.
halvkit::core::Result<halvkit::core::Ok> write_sample_interface(const std::filesystem::path& root);

}  // namespace halvwrite
