/*
 * Shows the local player's treaties with the partners and turns clicks into diplomacy orders. Each
 * refresh picks the form: if the treaty layout has a row for every partner, the treaty page is
 * used and a row's mood picture opens the tribute page; otherwise the strip page shows partner
 * slots above the same tribute gadgets. The tribute and strip pages share the chosen partner and
 * the tribute amount. Clicks and help rely on the mode the last refresh left behind, so refresh
 * has to run first.
 */
#include "app/panels/diplomacy_panel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panels/banners.h"
#include "app/panels/diplomacy.h"
#include "app/windows/display_names.h"
#include "assets/gadget_layout.h"
#include "halvkit/core/saturate.h"
#include "sim/forces/diplomacy.h"
#include "sim/simulation.h"
#include "sim/world/world.h"
#include "ui/catalogue.h"
#include "ui/panel.h"

namespace tavro::app {
namespace {

namespace treaty_ids {
// Each id is the first of a column, and row i adds i to it. The columns are ten apart, so three
// rows never run into the next column.
constexpr std::int32_t kFrame = 56001, kName = 56011, kBannerA = 56021, kBannerB = 56031, kTrade = 56041,
                       kPeace = 56051, kMood = 56061;
constexpr std::int32_t kMostRows = 3;
}  // namespace treaty_ids

namespace tribute_ids {
// kFirst to kMood is the partner's part, which strip_layout moves down; kFirstMoved to kLastMoved
// is what with_alliance may push down. kAlliance lies just past that second range, so the button
// is never pushed by its own insertion. The slot ids run upward from kFirstSlotBanner and
// kFirstSlot, one per slot.
constexpr std::int32_t kFirst = 64001, kName = 64002, kBannerA = 64003, kBannerB = 64004, kTrade = 64005,
                       kPeace = 64006, kMood = 64007, kPay = 64008, kNote = 64009, kAmount = 64010,
                       kLess = 64022, kMore = 64023, kSlider = 64024, kAlliance = 64099, kFirstMoved = 64008,
                       kLastMoved = 64098, kFirstSlotBanner = 64101, kFirstSlot = 64357;
// A partner past the twelfth gets no slot, but can still be shown when the selection names that
// player.
constexpr std::int32_t kSlots = 12;
}  // namespace tribute_ids

// Treaty orders and the states of a treaty as the local player sees it.
constexpr std::uint8_t kPeaceTreaty = 0, kTradeTreaty = 1, kTribute = 3;
constexpr std::int32_t kMostTribute = 10000;
constexpr std::int32_t kTributeStep = 100;
constexpr std::int32_t kStripDrop = 96;
constexpr std::int32_t kButtonGap = 4;
constexpr std::int32_t kLeastButtonHeight = 16;
constexpr std::uint8_t kTextButton = 6;
constexpr std::uint8_t kPicture = 2;
// Half a blink cycle: the mark is on for 500 ms, then off for 500 ms.
constexpr std::uint64_t kBlinkMs = 500;
constexpr std::size_t kTributeNote = 78;
// The trade and peace lines are blocks of four, one line per treaty state, picked by treaty_line.
constexpr std::size_t kFirstTradeLine = 199, kFirstPeaceLine = 203, kMoodHelp = 207, kLessHelp = 209,
                      kMoreHelp = 210, kSliderHelp = 211, kPayHelp = 212, kMoodAfterHelp = 213;
// A treaty's help line by state: none, offered by us, offered to us, in force.
constexpr std::array<std::size_t, 4> kLineByState = {0, 2, 1, 3};
// A partner who is no computer player shows the mood picture after the seven classes.
constexpr std::int32_t kNoMoodPicture = 16;

// The fallback stands in when the layout lacks the gadget, so a sparse layout still yields a
// picture number.
std::int32_t layout_graphic(const assets::GadgetLayout& layout, std::int32_t id, std::int32_t fallback) {
    const assets::Gadget* g = layout.find(id);
    return g != nullptr ? g->graphic : fallback;
}

// Adds in 64 bits and stops at the 32-bit limits instead of overflowing. with_alliance uses it for
// positions too.
std::int32_t picture(std::int32_t base, std::int64_t offset) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{base} + offset,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// How well a computer player thinks of another, in seven classes from
// friendly (0) to hostile (6).
std::int32_t mood_class(std::int32_t mood) {
    // The bounds are whole numbers without gaps: 90 falls in class 1, 20 in class 3, -20 in class
    // 4 and -90 in class 6.
    if (mood > 90) return 0;
    if (mood >= 56) return 1;
    if (mood >= 21) return 2;
    if (mood >= -19) return 3;
    if (mood >= -54) return 4;
    if (mood >= -89) return 5;
    return 6;
}

// Both numbers must pass before relation() or mood() is asked about the pair.
bool both_in_table(const sim::World& world, std::uint8_t a, std::uint8_t b) {
    return a < world.diplomacy.player_count && b < world.diplomacy.player_count;
}

// The local player's relation toward the partner; all states 0 for a pair
// outside the table.
sim::Relation relation_of(const sim::World& world, std::uint8_t player, std::uint8_t partner) {
    if (!both_in_table(world, player, partner)) return sim::Relation{0, 0, 0, 0, 0, 0, 0};
    return world.diplomacy.relation(player, partner);
}

// What a press asks of a treaty in that state: offer it, accept the
// partner's offer, or withdraw ours and end one in force.
std::uint8_t next_state(std::uint8_t state) {
    switch (state) {
        case sim::treaty_received:
            return sim::treaty_in_force;
        case sim::treaty_offered:
        case sim::treaty_in_force:
            return sim::treaty_none;
        // An unknown state is handled like no treaty and leads to an offer.
        default:
            return sim::treaty_offered;
    }
}

// The state picks a line through kLineByState, as the texts are not in state order: trade state 2
// gives 199 + 1 = 200, state 1 gives 201. States above 3 use the last entry.
std::size_t treaty_line(std::size_t first, std::uint8_t state) {
    return first + kLineByState[std::min<std::size_t>(state, 3)];
}

// A number outside the player list counts as no computer player.
bool computer(const sim::World& world, std::uint8_t player) {
    return player < world.players.size() && world.players[player].kind == sim::PlayerKind::computer;
}

// Reads through context.simulation without a test; refresh and clicked return early on null before
// anything gets here.
bool alliances_off(const PanelContext& context) {
    return context.simulation->rules.bugs.classic_ai;
}

// The gadgets of one partner's name, banners and treaties on a page.
struct RowIds {
    std::int32_t name = 0;
    std::int32_t banner_a = 0;
    std::int32_t banner_b = 0;
    std::int32_t trade = 0;
    std::int32_t peace = 0;
};

// The A and B ids are swapped against the field names. fill draws the same banner into both, so
// the order has no effect.
constexpr RowIds kTributeRow{tribute_ids::kName, tribute_ids::kBannerB, tribute_ids::kBannerA,
                             tribute_ids::kTrade, tribute_ids::kPeace};

RowIds treaty_row(std::int32_t i) {
    using namespace treaty_ids;
    return RowIds{kName + i, kBannerB + i, kBannerA + i, kTrade + i, kPeace + i};
}

assets::Gadget picture_gadget(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                              std::int32_t graphic) {
    assets::Gadget g;
    g.id = id;
    g.kind = kPicture;
    g.position = {x, y};
    g.size = {w, h};
    g.graphic = graphic;
    return g;
}

// The tribute layout of the strip page: the partner's part moved down to
// make room for the twelve partner slots above it.
assets::GadgetLayout strip_layout(assets::GadgetLayout layout) {
    using namespace tribute_ids;
    // Entries of kind 0 and ids outside the partner's part keep their place, so the tribute
    // controls below are not moved here.
    for (assets::Gadget& g : layout.gadgets) {
        // A layout's place may be anything; one near the limit stays at it.
        if (g.kind != 0 && g.id >= kFirst && g.id <= kMood)
            g.position[1] = halvkit::core::clamp_i32(std::int64_t{g.position[1]} + kStripDrop);
    }
    const std::int32_t banner = layout_graphic(layout, kBannerB, 548);
    // Without the constant in the layout, this comes to 543 + 11 = 554.
    const std::int32_t frame = picture(layout.constant("GFXPIRAT").value_or(543), 11);
    for (std::int32_t n = 0; n < kSlots; ++n) {
        // Places the slots as for a full strip of twelve. refresh_strip moves them again to suit
        // the real number of partners.
        const std::uint64_t at = diplomacy::strip_slot(static_cast<std::uint64_t>(n), kSlots);
        const auto x = static_cast<std::int32_t>(at & 0xFFFFFFFFu);
        const auto y = static_cast<std::int32_t>(at >> 32);
        // The banner sits 2 in from the frame's corner; refresh_strip repeats this offset and must
        // stay in step with it.
        layout.gadgets.push_back(picture_gadget(kFirstSlotBanner + n, x + 2, y + 2, 32, 40, banner));
        layout.gadgets.push_back(picture_gadget(kFirstSlot + n, x, y, 41, 49, frame));
    }
    // Comes after the move above, because the button's place is worked out from where the name and
    // treaty gadgets end up.
    return with_alliance(std::move(layout));
}

// Holds the three pages and the state they share. The tribute belongs to the current partner, so
// code that switches to another partner has to set it back to 0.
class DiplomacyPanel : public SelectionPanel {
public:
    DiplomacyPanel(assets::GadgetLayout treaty, assets::GadgetLayout tribute)
        // The layouts are moved into the pages, not copied: the tribute
        // layout, which two pages take, is copied once.
        : treaty_page(std::move(treaty), 1.0),
          tribute_page(with_alliance(tribute), 1.0),
          strip_page(strip_layout(std::move(tribute)), 1.0) {
        // Read from the page, since the parameter `treaty` has been moved from by now.
        const assets::GadgetLayout& read = treaty_page.layout();
        count_rows(read);
        banner_art = layout_graphic(read, treaty_ids::kBannerB, 548);
        trade_pictures = layout_graphic(read, treaty_ids::kTrade, 563);
        peace_pictures = layout_graphic(read, treaty_ids::kPeace, 571);
        mood_pictures = layout_graphic(read, treaty_ids::kMood, 579);
    }

