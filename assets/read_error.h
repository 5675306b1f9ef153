#pragma once

// The error of a file of the installation that is not as it should be.

#include <string>
#include <utility>

#include "halvkit/core/result.h"

namespace tavro::assets {

inline halvkit::core::Error damaged(std::string message) {
    return halvkit::core::Error{halvkit::core::ErrorKind::damaged, std::move(message)};
}

}  // namespace tavro::assets
