#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// The update worker. For now only the status that the update page and the
// main menu's update button read.
class Updater {
public:
    enum class Phase : std::uint8_t {
        idle = 0,
        checking = 1,
        up_to_date = 2,
        available = 3,
        downloading = 4,
        installing = 5,
        installed = 6,
        failed = 7,
    };
    enum class Problem : std::uint8_t {
        none = 0,
        offline = 1,
        no_release = 2,
        not_genuine = 3,
        newer_format = 4,
        no_package = 5,
        damaged = 6,
        install = 7,
        no_https = 8,
    };
    struct Status {
        Phase phase = Phase::idle;
        Problem problem = Problem::none;
        std::string latest;  // the newest release's version text
        std::string notes;   // its release notes' address
        std::uint64_t received = 0;
        std::uint64_t total = 0;
        bool automatic = false;  // the check at start, not one the user asked for
        friend bool operator==(const Status&, const Status&) = default;
    };
};

}  // namespace tavro::app
