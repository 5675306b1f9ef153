// The sample's build page: BAU.GAD, the three buildings it shows a chain
// for, and their names and help lines in Text.cod.

#include <string>

#include "tools/halvwrite/panel_builder.h"
#include "tools/halvwrite/sample_install.h"
#include "tools/halvwrite/text_cod_writer.h"

namespace halvwrite {

namespace {

namespace si = sample_interface;

// The ids tie each building to its menu button, so they must agree with the order of the texts set
// further down.
constexpr std::int64_t kMenuWorkshop2 = 20507;   // first button of HANDWERK
constexpr std::int64_t kMenuWorkshop1 = 20511;   // second button of HANDWERK
constexpr std::int64_t kMenuPlantation = 22003;  // first button of FARM, the category shown at start
// The build icons' places of those buttons in BAUHAUS.
constexpr std::int64_t kWorkshopPicture = si::kBuildIconBase + 27;
constexpr std::int64_t kPlantationPicture = si::kBuildIconBase + 44;

}  // namespace

// Appends three buildings to the open COD text. `record` comes in as the last number used and is
// raised before each building; `spare` comes in as the next free graphic. On return they have
// moved on by 3 and 12, ready for the caller's next entries.
void add_sample_build_page_buildings(CodBuilder& b, std::int64_t& record, std::uint32_t& spare) {
    // Hands out the current graphic number and reserves four per building, so the buildings'
    // ranges don't overlap.
    const auto next_gfx = [&spare] {
        const std::uint32_t first = spare;
        spare += 4;
        return static_cast<std::int64_t>(first);
    };
    b.comment("the build page's chains: a workshop of two inputs, one of one input and a plantation");
    // HAUS stays open while its production and cost objects are written inside it. Each end_object
    // closes the innermost open object, so the calls must balance or later buildings would end up
    // nested in this one.
    b.object("HAUS", ++record).set("Id", kMenuWorkshop2).set("Kind", {"GEBAEUDE"}).set("Gfx", next_gfx());
    b.set("Size", {2, 2}).set("Baugfx", kWorkshopPicture);
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"HANDWERK"})
        .set("Ware", {"KLEIDUNG"})
        .set("Rohstoff", {"STOFFE"});
    // Workstoff is the second input, here wool beside the cloth. The other two buildings leave it
    // and Workmenge out, which gives them a chain of one input.
    b.set("Workstoff", {"WOLLE"}).set("Prodmenge", 1).set("Rohmenge", 1).set("Workmenge", 1);
    b.set("Interval", 30).set("Maxlager", 6).set("Arbeiter", 3).set("Kosten", {25, 10}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 350).set("Werkzeug", 2).set("Holz", 3).set("Ziegel", 1);
    b.end_object();
    b.end_object();
    b.object("HAUS", ++record).set("Id", kMenuWorkshop1).set("Kind", {"GEBAEUDE"}).set("Gfx", next_gfx());
    // The mill's picture directly follows the tailor's, at place 28 of the build icons.
    b.set("Size", {2, 2}).set("Baugfx", kWorkshopPicture + 1);
    b.object("HAUS_PRODTYP", 0).set("Kind", {"HANDWERK"}).set("Ware", {"MEHL"}).set("Rohstoff", {"KORN"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 30).set("Maxlager", 6).set("Arbeiter", 2);
    b.set("Kosten", {12, 4}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 200).set("Werkzeug", 1).set("Holz", 2).end_object();
    b.end_object();
    b.object("HAUS", ++record).set("Id", kMenuPlantation).set("Kind", {"GEBAEUDE"}).set("Gfx", next_gfx());
    b.set("Size", {2, 2}).set("Baugfx", kPlantationPicture);
    b.object("HAUS_PRODTYP", 0)
        .set("Kind", {"PLANTAGE"})
        .set("Ware", {"TABAK"})
        .set("Rohstoff", {"TABAKBAUM"});
    b.set("Prodmenge", 1).set("Rohmenge", 1).set("Interval", 40).set("Maxlager", 6).set("Radius", 3);
    b.set("Arbeiter", 2).set("Kosten", {8, 3}).end_object();
    b.object("HAUS_BAUKOST", 0).set("Money", 100).set("Holz", 2).end_object();
    b.end_object();
}

