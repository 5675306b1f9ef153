#pragma once

#include <cstdint>
#include <string>

#include "app/startup/display_settings.h"
#include "app/startup/endless_setup.h"
#include "halvkit/core/random.h"

// Random values of the kinds the settings file holds, for properties over
// many of them.
namespace tavro_test {

// A setup reached from one of the two starting points by a random run of
// choices, as the setup screen makes them.
inline tavro::app::EndlessSetup random_setup(halvkit::core::Random& random, tavro::app::SetupScope scope) {
    using namespace tavro::app;
    EndlessSetup setup = random.below(2) == 0 ? EndlessSetup::defaults(scope) : EndlessSetup::original(scope);
    const std::uint32_t steps = random.below(120);
    for (std::uint32_t step = 0; step < steps; ++step) {
        const auto item = static_cast<SetupItem>(random.below(static_cast<std::uint32_t>(kSetupItemCount)));
        choose(setup, item, random.below(static_cast<std::uint32_t>(setup_choices(item))));
    }
    return setup;
}

// Display settings as reading leaves them: sizes clamped, steps snapped.
inline tavro::app::DisplaySettings random_display(halvkit::core::Random& random) {
    using namespace tavro::app;
    const auto coin = [&] { return random.below(2) == 1; };
    DisplaySettings settings;
    settings.fullscreen = coin();
    if (random.below(3) != 0) {
        settings.window = {static_cast<std::int32_t>(320 + random.below(16065)),
                           static_cast<std::int32_t>(240 + random.below(16145))};
    }
    settings.ui_scale = coin() ? 0 : static_cast<std::int32_t>(50 + random.below(351));
    settings.free_zoom = coin();
    settings.smooth_zoom = coin();
    settings.vsync = coin();
    settings.edge_scroll = coin();
    settings.edge_speed = static_cast<std::int32_t>(25 * (1 + random.below(12)));
    settings.grab_mouse = coin();
    settings.goods_trend = coin();
    settings.rival_wars = coin();
    settings.event_speed = static_cast<EventSpeed>(random.below(3));
    settings.plant_fields = coin();
    settings.graphics = static_cast<std::uint8_t>(random.below(2));
    settings.autosave = kAutosaveMinutes[random.below(7)];
    return settings;
}

// Up to `longest` bytes drawn from the given ones.
inline std::string random_text(halvkit::core::Random& random, std::string_view bytes, std::uint32_t longest) {
    std::string text(random.below(longest + 1), ' ');
    for (char& c : text) c = bytes[random.below(static_cast<std::uint32_t>(bytes.size()))];
    return text;
}

}  // namespace tavro_test