    // Pages not on view are scaled too, so a later change of page needs no further call.
    void set_scale(double scale) override {
        treaty_page.scale = scale;
        tribute_page.scale = scale;
        strip_page.scale = scale;
    }

    // Strip mode comes first: there the tribute gadgets are part of the strip page, and
    // tribute_open plays no part.
    ui::Panel& panel() override {
        if (strip_mode) return strip_page;
        return tribute_open ? tribute_page : treaty_page;
    }

    void refresh(const Selection& selection, const PanelContext& context) override {
        if (context.simulation == nullptr) return;
        const std::vector<std::uint8_t> list = diplomacy::partners(context.world(), context.player);
        // With three rows, a fourth partner switches to the strip. An empty list never does, since
        // no row count is below 0, and refresh_strip relies on that when it takes the first
        // partner.
        strip_mode = rows < list.size();
        if (strip_mode) {
            refresh_strip(selection, context, list);
        } else {
            refresh_rows(context, list);
        }
    }

    void clicked(const ui::PanelEvent& event, const Selection&, const PanelContext& context,
                 std::vector<sim::Command>& orders) override {
        if (context.simulation == nullptr) return;
        // Built afresh from the world, so that slot and row numbers are checked against the
        // partners of this moment.
        const std::vector<std::uint8_t> list = diplomacy::partners(context.world(), context.player);
        const bool click = event.kind == ui::PanelEvent::Kind::click;
        if (strip_mode) {
            // Subtracts in 64 bits, so no gadget id can overflow. Only the frame ids choose a
            // partner; any other event on this page goes on to tribute_event.
            const std::int64_t k = std::int64_t{event.id} - tribute_ids::kFirstSlot;
            if (click && k >= 0 && k < tribute_ids::kSlots && static_cast<std::uint64_t>(k) < list.size()) {
                choose(list[static_cast<std::size_t>(k)]);
                return;
            }
            tribute_event(strip_page, event, context, list, orders);
        } else if (tribute_open) {
            tribute_event(tribute_page, event, context, list, orders);
        } else if (click) {
            // The treaty page has nothing to slide, so other kinds of event are dropped.
            treaty_click(event.id, context, list, orders);
        }
    }

