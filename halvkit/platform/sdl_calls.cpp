#include "halvkit/platform/sdl_calls.h"

namespace halvkit::platform {
namespace {

constexpr SdlCalls make_library_calls() {
    SdlCalls calls{};
#define HALVKIT_SDL_CALL_FILL(name) calls.name = &SDL_##name;
    HALVKIT_SDL_CALLS(HALVKIT_SDL_CALL_FILL)
#undef HALVKIT_SDL_CALL_FILL
    return calls;
}

// Filled at compile time, so it is ready before any other static object uses it.
constexpr SdlCalls g_library_calls = make_library_calls();
const SdlCalls* g_calls = nullptr;

}  // namespace

const SdlCalls& sdl_library_calls() {
    return g_library_calls;
}

const SdlCalls& sdl() {
    return g_calls != nullptr ? *g_calls : g_library_calls;
}

void set_sdl_calls(const SdlCalls* calls) {
    g_calls = calls;
}

}  // namespace halvkit::platform
