#include "app/menus/multiplayer_menu.h"

namespace tavro::app {

// Stand-ins until the create page lands.
void MultiplayerMenu::layout_create(const MultiplayerModel&) {}

MultiplayerEvent MultiplayerMenu::host_event(const MultiplayerModel&) const {
    MultiplayerEvent event;
    event.kind = MultiplayerEvent::Kind::host;
    event.setup = host_setup;
    return event;
}

void MultiplayerMenu::click_create(const MultiplayerModel&, std::int32_t, std::vector<MultiplayerEvent>&) {}

bool MultiplayerMenu::wheel_create(const MultiplayerModel&, int) {
    return false;
}

}  // namespace tavro::app