    std::optional<std::string> help(std::int32_t gadget, const Selection&,
                                    const PanelContext& context) const override {
        if (context.simulation == nullptr) return std::nullopt;
        const sim::World& world = context.world();
        const std::vector<std::uint8_t> list = diplomacy::partners(world, context.player);
        if (strip_mode) {
            // A slot shows the wars of the partner in it, not those of the local player.
            const std::int64_t k = std::int64_t{gadget} - tribute_ids::kFirstSlot;
            if (k >= 0 && k < tribute_ids::kSlots && static_cast<std::uint64_t>(k) < list.size()) {
                const std::uint8_t p = list[static_cast<std::size_t>(k)];
                return ui::tr("diplomacy.partner", {player_name(world.players[p])}) + " - " +
                       diplomacy::wars_text(world, p);
            }
        }
        // The strip page carries the tribute gadgets under the same ids, so one help method serves
        // both pages.
        if (strip_mode || tribute_open) return tribute_help(gadget, context);
        return treaty_help(gadget, context, list);
    }

    // Returns true only when it has closed the tribute page. The strip has no page beneath it to
    // return to.
    bool back() override {
        if (strip_mode || !tribute_open) return false;
        tribute_open = false;
        return true;
    }

    // Starts on the treaty page with no amount set. The partner and the seen serial stay, so the
    // strip opens on the same partner until the selection changes.
    void opened() override {
        tribute_open = false;
        tribute = 0;
    }

private:
    // Members are built in this order, whatever the constructor's list says. tribute_page must
    // come before strip_page, because the first copies the tribute layout and the second moves it
    // away.
    ui::Panel treaty_page;
    ui::Panel tribute_page;
    ui::Panel strip_page;
    bool strip_mode = false;
    // Serial of the last selection taken over by the strip. Without it, each refresh would go back
    // to the selected player and undo a click on another slot.
    std::int32_t seen_serial = 0;
    // Rows the treaty layout offers, counted once on construction. At 0, a single partner is
    // enough to bring up the strip.
    std::uint64_t rows = 0;
    std::int32_t banner_art = 548;
    std::int32_t trade_pictures = 563;
    std::int32_t peace_pictures = 571;
    std::int32_t mood_pictures = 579;
    bool tribute_open = false;
    // Player number of the partner shown. It may have gone stale when a player leaves the game, so
    // it is checked with listed() before an order is sent.
    std::uint8_t partner = 255;
    // Stays a multiple of 100 from 0 to 10000: the slider rounds to hundreds, the buttons step by
    // 100, and both stop at the ends.
    std::int32_t tribute = 0;

