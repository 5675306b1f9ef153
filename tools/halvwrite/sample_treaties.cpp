// What the treaty window needs of the sample: its two layouts (three
// partner rows, and one partner's treaties, mood and tribute; our own
// positions and pictures, with every gadget id the program asks for), its
// texts, and two more computer players: one offering the person a trade
// treaty, one at war with her.

#include <cstdint>
#include <utility>

#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_game.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/sample_interface.h"

namespace halvwrite {
namespace {

using tavro::assets::Gadget;

// The pictures: banners in the four colour variants, the treaty states as
// four bar icons each, the seven mood classes two apart from the message
// icons on (and the one for people after them).
constexpr auto kBanner = static_cast<std::int32_t>(sample_interface::kVariants.first);
constexpr auto kTradeStates = static_cast<std::int32_t>(sample_interface::kBarIcons.first);
constexpr std::int32_t kPeaceStates = kTradeStates + 8;
constexpr auto kMoods = static_cast<std::int32_t>(sample_interface::kMessageArts.first) + 24;
// The partner slot's frame is the eleventh picture after this one: a thin bar
// beside the banner.
constexpr std::int32_t kPirateBase = static_cast<std::int32_t>(sample_interface::kBar2) - 11;

}  // namespace

SampleLayout sample_treaty_layout() {
    PanelBuilder p;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t y = 8 + 52 * i;
        p.add(56001 + i, 1, 4, y - 2, 248, 48);
        p.add(56021 + i, 2, 8, y, 24, 24, kBanner);
        p.text(56011 + i, 40, y + 4, 150);
        p.add(56031 + i, 2, 220, y, 24, 24, kBanner);
        p.button(56041 + i, 40, y + 20, kTradeStates);
        p.button(56051 + i, 72, y + 20, kPeaceStates);
        p.button(56061 + i, 104, y + 20, kMoods);
    }
    return finish("VERTRAG.GAD", "GADDATA/Vertrag.gad", "the treaties with up to three partners",
                  std::move(p), {});
}

SampleLayout sample_tribute_layout() {
    PanelBuilder p;
    // The partner's part lies below the strip of partner slots, which the
    // strip page puts above it.
    p.add(64001, 1, 4, 56, 248, 50);
    // The name spans the page: the alliance button below takes its width.
    p.text(64002, 8, 60, 240);
    p.add(64003, 2, 8, 76, 24, 24, kBanner);
    p.add(64004, 2, 220, 76, 24, 24, kBanner);
    // The treaty buttons reach down past their pictures, leaving the
    // alliance button room.
    p.button(64005, 40, 76, kTradeStates).size[1] = 40;
    p.button(64006, 72, 76, kPeaceStates).size[1] = 40;
    p.button(64007, 104, 76, kMoods);
    // The tribute's controls lie far enough below for the strip page's
    // partner part to drop onto the gap.
    p.text(64009, 8, 220, 240);
    p.button(64022, 8, 236, kTradeStates + 2);
    Gadget& slider = p.add(64024, 8, 36, 242, 160, 12);
    slider.colour = {128, 255};
    slider.slider = true;
    slider.slider_horizontal = true;
    slider.slider_size = {0, 12};
    p.button(64023, 200, 236, kTradeStates + 4);
    p.text(64010, 100, 262, 60);
    p.button(64008, 8, 276, kTradeStates + 6);
    return finish("TRIBUT.GAD", "GADDATA/Tribut.gad", "one partner's treaties and tribute", std::move(p),
                  {{"GFXPIRAT", kPirateBase}});
}

void add_treaty_texts(TextSection& game, TextSection& bar) {
    game.lines[78] = "Pay a tribute:";
    bar.lines[199] = "No trade treaty: click to offer one";
    bar.lines[200] = "Trade treaty offered to you: click to accept";
    bar.lines[201] = "Trade treaty offered: click to withdraw";
    bar.lines[202] = "Trade treaty in force: click to end it";
    bar.lines[203] = "At war: click to offer peace";
    bar.lines[204] = "Peace offered to you: click to accept";
    bar.lines[205] = "Peace offered: click to withdraw";
    bar.lines[206] = "At peace: click to declare war";
    bar.lines[207] = "Mood: click to pay a tribute";
    bar.lines[209] = "100 less";
    bar.lines[210] = "100 more";
    bar.lines[211] = "The tribute";
    bar.lines[212] = "Pay the tribute";
    bar.lines[213] = "The mood after the tribute";
}

void add_treaty_partners(SampleGame& g) {
    const auto partner = [](const char* name, std::uint8_t banner) {
        tavro::assets::PlayerRecord p;
        p.kind = 12;  // a computer player
        p.name = name;
        p.byte_7 = banner;
        p.mission = 255;
        p.value_0 = 1000;
        return p;
    };
    // Halvoria has four player colours: they share the yellow and the white
    // with the pirates and the natives, whose banners are their own.
    g.players.push_back(partner("Cornelius", 2));
    g.players.push_back(partner("Dietlinde", 3));
    // A player without a town or a ship has left the game: each has a ship
    // far out in the open sea.
    for (const std::uint8_t owner : {kSampleTradeOffer, kSampleAtWar}) {
        tavro::assets::ShipRecord ship;
        ship.name = owner == kSampleTradeOffer ? "Kranich" : "Hai";
        ship.x = static_cast<std::uint16_t>(300 + 20 * (owner - kSampleTradeOffer));
        ship.y = 250;
        ship.figure = kSampleSmallShip;
        ship.owner = owner;
        ship.id = 6u + owner;
        g.ships.push_back(ship);
    }
    const std::size_t count = g.players.size();
    // Both keep peace with everyone but the pirates, and trade with nobody.
    for (std::size_t a = kSampleTradeOffer; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            const std::uint8_t peace = a == kSamplePirates || b == kSamplePirates ? 0 : 3;
            g.players[a].per_player_a[b] = peace;
            g.players[b].per_player_a[a] = peace;
            g.players[a].per_player_c[b] = 0;
            g.players[b].per_player_c[a] = 0;
        }
    }
    // Cornelius offers the person a trade treaty; Dietlinde is at war with her.
    g.players[0].per_player_c[kSampleTradeOffer] = 2;
    g.players[kSampleTradeOffer].per_player_c[0] = 1;
    g.players[0].per_player_a[kSampleAtWar] = 0;
    g.players[kSampleAtWar].per_player_a[0] = 0;
}

}  // namespace halvwrite
