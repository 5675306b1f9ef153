/*
 * Holds the one memberwise definition of the options' copy, move and destructor; a new field needs
 * no change here.
 */
#include "app/startup/viewer_options.h"

namespace tavro::app {

ViewerOptions::ViewerOptions(const ViewerOptions& other) = default;
ViewerOptions::ViewerOptions(ViewerOptions&& other) noexcept = default;
ViewerOptions& ViewerOptions::operator=(const ViewerOptions& other) = default;
ViewerOptions& ViewerOptions::operator=(ViewerOptions&& other) noexcept = default;
ViewerOptions::~ViewerOptions() = default;

}  // namespace tavro::app