    void count_rows(const assets::GadgetLayout& treaty) {
        // Counts name gadgets without a gap: if the first and third exist but not the second,
        // there is one row.
        while (rows < treaty_ids::kMostRows &&
               treaty.find(treaty_ids::kName + static_cast<std::int32_t>(rows)) != nullptr)
            ++rows;
        // These gadgets only answer hovering, through treaty_help. Trade, peace and mood are left
        // out because treaty_click acts on them.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows); ++i) {
            for (const std::int32_t first :
                 {treaty_ids::kFrame, treaty_ids::kName, treaty_ids::kBannerA, treaty_ids::kBannerB})
                treaty_page.set_hover_only(first + i, true);
        }
    }

    // Choosing the same partner again keeps the amount; another partner clears it, so a sum set
    // for one is not paid to the next.
    void choose(std::uint8_t p) {
        if (p != partner) tribute = 0;
        partner = p;
    }

    // Also serves as a range check: a number found in the list is a valid index into the world's
    // players.
    static bool listed(const std::vector<std::uint8_t>& list, std::uint8_t p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    }

    // The partner's picture in a slot, with the art based on the treaty
    // layout's banner picture.
    void show_banner(ui::Panel& page, std::int32_t gadget, const PanelContext& context,
                     std::uint8_t p) const {
        panel_detail::set_player_banner(page, gadget, banner_art, context, p);
    }

    // The mood picture of a computer partner toward the local player, with a
    // tribute counted as paid.
    std::int32_t mood_picture(const PanelContext& context, std::uint8_t p, std::uint32_t offered) const {
        const sim::World& world = context.world();
        // The partner comes first here, unlike in the relation calls, as the partner's opinion is
        // wanted. A pair outside the table gets the middle class, 3.
        const std::int32_t cls =
            both_in_table(world, p, context.player)
                ? mood_class(world.diplomacy.mood(world, p, context.player, offered, world.time_ms))
                : 3;
        // The pictures of neighbouring classes are two apart: with the default base, class 3 shows
        // 579 + 6 = 585.
        return picture(mood_pictures, 2 * std::int64_t{cls});
    }

