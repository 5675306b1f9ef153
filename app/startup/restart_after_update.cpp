/*
 * Starts the program an update left to be run, and on failure reports the starter's own error
 * text, so the player can start it by hand.
 */
#include "app/startup/restart_after_update.h"

#include "app/startup/diagnostics.h"
#include "halvkit/update/restart.h"

namespace tavro::app {

bool restart_after_update(const UpdateRestart& restart) {
    const auto started = halvkit::update::start_program(restart.program, restart.arguments);
    if (started.ok()) return true;
    report_fatal("The update is installed, but Tavrolan could not be started again: " +
                 started.error().message + "\nStart it yourself.");
    return false;
}

}  // namespace tavro::app