// Fills in lines of sections that must already be in the list, since each lookup result is used
// directly.
void add_sample_build_page_texts(std::vector<TextSection>& sections) {
    find_section(sections, "HANDWERK")->lines[0] = "Tailor";
    find_section(sections, "HANDWERK")->lines[1] = "Mill";
    find_section(sections, "FARM")->lines[0] = "Tobacco farm";
    find_section(sections, "ABRISS")->lines[0] = "Demolish";
    // The build page's help lines.
    TextSection& bar = *find_section(sections, "LEISTE");
    const char* const help[] = {"The building's picture",
                                "Turn left",
                                "Turn right",
                                "Fields are planted later",
                                "Fields are planted at once",
                                "Tools",
                                "Wood",
                                "Bricks",
                                "Gold",
                                "Cannons",
                                "Upkeep",
                                "Military",
                                "Roads",
                                "Mines",
                                "Demolish and tools",
                                "Workshops",
                                "Farms",
                                "Harbour",
                                "Public buildings"};
    for (std::size_t i = 0; i < std::size(help); ++i) bar.lines[12 + i] = help[i];
}

SampleLayout sample_build_layout() {
    PanelBuilder p;
    // The categories in two rows of four, drawn from BAUHAUS after the build icons.
    for (std::int32_t n = 0; n < 8; ++n) {
        // The remainder picks the column and the quotient the row: n = 5 gives id 31006 at x = 16
        // + 58 = 74, y = 4 + 38 = 42, with the sixth category picture.
        tavro::assets::Gadget& g = p.add(31001 + n, 2, 16 + 58 * (n % 4), 4 + 38 * (n / 4), 34, 34,
                                         static_cast<std::int32_t>(si::kCategoryPictures.first) + n);
        g.block = 3;
        g.menu_flag = true;
    }
    // The three buttons take their pictures two apart, from offsets 0, 2 and 4.
    const auto control = static_cast<std::int32_t>(si::kControlPictures.first);
    p.button(31021, 8, 84, control);
    p.button(31022, 36, 84, control + 2);
    p.button(31023, 224, 84, control + 4).flip_flag = true;
    // The picture's shadow, then the picture, in a box of 160 × 110.
    p.add(31031, 3, 52, 112, 160, 110).block = 3;
    // Same size as the shadow, but 4 pixels further left and up, so the shadow shows at the right
    // and bottom edges.
    p.add(31032, 2, 48, 108, 160, 110).block = 3;
    p.text(31033, 8, 224, 240);
    // The costs: an icon before each number.
    const std::int32_t icons[] = {12, 13, 14, 17, 11, 15};
    // Three costs to a row: k = 4 puts icon 31055 at 90, 270 and its number 31045 at 118, 276. The
    // icon comes from the table above, whose order is not ascending.
    for (std::int32_t k = 0; k < 6; ++k) {
        const std::int32_t x = 8 + 82 * (k % 3);
        const std::int32_t y = 244 + 26 * (k / 3);
        p.add(31051 + k, 2, x, y, 24, 24, si::kGfxBaumat + icons[k]);
        p.text(31041 + k, x + 28, y + 6, 50);
    }
    // The chain: second input, first input, product, each a ware icon with
    // the sign after it, placed by their drawing offsets.
    const auto group = [&p](std::int32_t first, std::int32_t count, std::int16_t x) {
        for (std::int32_t k = 0; k < count; ++k) {
            tavro::assets::Gadget& g =
                k == 0 ? p.add(first, 2, 0, 304, 32, 32, static_cast<std::int32_t>(si::kWareIcons.first))
                       : p.add(first + k, 5, 0, 314, 12, 12);
            // The position's x stays 0 and the offset carries the whole column. For x = 16 the
            // icon lies at 16 and the signs at 50 and 60.
            g.position_offset = {static_cast<std::int16_t>(x + (k == 0 ? 0 : 24 + 10 * k)), 0};
        }
    };
    // The ids run on without gaps: 31061 to 31063, 31064 to 31066, then 31067 and 31068. The
    // product has one sign fewer than the inputs.
    group(31061, 3, 16);
    group(31064, 3, 88);
    group(31067, 2, 160);
    // The builder is moved away here, so every gadget has to be added before this call.
    return finish(
        "BAU.GAD", "GADDATA/bau.gad", "the build page", std::move(p),
        {{"GFXBAUHAUS", si::kBuildIconBase}, {"GFXWARE", static_cast<std::int32_t>(si::kWareIcons.first)}});
}

}  // namespace halvwrite