    void fill(ui::Panel& page, const RowIds& ids, const PanelContext& context, std::uint8_t p) const {
        const sim::World& world = context.world();
        if (p < world.players.size()) page.set_text(ids.name, player_name(world.players[p]));
        show_banner(page, ids.banner_a, context, p);
        show_banner(page, ids.banner_b, context, p);
        // Outside the table, the treaty pictures stay as they were last set.
        if (!both_in_table(world, context.player, p)) return;
        const sim::Relation& r = world.diplomacy.relation(context.player, p);
        // There is one picture per state, counted from the base: with the defaults, trade state 2
        // shows 563 + 2 = 565.
        page.set_graphic(ids.trade, picture(trade_pictures, r.trade), 4, std::nullopt);
        page.set_graphic(ids.peace, picture(peace_pictures, r.peace), 4, std::nullopt);
    }

    void refresh_strip(const Selection& selection, const PanelContext& context,
                       const std::vector<std::uint8_t>& list) {
        using namespace tribute_ids;
        // Cleared so that the panel comes back to the treaty page, not a tribute page, once the
        // partners fit the rows again.
        tribute_open = false;
        // A new selection takes over the partner once. If that player is not listed, the earlier
        // choice stands.
        if (selection.serial != seen_serial) {
            seen_serial = selection.serial;
            if (listed(list, selection.player)) {
                partner = selection.player;
                tribute = 0;
            }
        }
        // Covers both the first refresh and a partner who has left the game. The list cannot be
        // empty here, as strip mode needs more partners than rows.
        if (!listed(list, partner)) {
            partner = list.front();
            tribute = 0;
        }
        const std::vector<diplomacy::Offer> offers = diplomacy::open_offers(context.world(), context.player);
        // True from 0 to 499 ms, false from 500 to 999 ms, and so on. It depends on the clock
        // alone, so all slots blink together.
        const bool blink = (context.now_ms / kBlinkMs) % 2 == 0;
        // Goes through all twelve slots, not just the partners, so that slots left over from a
        // longer list are hidden.
        for (std::int32_t k = 0; k < kSlots; ++k) {
            const bool shown = static_cast<std::uint64_t>(k) < list.size();
            strip_page.set_visible(kFirstSlotBanner + k, shown);
            strip_page.set_visible(kFirstSlot + k, shown);
            if (!shown) continue;
            const std::uint8_t p = list[static_cast<std::size_t>(k)];
            // Uses the real number of partners, so rows are centred anew when someone leaves:
            // eight partners stand in two rows of four, six in a single row.
            const std::uint64_t at = diplomacy::strip_slot(static_cast<std::uint64_t>(k), list.size());
            const auto x = static_cast<std::int32_t>(at & 0xFFFFFFFFu);
            const auto y = static_cast<std::int32_t>(at >> 32);
            strip_page.set_position(kFirstSlot + k, x, y);
            strip_page.set_position(kFirstSlotBanner + k, x + 2, y + 2);
            show_banner(strip_page, kFirstSlotBanner + k, context, p);
            const bool offering = std::any_of(offers.begin(), offers.end(),
                                              [p](const diplomacy::Offer& o) { return o.player == p; });
            // The chosen partner's slot stays marked; another slot with an open offer is marked
            // only in the first half of the blink.
            strip_page.set_selected(kFirstSlot + k, p == partner || (offering && blink));
        }
        // Must come last, as it draws the partner settled above.
        refresh_tribute(strip_page, context);
    }

    void refresh_rows(const PanelContext& context, const std::vector<std::uint8_t>& list) {
        // While the tribute page is open, the treaty page is not updated. If the partner has left
        // the game, the page closes and the rows are filled in this same refresh.
        if (tribute_open) {
            if (listed(list, partner)) {
                refresh_tribute(tribute_page, context);
                return;
            }
            tribute_open = false;
        }
        const sim::World& world = context.world();
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(rows); ++i) {
            using namespace treaty_ids;
            const bool shown = static_cast<std::size_t>(i) < list.size();
            // All seven gadgets of a row go together, so a row without a partner leaves nothing
            // behind.
            for (const std::int32_t first : {kFrame, kName, kBannerA, kBannerB, kTrade, kPeace, kMood})
                treaty_page.set_visible(first + i, shown);
            if (!shown) continue;
            const std::uint8_t p = list[static_cast<std::size_t>(i)];
            fill(treaty_page, treaty_row(i), context, p);
            // The rows show the present mood, with no tribute counted; the tribute page shows it
            // with the amount added.
            const std::int32_t mood =
                computer(world, p) ? mood_picture(context, p, 0) : picture(mood_pictures, kNoMoodPicture);
            treaty_page.set_graphic(kMood + i, mood, 1, std::nullopt);
        }
    }

