// The figures of the sample's ambient life: the townsfolk, the creatures at
// sea, the juggler, and the smoke of a ship's broadside.
#include <cstdint>

#include "tools/halvwrite/cod_writer.h"
#include "tools/halvwrite/sample_graphics.h"
#include "tools/halvwrite/sample_install.h"

namespace halvwrite {

// Appends the figure definitions of the ambient life to the caller's builder, each a FIGUR object
// with its ANIM objects opened and closed inside it. The numbers must agree with the order in
// which the sprite sheets are painted: direction by direction, then animation by animation, then
// frame by frame. Rotate is therefore the number of sprites one direction takes, AnimOffs the
// start of an animation within that direction, and AnimAnz its frames. Changing a frame count or
// the order on either side makes figures show the wrong pictures.
void add_sample_life(CodBuilder& b) {
    namespace fs = sample_figure_sprites;
    namespace ls = sample_life_sprites;
    constexpr std::int64_t kCarriers = 3;  // "traeger.bsh"
    constexpr std::int64_t kShips = 2;     // "ship.bsh"

    b.comment("the townsfolk: a road tile in half a second, a little slower when old or young");
    struct Townsman {
        const char* name;
        std::int64_t speed;
    };
    // The order must match kTownsfolkLooks, because a figure finds its sprites only by its
    // position here.
    static constexpr Townsman kTownsfolk[8] = {{"ADELWEIBL", 1000}, {"ADEL", 1000},    {"ALTER", 700},
                                               {"FRAU", 1000},      {"PASSANT", 1000}, {"VETERAN", 800},
                                               {"KINDREIF", 800},   {"PILGER", 900}};
    std::int64_t gfx = fs::kTownsfolk.first;
    for (const Townsman& t : kTownsfolk) {
        b.object("FIGUR", t.name).set("Blocknr", kCarriers).set("Gfx", gfx).set("Rotate", 4);
        b.set("Speed", t.speed).set("Schatten", {"SCHATTEN"});
        b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimOffs", 0).set("AnimAdd", 1).set("AnimAnz", 4);
        b.set("AnimSpeed", 120).end_object();
        b.end_object();
        // Eight directions of four frames each, so the third figure, ALTER, starts 64 sprites
        // after the first.
        gfx += 32;
    }

    // A creature lives Worktime × 500 / Speed milliseconds; a whale swims
    // Worktime / 1000 tiles in that time.
    b.comment("at sea: a whale that swims 20 tiles in 40 s, dolphins and a kraken that stay");
    b.object("FIGUR", "WAL").set("Gfx", ls::kWhale.first).set("Rotate", 4).set("Speed", 250);
    // Worktime counts in thousandths here: 20.0 is 20000, and 20000 × 500 / 250 gives the 40000
    // ms.
    b.set("Worktime", {"20.0"}).set("Fahnoffs", {"0", "0", "0"});
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAdd", 1).set("AnimAnz", 4).set("AnimSpeed", 400);
    b.end_object();
    b.end_object();
    b.object("FIGUR", "DELPHIN").set("Gfx", ls::kDolphin.first).set("Rotate", 12).set("Speed", 100);
    b.set("Worktime", {"8.0"}).set("Fahnoffs", {"0", "0", "0"});
    for (const std::int64_t anim : {0, 2, 3}) {
        // The sheet has no gap for the missing animation 1, so animations 0, 2 and 3 start at 0, 4
        // and 8 within a direction's twelve sprites.
        b.object("ANIM", anim).set("Kind", {"ENDLESS"}).set("AnimOffs", anim == 0 ? 0 : 4 * (anim - 1));
        b.set("AnimAdd", 1).set("AnimAnz", 4).set("AnimSpeed", 200).end_object();
    }
    b.end_object();
    b.object("FIGUR", "KRAKE").set("Gfx", ls::kKraken.first).set("Rotate", 4).set("Speed", 100);
    b.set("Worktime", {"6.0"}).set("Fahnoffs", {"0", "0", "0"});
    b.object("ANIM", 0).set("Kind", {"ENDLESS"}).set("AnimAdd", 1).set("AnimAnz", 4).set("AnimSpeed", 300);
    b.end_object();
    b.end_object();

    b.comment("the juggler on a busy market, five tricks, before the market's front corner");
    b.object("FIGUR", "GAUKLER1")
        .set("Gfx", ls::kJuggler.first)
        .set("Rotate", std::int64_t{ls::kJugglerTricks} * 4);
    b.set("Fahnoffs", {"0.9", "0.9", "0.1"});
    for (std::int64_t trick = 0; trick < std::int64_t{ls::kJugglerTricks}; ++trick) {
        b.object("ANIM", trick).set("Kind", {"ENDLESS"}).set("AnimOffs", trick * 4).set("AnimAdd", 1);
        b.set("AnimAnz", 4).set("AnimSpeed", 150).end_object();
    }
    b.end_object();

    b.comment("a broadside's smoke at a ship's side, a second long");
    b.object("FIGUR", "KANONSHOT1")
        .set("Blocknr", kShips)
        .set("Gfx", fs::kCannonSmoke.first)
        .set("Rotate", 4);
    b.set("Fahnoffs", {"0", "0.5", "0.4"}).set("Worktime", {"1.0"});
    // Four frames of 250 ms fill the second.
    b.object("ANIM", 0).set("Kind", {"TIMENEVER"}).set("AnimAdd", 1).set("AnimAnz", 4).set("AnimSpeed", 250);
    b.end_object();
    b.end_object();
}

}  // namespace halvwrite
