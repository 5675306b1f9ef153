#pragma once

#include <cstdint>
#include <vector>

#include "assets/gadget_layout.h"
#include "ui/build_menu.h"

namespace tavro::ui {

class Panel;

// The popup's gadget ids as the build panel knows them.
inline constexpr std::int32_t kPopupCatcher = 1000000000;
inline constexpr std::int32_t kPopupButton = 32001;   // + the button's index in the category
inline constexpr std::int32_t kPopupPicture = 32101;  // + the button's index
inline constexpr std::int32_t kPopupStrip = 32901;    // + the shown row
inline constexpr std::int32_t kPopupStripShadow = 32921;
inline constexpr std::int32_t kPopupPatch = 32941;
inline constexpr std::int32_t kPopupTopShadow = 32952;
inline constexpr std::int32_t kPopupTop = 32953;
inline constexpr std::int32_t kPopupBottomShadow = 32954;
inline constexpr std::int32_t kPopupBottom = 32955;
// The interface sheet of the build icons, which the popup's base counts in.
inline constexpr std::int32_t kBuildIconSheet = 3;

// The popup of a build category: rows of up to four building buttons in
// strips of the build menu's frame, growing upward from the anchor's y.
// `available[i]` says whether button i (counted over all rows) may be built;
// `base` is the build-icon base and `locked` the offset of the picture of a
// button that may not.
assets::GadgetLayout build_popup(const BuildCategory& category, const std::vector<bool>& available,
                                 const assets::Gadget& anchor, std::int32_t base, std::int32_t locked);

// Shows only 20 columns from column 180 of each patch gadget.
void show_popup_patches(Panel& panel);

}  // namespace tavro::ui
