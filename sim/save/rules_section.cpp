/*
 * Stores a Rules value as a counted list of key and value pairs and rebuilds it from such a list.
 * Writing puts down a fixed group of keys, then others only when their setting differs from a
 * value tested in the code, and patches the count in last. Reading starts from absent_rules and
 * lets each pair overwrite one setting, so a missing key keeps its starting value and an unknown
 * one is passed over. The key numbers are the format: writer, reader and the bug table have to
 * agree on them.
 */
#include "sim/save/rules_section.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace tavro::sim::save {

namespace {

// The first fourteen switches of OriginalBugs by their keys, in writing order.
// classic_ai has a key of its own that is always written.
constexpr std::array<std::pair<std::uint16_t, bool OriginalBugs::*>, 14> kBugKeys = {{
    {31, &OriginalBugs::gallows},
    {32, &OriginalBugs::fire_risk},
    {33, &OriginalBugs::robber_victims},
    {34, &OriginalBugs::robber_flight},
    {35, &OriginalBugs::goldsheep},
    {36, &OriginalBugs::building_radius},
    {37, &OriginalBugs::infertile_fields},
    {38, &OriginalBugs::remote_trade},
    {39, &OriginalBugs::remote_repair},
    {40, &OriginalBugs::small_yard_warships},
    {43, &OriginalBugs::native_land},
    {58, &OriginalBugs::land_behind_walls},
    {59, &OriginalBugs::ship_shots_through_walls},
    {61, &OriginalBugs::towers_near_enemies},
}};

constexpr std::uint16_t kKeyVolcanoesRare = 53;
// Two bytes of key and four of value; read_rules measures the count against the remaining input
// with it.
constexpr std::size_t kPairSize = 6;

// Limits before narrowing, so a large value can't wrap into range: 258 with limit 2 gives 2, where
// a bare cast would also give 2 but 256 would give 0. A negative number stored in the pair arrives
// as a huge unsigned one and ends at the limit too. The limit itself has to fit in a byte.
std::uint8_t at_most(std::uint32_t m, std::uint32_t limit) {
    return static_cast<std::uint8_t>(std::min(m, limit));
}

// Writes pairs and counts them; the count goes in front, patched at the end,
// so that writing needs no list of its own.
struct PairWriter {
    Writer& out;
    // Offset of the count in the whole output buffer, not within this section, so it holds when
    // other data comes first.
    std::size_t count_at = 0;
    std::uint32_t count = 0;

