#pragma once

#include <SDL3/SDL.h>

namespace halvkit::platform {

// Every SDL function the platform layer and the renderers built on it call
// (besides SDL_GetError, SDL_SetError and SDL_SetMemoryFunctions, see sdl_memory.h), in one list, so that the
// table below, its filling with SDL's own functions and the tests' recording stand-in cannot drift apart.
// clang-format off
#define HALVKIT_SDL_CALLS(X)                                                                       \
    X(SetAppMetadata) X(Init) X(Quit) X(InitSubSystem) X(QuitSubSystem) X(SetHint)               \
    X(CreateWindow) X(DestroyWindow) X(SyncWindow) X(SetWindowIcon) X(GetWindowID)                \
    X(GetWindowSize) X(GetWindowPixelDensity) X(GetWindowDisplayScale) X(SetWindowTitle)           \
    X(GetWindowFlags) X(SetWindowFullscreenMode) X(SetWindowFullscreen) X(RestoreWindow)           \
    X(SetWindowSize) X(SetWindowPosition) X(GetDisplayForWindow) X(GetDisplayUsableBounds)         \
    X(GetCurrentDisplayMode) X(SetWindowMouseGrab) X(GetWindowMouseGrab)                           \
    X(CreateRenderer) X(DestroyRenderer) X(SetRenderVSync) X(GetRenderOutputSize)                  \
    X(GetRendererName) X(GetRendererProperties) X(GetNumberProperty) X(GetPointerProperty)         \
    X(RenderPresent)                                                                               \
    X(GetTicks) X(GetTicksNS) X(DelayPrecise)                                                      \
    X(IOFromConstMem) X(LoadBMP_IO) X(CreateSurfaceFrom) X(ScaleSurface)                           \
    X(AddSurfaceAlternateImage) X(DestroySurface)                                                  \
    X(CreateColorCursor) X(CreateSystemCursor) X(DestroyCursor) X(SetCursor) X(ShowCursor)         \
    X(HideCursor)                                                                                  \
    X(OpenAudioDeviceStream) X(ResumeAudioStreamDevice) X(DestroyAudioStream)                      \
    X(GetAudioStreamQueued) X(PutAudioStreamData) X(GetCurrentAudioDriver)                        \
    X(CreateTexture) X(UpdateTexture) X(LockTexture) X(UnlockTexture) X(DestroyTexture)            \
    X(SetTextureBlendMode)                                                                         \
    X(SetTextureScaleMode) X(SetTextureColorMod) X(ComposeCustomBlendMode)                         \
    X(SetRenderTarget) X(GetRenderTarget) X(SetRenderViewport) X(SetRenderDrawColor)               \
    X(SetRenderDrawBlendMode) X(RenderClear) X(RenderTexture) X(RenderGeometry)                   \
    X(RenderTextureRotated) X(RenderFillRect) X(SetRenderClipRect) X(SetTextureAlphaMod)
// clang-format on

// The SDL functions behind the platform layer, one pointer each, named as in
// SDL without the prefix. The program runs with SDL's own functions; tests put
// a recording stand-in in place to see which calls an operation makes.
struct SdlCalls {
#define HALVKIT_SDL_CALL_MEMBER(name) decltype(&SDL_##name) name;
    HALVKIT_SDL_CALLS(HALVKIT_SDL_CALL_MEMBER)
#undef HALVKIT_SDL_CALL_MEMBER
};

// SDL's own functions.
const SdlCalls& sdl_library_calls();

// The table in use: SDL's own unless another has been put in place.
const SdlCalls& sdl();

// Puts `calls` in place (null: SDL's own again). The table is read at every
// call, so it must outlive its use. Main thread only, like the whole layer.
void set_sdl_calls(const SdlCalls* calls);

}  // namespace halvkit::platform