    void refresh_tribute(ui::Panel& page, const PanelContext& context) {
        using namespace tribute_ids;
        const sim::World& world = context.world();
        fill(page, kTributeRow, context, partner);
        const bool computer_partner = computer(world, partner);
        page.set_visible(kMood, computer_partner);
        if (computer_partner) {
            // The mood is previewed with the amount scaled by 32/17, rounded down: 1000 counts as
            // 1882. The order itself carries the plain 1000.
            const auto offered = static_cast<std::uint32_t>(std::int64_t{tribute} * 32 / 17);
            page.set_graphic(kMood, mood_picture(context, partner, offered), 0, std::nullopt);
        }
        page.set_text(kNote, context.text("GAME", kTributeNote));
        show_alliance(page, context);
        page.set_text(kAmount, std::to_string(tribute));
        // While the player holds the slider it is left alone; otherwise each refresh would pull it
        // to the rounded amount.
        if (page.held() != kSlider) page.set_slider(kSlider, 0, tribute, kMostTribute);
        page.set_disabled(kPay, !can_pay(context));
    }

    void show_alliance(ui::Panel& page, const PanelContext& context) const {
        using namespace tribute_ids;
        if (alliances_off(context)) {
            page.set_visible(kAlliance, false);
            return;
        }
        const sim::Relation r = relation_of(context.world(), context.player, partner);
        // An alliance can first be offered only under a peace in force. Once there is an offer or
        // an alliance, the button stays even if the peace ends, so it can still be answered or
        // ended.
        page.set_visible(kAlliance, r.alliance != sim::treaty_none || r.peace == sim::treaty_in_force);
        // Ordered by state, and each text names what next_state would do: an alliance offered by
        // us can be withdrawn, one offered to us accepted.
        static constexpr std::array<const char*, 4> kKeys = {
            "diplomacy.alliance.offer", "diplomacy.alliance.withdraw", "diplomacy.alliance.accept",
            "diplomacy.alliance.end"};
        page.set_text(kAlliance, ui::tr(kKeys[std::min<std::size_t>(r.alliance, 3)]));
        page.set_selected(kAlliance, r.alliance == sim::treaty_in_force);
    }

    // An amount of 0 is never payable, and a player without a record has nothing to pay with. Gold
    // equal to the amount is enough.
    bool can_pay(const PanelContext& context) const {
        const sim::World& world = context.world();
        return tribute > 0 && context.player < world.players.size() &&
               std::int64_t{world.players[context.player].gold} >= tribute;
    }

    // Sets the fields all orders here have in common. Only a payment changes one afterwards: the
    // amount.
    sim::DiplomacyOrder order(const PanelContext& context, std::uint8_t p, std::uint8_t kind,
                              std::uint8_t value) const {
        sim::DiplomacyOrder o;
        o.player = context.player;
        o.other = p;
        o.kind = kind;
        o.level = value;
        o.friendly = true;
        o.amount = 0;
        o.ship = 0;
        o.third = 255;
        return o;
    }

    // The order that moves a treaty one step on from its present state.
    sim::DiplomacyOrder treaty_order(const PanelContext& context, std::uint8_t p, std::uint8_t kind) const {
        const sim::World& world = context.world();
        // Used for a pair outside the table, the same step next_state gives for no treaty.
        std::uint8_t value = sim::treaty_offered;
        if (both_in_table(world, context.player, p)) {
            const sim::Relation& r = world.diplomacy.relation(context.player, p);
            // Any kind but trade and peace reads the alliance, so a tribute must not come through
            // here. The order names the state wanted, not a change: pressing again before the
            // world has changed gives the same order.
            value = next_state(kind == kTradeTreaty ? r.trade : kind == kPeaceTreaty ? r.peace : r.alliance);
        }
        return order(context, p, kind, value);
    }

