#pragma once

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "halvkit/platform/sdl_calls.h"

namespace halvkit::platform::testing {

// A recording stand-in for SDL: every call the platform layer makes is
// written to `log` by name and then passed on to SDL, unless the test has put
// its own function into a slot of `calls` (which should call record() too).
// In place for the recorder's lifetime.
class SdlRecorder {
public:
    SdlRecorder() {
        current_ = this;
#define HALVKIT_RECORD_CALL(name)   \
    calls.name = [](auto... args) { \
        record(#name);              \
        return SDL_##name(args...); \
    };
        HALVKIT_SDL_CALLS(HALVKIT_RECORD_CALL)
#undef HALVKIT_RECORD_CALL
        set_sdl_calls(&calls);
    }
    ~SdlRecorder() {
        set_sdl_calls(nullptr);
        current_ = nullptr;
    }
    SdlRecorder(const SdlRecorder&) = delete;
    SdlRecorder& operator=(const SdlRecorder&) = delete;

    static void record(const char* name) {
        if (current_ != nullptr) {
            current_->log.emplace_back(name);
        }
    }
    std::size_t count(const std::string& name) const {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), name));
    }

    SdlCalls calls{};
    std::vector<std::string> log;

private:
    inline static SdlRecorder* current_ = nullptr;
};

// Sets an SDL hint above every other source for the object's lifetime, then
// hands the hint back to the environment.
class ScopedHint {
public:
    ScopedHint(const char* name, const char* value) : name_(name) {
        SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
    }
    ~ScopedHint() { SDL_ResetHint(name_.c_str()); }
    ScopedHint(const ScopedHint&) = delete;
    ScopedHint& operator=(const ScopedHint&) = delete;

private:
    std::string name_;
};

}  // namespace halvkit::platform::testing
