#pragma once

// The sample's build page with a small menu of its own: two building
// categories, the tools, and a category button without a category. Compiled
// once (build_page_fixture.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/hud/build_panel.h"
#include "assets/gadget_layout.h"
#include "assets/text_table.h"
#include "ui/build_menu.h"

namespace tavro_test::build_page {

namespace ta = tavro::assets;
namespace tu = tavro::ui;

inline constexpr std::uint32_t kTailor = 20507;     // two inputs
inline constexpr std::uint32_t kMill = 20511;       // one input
inline constexpr std::uint32_t kTobacco = 22003;    // a plantation
inline constexpr std::uint32_t kWarehouse = 22101;  // in no category of the test menu
inline constexpr std::int32_t kWorkshops = 31005;
inline constexpr std::int32_t kFarms = 31006;
inline constexpr std::int32_t kTools = 31004;
inline constexpr std::int32_t kNoCategory = 31001;

ta::GadgetLayout sample_bau();

tu::BuildMenuDefinition test_menu();

ta::TextTable page_texts();

// Category button n (0 to 7) of the sample BAU.GAD: its centre.
std::pair<std::int32_t, std::int32_t> category_point(std::int32_t id);

// Popup button i of the first shown row: the popup hangs from the top
// category row (y 304), its first row 54 units above.
std::pair<std::int32_t, std::int32_t> popup_point(std::int32_t i);

}  // namespace tavro_test::build_page
