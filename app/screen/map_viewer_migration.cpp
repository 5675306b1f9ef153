#include "app/screen/map_viewer.h"

namespace tavro::app {

void MapViewer::leave_session() {
    end_session();
}

}  // namespace tavro::app
