#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// The goods balance window. So far only its number texts, which the stock
// list of a city's panel shares.
class GoodsWindow {
public:
    // A per-minute rate in tons with one decimal, rounded half up: "0" below
    // half a tenth, "-" when no minute is covered; a positive amount gets "+"
    // when asked for.
    static std::string rate_text(std::int64_t amount, std::uint32_t minutes, bool plus);
};

}  // namespace tavro::app
