#include "app/screen/map_viewer.h"

namespace tavro::app {

namespace hc = halvkit::core;

hc::Result<hc::Ok> MapViewer::join_game(const std::string&, std::uint16_t, const std::string&, bool, bool) {
    return hc::Error{hc::ErrorKind::unsupported, "multiplayer: this version cannot play together yet"};
}

void MapViewer::end_session() {
    net_session.reset();
    commands.session = nullptr;
}

}  // namespace tavro::app
