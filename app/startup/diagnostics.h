#pragma once

#include <string_view>

// What every run leaves behind: standard error goes to "tavrolan.log" in the
// data folder when nobody could read it otherwise, termination signals ask
// for an orderly quit, crashes and uncaught exceptions leave a line and a
// backtrace, and the exit code is the log's last line.
namespace tavro::app {

// Installs all of it; called once, first thing in main.
void setup_diagnostics();

// Whether message boxes and the game-folder question may be shown (true
// until told otherwise).
void set_dialogs(bool allowed);

// "error: <text>" on standard error and, when dialogs are allowed and
// standard error is no terminal, the same text in a message box.
void report_fatal(std::string_view text);

// The log's last line; written only when standard error is the log.
void report_exit(int code);

// True once SIGTERM, SIGINT or SIGHUP arrived.
bool termination_requested();

}  // namespace tavro::app