    void operator()(std::uint16_t key, std::int32_t value) {
        out.u16(key);
        out.i32(value);
        ++count;
    }
    void operator()(std::uint16_t key, std::uint32_t value) {
        (*this)(key, static_cast<std::int32_t>(value));
    }
    void operator()(std::uint16_t key, bool value) { (*this)(key, std::int32_t{value ? 1 : 0}); }
};

// The signed fields take the 32 bits unchanged, so a stored -1 comes back as -1 and no range is
// enforced on them; only class_, islands and monument are limited.
void apply_victory(VictoryConditions& v, std::uint16_t key, std::uint32_t m) {
    const auto i32 = static_cast<std::int32_t>(m);
    switch (key) {
        case 11:
            v.inhabitants = i32;
            break;
        case 12:
            v.class_ = at_most(m, 4);
            break;
        case 13:
            v.class_inhabitants = i32;
            break;
        case 14:
            v.money = i32;
            break;
        case 15:
            v.balance = i32;
            break;
        case 16:
            v.eliminate = m != 0;
            break;
        case 17:
            v.islands = at_most(m, 100);
            break;
        case 18:
            v.score = i32;
            break;
        case 19:
            v.monument = at_most(m, 3);
            break;
        case 20:
            v.minutes = i32;
            break;
        case 21:
            v.all = m != 0;
            break;
        case 22:
            v.computers = m != 0;
            break;
        default:
            break;
    }
}

// Applies one pair; keys outside 1 to 61 and the ones without a field are skipped.
void apply(Rules& r, std::uint16_t key, std::uint32_t m) {
    // The victory keys and the bug table are tried before the switch, so a key added to either
    // would hide a case of the same number below.
    if (key >= 11 && key <= 22) {
        apply_victory(r.victory, key, m);
        return;
    }
    for (const auto& [bug_key, field] : kBugKeys) {
        if (bug_key == key) {
            r.bugs.*field = m != 0;
            return;
        }
    }
    const auto i32 = static_cast<std::int32_t>(m);
    switch (key) {
        case 1:
            r.refund = at_most(m, 2);
            break;
        case 2:
            r.refund_percent = at_most(m, 100);
            break;
        case 3:
            r.ships = i32;
            break;
        case 4:
            r.resources = m != 0;
            break;
        case 5:
            r.game_speed = i32;
            break;
        case 6:
            r.droughts = at_most(m, 4);
            break;
        case 7:
            r.volcanoes = at_most(m, 2);
            break;
        case 8:
            r.trader_prices = m != 0;
            break;
        case 9:
            r.units = i32;
            break;
        case 10:
            r.bugs.classic_ai = m != 0;
            break;
        case 23:
            r.pirates = at_most(m, 2);
            break;
        case 24:
            r.pirate_nests = m != 0;
            break;
        case 25:
            r.trader_reach = m != 0;
            break;
        case 26:
            // Two keys set ore_veins: this one knows only 0 and 2, key 29 also carries 1. If both
            // occur, the later pair wins.
            r.ore_veins = m != 0 ? 2 : 0;
            break;
        case 27:
            r.reveal = m < 2 ? Reveal::original : Reveal::all;
            break;
        case 28:
            r.bread = m != 0;
            break;
        case 29:
            r.ore_veins = at_most(m, 2);
            break;
        case 30:
            r.computers = at_most(m, 2);
            break;
        case 41:
            // A zero leaves reveal alone, so it doesn't undo what key 27 has set.
            if (m != 0) r.reveal = Reveal::none;
            break;
        case 42:
            // Stored inverted, as is key 44: a nonzero value turns the setting off.
            r.ship_purchases = m == 0;
            break;
        case 44:
            r.trade_carts = m == 0;
            break;
        case 45:
            r.fertile_fields = m != 0;
            break;
        case 46:
            r.moving = at_most(m, 2);
            break;
        case 47:
            r.climate_crops = m != 0;
            break;
        case 48:
            r.big_ore_veins = m != 0;
            break;
        case 49:
            r.hunting = m != 0;
            break;
        case 50:
            // Out of range falls back to 0 instead of the nearest limit: 3 gives 0, not 2.
            r.cheats = m < 3 ? static_cast<std::uint8_t>(m) : 0;
            break;
        case 51:
            r.plagues = at_most(m, 2);
            break;
        case 52:
            r.fires = at_most(m, 2);
            break;
        case 55:
            r.large_ship_holds = m != 0;
            break;
        case 56:
            r.reveal_resources = m != 0;
            break;
        case 57:
            r.computer_cities = m != 0;
            break;
        case 60:
            // Keeps the result within 1 to 31: 0 becomes 1 and 40 becomes 31.
            r.cities_per_island = m == 0 ? 1 : static_cast<std::int32_t>(std::min<std::uint32_t>(m, 31));
            break;
        default:
            break;
    }
}

}  // namespace

Rules absent_rules() {
    Rules rules;
    use_halvoria_balance(rules);
    return rules;
}

