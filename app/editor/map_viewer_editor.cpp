#include "app/screen/map_viewer.h"

namespace tavro::app {

// The editor's marks come with its marker tools; the open editor has none yet.
void MapViewer::draw_editor_marks() {}

}  // namespace tavro::app