    void treaty_click(std::int32_t id, const PanelContext& context, const std::vector<std::uint8_t>& list,
                      std::vector<sim::Command>& orders) {
        using namespace treaty_ids;
        // The smaller of the two counts keeps each index inside both the layout's rows and the
        // partner list.
        const std::uint64_t shown = std::min<std::uint64_t>(rows, list.size());
        // Turns the clicked id into the partner of that row, if the id lies in the given column.
        // Id 56052 is row 1 of the peace column; against the trade column it gives 11, which is
        // past the rows shown.
        const auto row = [&](std::int32_t first) -> std::optional<std::uint8_t> {
            const std::int64_t i = std::int64_t{id} - first;
            if (i < 0 || static_cast<std::uint64_t>(i) >= shown) return std::nullopt;
            return list[static_cast<std::size_t>(i)];
        };
        if (const auto p = row(kTrade)) {
            orders.emplace_back(treaty_order(context, *p, kTradeTreaty));
        } else if (const auto q = row(kPeace)) {
            orders.emplace_back(treaty_order(context, *q, kPeaceTreaty));
        } else if (const auto m = row(kMood)) {
            // The mood picture sends no order: it opens the tribute page for that partner,
            // starting from 0.
            tribute_open = true;
            partner = *m;
            tribute = 0;
        }
    }

    // The page is passed in because the strip and tribute pages each have a slider of their own;
    // the rest works on the shared members.
    void tribute_event(const ui::Panel& page, const ui::PanelEvent& event, const PanelContext& context,
                       const std::vector<std::uint8_t>& list, std::vector<sim::Command>& orders) {
        using namespace tribute_ids;
        if (event.kind == ui::PanelEvent::Kind::slide && event.id == kSlider) {
            const std::int64_t v = std::max<std::int64_t>(page.slider(kSlider, 0, kMostTribute), 0);
            // Rounds to the nearest hundred: 149 becomes 100 and 150 becomes 200.
            tribute = static_cast<std::int32_t>(std::min<std::int64_t>((v + 50) / 100 * 100, kMostTribute));
            return;
        }
        if (event.kind != ui::PanelEvent::Kind::click) return;
        // Orders only go to a player who is still in the game.
        const bool present = listed(list, partner);
        switch (event.id) {
            case kTrade:
                if (present) orders.emplace_back(treaty_order(context, partner, kTradeTreaty));
                break;
            case kPeace:
                if (present) orders.emplace_back(treaty_order(context, partner, kPeaceTreaty));
                break;
            case kPay:
                // Tested again at the click, as the gold may have dropped since the refresh that
                // enabled the button.
                if (present && can_pay(context)) {
                    sim::DiplomacyOrder pay = order(context, partner, kTribute, 1);
                    pay.amount = static_cast<std::uint32_t>(tribute);
                    orders.emplace_back(pay);
                    // Cleared at once, so a second click finds nothing to pay and cannot send the
                    // sum twice.
                    tribute = 0;
                }
                break;
            case kLess:
                // The buttons only change the local amount, so they work without asking whether
                // the partner is still in the game.
                tribute = std::max(tribute - kTributeStep, 0);
                break;
            case kMore:
                tribute = std::min(tribute + kTributeStep, kMostTribute);
                break;
            case kAlliance:
                // The same rule that hides the button in show_alliance also holds back the order.
                if (present && !alliances_off(context))
                    orders.emplace_back(treaty_order(context, partner, sim::DiplomacyOrder::kAlliance));
                break;
            default:
                break;
        }
    }

    // For a pair outside the table, relation_of gives state 0, so the first line of the block is
    // shown.
    std::string trade_line(const PanelContext& context, std::uint8_t p) const {
        return panel_detail::bar_line(
            context, treaty_line(kFirstTradeLine, relation_of(context.world(), context.player, p).trade));
    }
    std::string peace_line(const PanelContext& context, std::uint8_t p) const {
        return panel_detail::bar_line(
            context, treaty_line(kFirstPeaceLine, relation_of(context.world(), context.player, p).peace));
    }

    std::optional<std::string> tribute_help(std::int32_t gadget, const PanelContext& context) const {
        using namespace tribute_ids;
        switch (gadget) {
            case kBannerB:
                return diplomacy::wars_text(context.world(), partner);
            case kTrade:
                return trade_line(context, partner);
            case kPeace:
                return peace_line(context, partner);
            case kMood:
                // The text differs from the treaty page's mood help, since the picture here
                // already counts the tribute.
                return panel_detail::bar_line(context, kMoodAfterHelp);
            case kPay:
                return panel_detail::bar_line(context, kPayHelp);
            case kLess:
                return panel_detail::bar_line(context, kLessHelp);
            case kMore:
                return panel_detail::bar_line(context, kMoreHelp);
            case kSlider:
                return panel_detail::bar_line(context, kSliderHelp);
            case kAlliance:
                return ui::tr("diplomacy.alliance.help");
            default:
                return std::nullopt;
        }
    }

