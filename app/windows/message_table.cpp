#include "app/windows/message_table.h"

namespace tavro::app {

std::optional<std::size_t> MessageTable::find(std::string_view) const {
    return std::nullopt;
}

std::string MessageTable::text(std::size_t, std::string_view, const Fields&) const {
    return {};
}

void MessageTable::load_mods(std::span<const assets::ModPackage>, std::vector<std::string>&) {}

}  // namespace tavro::app
