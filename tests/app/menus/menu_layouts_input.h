#pragma once

// The input of the main menu's layout fuzz target, shared by the target and
// the test that writes its seeds, so that the seeds say what the target reads.
// A byte choosing the page, a byte of the bits below, then the layouts it
// carries, in the order of kMenuLayoutNames, parted by NUL bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavro_test::menu_layouts_input {

inline constexpr std::array<std::string_view, 4> kMenuLayoutNames = {"BASE.GAD", "HOST.GAD", "MISSION.GAD",
                                                                     "FARBWAHL.GAD"};

// The second byte: its lowest four bits say which layouts the bytes carry
// (bit k for kMenuLayoutNames[k]); the fifth has the page clicked at a grid
// rather than at its gadgets' centres, the sixth the other half of them.
constexpr std::uint8_t carries(std::size_t layout) {
    return static_cast<std::uint8_t>(1u << layout);
}
inline constexpr std::uint8_t kGridClicks = 16;
inline constexpr std::uint8_t kOddClicks = 32;

// Between two carried layouts; a part left empty stands for a layout that
// could not be read.
inline constexpr char kLayoutEnd = '\0';

}  // namespace tavro_test::menu_layouts_input