void write_rules(Writer& out, const Rules& r) {
    // The offset has to be taken before the placeholder count is written, since patch_u32 later
    // overwrites those four bytes.
    PairWriter pair{out, out.out.bytes.size()};
    out.u32(0);

    pair(1, std::uint32_t{r.refund});
    pair(2, std::uint32_t{r.refund_percent});
    pair(3, r.ships);
    pair(4, r.resources);
    pair(5, r.game_speed);
    pair(6, std::uint32_t{r.droughts});
    // The value 3 can't travel under key 7, which the reader limits to 2. It goes out as 0 here
    // plus key 53 further down, and read_rules joins the two again.
    pair(7, std::uint32_t{r.volcanoes == 3 ? std::uint8_t{0} : r.volcanoes});
    pair(8, r.trader_prices);
    pair(9, r.units);
    pair(10, r.bugs.classic_ai);

    // From here on a key is left out when its test fails, and the reader then keeps what
    // absent_rules holds. Changing a starting value there changes the meaning of saves that lack
    // the key.
    if (r.pirates != 0) pair(23, std::uint32_t{r.pirates});
    if (!r.pirate_nests) pair(24, r.pirate_nests);
    if (!r.trader_reach) pair(25, r.trader_reach);
    if (r.ore_veins == 1) pair(29, true);
    if (r.ore_veins == 2) pair(26, true);

    if (r.computers != 0) pair(30, std::uint32_t{r.computers});
    if (r.bread) pair(28, true);
    if (!r.ship_purchases) pair(42, true);
    if (!r.computer_cities) pair(57, r.computer_cities);
    if (r.cities_per_island != 7) pair(60, r.cities_per_island);
    if (!r.trade_carts) pair(44, true);
    if (r.fertile_fields) pair(45, true);
    if (r.moving != 0) pair(46, std::uint32_t{r.moving});
    if (r.climate_crops) pair(47, true);
    if (r.big_ore_veins) pair(48, true);
    if (r.reveal_resources) pair(56, true);
    if (r.cheats != 0) pair(50, std::uint32_t{r.cheats});
    if (r.hunting) pair(49, true);
    if (r.large_ship_holds) pair(55, true);
    if (r.volcanoes == 3) pair(kKeyVolcanoesRare, true);
    if (r.plagues != 0) pair(51, std::uint32_t{r.plagues});
    if (r.fires != 0) pair(52, std::uint32_t{r.fires});

    if (r.reveal == Reveal::none) pair(41, true);
    // Has to be at least 2, as the reader takes 0 and 1 for Reveal::original.
    if (r.reveal == Reveal::all) pair(27, std::uint32_t{2});

    for (const auto& [key, field] : kBugKeys) {
        if (r.bugs.*field) pair(key, true);
    }

    const VictoryConditions& v = r.victory;
    // All or nothing: one condition off its default writes all twelve keys.
    if (!(v == VictoryConditions{})) {
        pair(11, v.inhabitants);
        pair(12, std::uint32_t{v.class_});
        pair(13, v.class_inhabitants);
        pair(14, v.money);
        pair(15, v.balance);
        pair(16, v.eliminate);
        pair(17, std::uint32_t{v.islands});
        pair(18, v.score);
        pair(19, std::uint32_t{v.monument});
        pair(20, v.minutes);
        pair(21, v.all);
        pair(22, v.computers);
    }

    out.out.patch_u32(pair.count_at, pair.count);
}

Rules read_rules(Reader& in) {
    Rules rules = absent_rules();
    const std::uint32_t count = in.u32();
    // Checked before the loop, so a damaged count can't drive it past the input. The product needs
    // 64 bits: 715827883 pairs times 6 would wrap to 2 in 32 bits and pass. Bytes beyond the pairs
    // are left unread for the caller to judge.
    if (!in.ok() || std::uint64_t{count} * kPairSize > in.remaining()) {
        in.fail();
        return rules;
    }
    bool volcanoes_rare = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t key = in.u16();
        const std::uint32_t m = in.u32();
        if (key == kKeyVolcanoesRare) {
            // Any nonzero occurrence sticks, whereas for most other keys a repeated pair replaces
            // the earlier one.
            volcanoes_rare = volcanoes_rare || m != 0;
        } else if (key >= 1 && key <= 61) {
            apply(rules, key, m);
        }
    }
    // Decided after the loop so that the order of keys 7 and 53 doesn't matter. A nonzero
    // volcanoes value wins over the flag.
    if (volcanoes_rare && rules.volcanoes == 0) {
        rules.volcanoes = 3;
    }
    return rules;
}

}  // namespace tavro::sim::save
