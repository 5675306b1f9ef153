#include "app/windows/goods_window.h"

#include "ui/catalogue.h"

namespace tavro::app {

std::string GoodsWindow::rate_text(std::int64_t amount, std::uint32_t minutes, bool plus) {
    if (minutes == 0) return "-";
    const std::uint64_t size = amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount)
                                          : static_cast<std::uint64_t>(amount);
    const std::uint64_t m = minutes;
    // Split so that no amount can overflow: size = q × 32m + r with r below 32m.
    const std::uint64_t per = m * 32;
    const std::uint64_t tenths = size / per * 10 + (size % per * 10 + m * 16) / per;
    if (tenths == 0) return "0";
    std::string text;
    if (amount < 0) {
        text = "-";
    } else if (plus) {
        text = "+";
    }
    text += std::to_string(tenths / 10);
    text += ui::tr("stats.decimal_point");
    text += std::to_string(tenths % 10);
    return text;
}

}  // namespace tavro::app
