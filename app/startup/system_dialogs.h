#pragma once

#include <SDL3/SDL.h>

#include <functional>

namespace tavro::app {

// The system's message box and folder dialog, the two places where start-up
// waits on the player. The program uses SDL's; tests put their own in place.
struct SystemDialogs {
    // Shows the box and waits; false when it could not be shown (SDL_GetError
    // says why), else `button` is the id of the pressed button.
    std::function<bool(const SDL_MessageBoxData& data, int& button)> message_box;
    // Opens the dialog for one folder and returns at once; the callback is
    // called exactly once, perhaps on another thread, with the folder, an
    // empty list when cancelled, or null on failure.
    std::function<void(SDL_DialogFileCallback callback, void* userdata, SDL_PropertiesID properties)>
        folder_dialog;
};

// The dialogs in use: SDL's own unless others were put in place.
const SystemDialogs& system_dialogs();

// Puts `dialogs` in place (null: SDL's own again); it must outlive its use.
void set_system_dialogs(const SystemDialogs* dialogs);

}  // namespace tavro::app
