/*
 * Chooses which message box and folder dialog start-up uses: a replacement held by pointer, else
 * SDL's own, built on first use.
 */
#include "app/startup/system_dialogs.h"

namespace tavro::app {

namespace {

const SystemDialogs& sdl_dialogs() {
    static const SystemDialogs dialogs{
        [](const SDL_MessageBoxData& data, int& button) { return SDL_ShowMessageBox(&data, &button); },
        [](SDL_DialogFileCallback callback, void* userdata, SDL_PropertiesID properties) {
            SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFOLDER, callback, userdata, properties);
        },
    };
    return dialogs;
}

// Read and written without a lock, so swap it only while no other thread asks for the dialogs.
const SystemDialogs* g_replaced = nullptr;

}  // namespace

const SystemDialogs& system_dialogs() {
    return g_replaced != nullptr ? *g_replaced : sdl_dialogs();
}

void set_system_dialogs(const SystemDialogs* dialogs) {
    g_replaced = dialogs;
}

}  // namespace tavro::app