    std::optional<std::string> treaty_help(std::int32_t gadget, const PanelContext& context,
                                           const std::vector<std::uint8_t>& list) const {
        using namespace treaty_ids;
        // The same bound as in treaty_click, so hovering and clicking agree on which partner a row
        // belongs to.
        const std::uint64_t shown = std::min<std::uint64_t>(rows, list.size());
        for (std::uint64_t i = 0; i < shown; ++i) {
            const std::uint8_t p = list[static_cast<std::size_t>(i)];
            const auto at = static_cast<std::int32_t>(i);
            if (gadget == kFrame + at || gadget == kName + at || gadget == kBannerA + at ||
                gadget == kBannerB + at)
                return diplomacy::wars_text(context.world(), p);
            if (gadget == kTrade + at) return trade_line(context, p);
            if (gadget == kPeace + at) return peace_line(context, p);
            if (gadget == kMood + at) return panel_detail::bar_line(context, kMoodHelp);
        }
        return std::nullopt;
    }
};

}  // namespace

// Adds the alliance button below the name, trade and peace gadgets and pushes the tribute controls
// down if they are in the way. The button takes its colour, base, width and height from the name
// gadget; without that gadget the layout comes back unchanged.
assets::GadgetLayout with_alliance(assets::GadgetLayout layout) {
    using namespace tribute_ids;
    const assets::Gadget* name = layout.find(kName);
    if (name == nullptr) return layout;
    // Finds the lowest edge of the three gadgets, in 64 bits so that an extreme place in a layout
    // cannot overflow the sum.
    std::int64_t bottom = std::int64_t{name->position[1]} + name->size[1];
    for (const std::int32_t id : {kTrade, kPeace}) {
        if (const assets::Gadget* g = layout.find(id))
            bottom = std::max(bottom, std::int64_t{g->position[1]} + g->size[1]);
    }
    assets::Gadget button;
    button.id = kAlliance;
    button.kind = kTextButton;
    button.colour = name->colour;
    button.base = name->base;
    // With a name at y 100 and height 20, and treaty pictures ending at 140, the button starts at
    // 144 and ends at 164.
    button.position = {name->position[0], picture(0, bottom + kButtonGap)};
    button.size = {name->size[0], std::max(name->size[1], kLeastButtonHeight)};
    // A centred text is drawn around its offset: the middle of the button.
    button.position_offset = {static_cast<std::int16_t>(std::clamp(name->size[0] / 2, 0, 0x7FFF)),
                              name->position_offset[1]};
    const std::int64_t button_bottom = std::int64_t{button.position[1]} + button.size[1];
    // The gadgets below make room only when they would touch the button.
    std::optional<std::int64_t> top;
    // Finds the highest gadget that starts at or below the old lower edge. One that starts above
    // that edge stands beside the treaties and is left where it is.
    for (const assets::Gadget& g : layout.gadgets) {
        if (g.kind != 0 && g.id >= kFirstMoved && g.id <= kLastMoved && g.position[1] >= bottom)
            top = std::min(top.value_or(g.position[1]), std::int64_t{g.position[1]});
    }
    if (top && *top < button_bottom + kButtonGap) {
        // Everything below moves by the same distance, which keeps its spacing. If the button ends
        // at 164 and the top gadget starts at 150, the shift is 164 + 4 - 150 = 18.
        const std::int64_t shift = button_bottom + kButtonGap - *top;
        for (assets::Gadget& g : layout.gadgets) {
            if (g.kind != 0 && g.id >= kFirstMoved && g.id <= kLastMoved && g.position[1] >= bottom)
                g.position[1] = picture(g.position[1], shift);
        }
    }
    // Added only after the loops and after the last use of `name`, as growing the list may move
    // the gadgets in memory.
    layout.gadgets.push_back(button);
    return layout;
}

// The panel class is local to its source, so other code can create it only through this function
// and use it as a SelectionPanel.
std::unique_ptr<SelectionPanel> make_diplomacy_panel(assets::GadgetLayout treaty,
                                                     assets::GadgetLayout tribute) {
    return std::make_unique<DiplomacyPanel>(std::move(treaty), std::move(tribute));
}

}  // namespace tavro::app
