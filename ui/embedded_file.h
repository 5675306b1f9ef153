#pragma once

#include "halvkit/core/embedded_file.h"

namespace tavro::ui {

using halvkit::core::EmbeddedFile;

}  // namespace tavro::ui
