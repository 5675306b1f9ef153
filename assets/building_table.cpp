/*
 * Builds the table of building kinds from haeuser.cod and lets kinds be replaced or added
 * afterwards. load finds, decodes and parses the file, from_cod turns the records into the table
 * through read_kind, and load then refuses tables without the needed ids or with too many classes
 * or levels. The kinds lie in types; id_index, record_index and sprite_owner hold positions in
 * that list, with -1 for none. Entries must therefore keep their places: kinds are overwritten or
 * appended, not removed. replace and add check first and store the kind only when nothing is left
 * to refuse.
 */
#include "assets/building_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "assets/cod_fields.h"
#include "assets/game_directory.h"
#include "assets/goods.h"
#include "assets/read_error.h"
#include "halvkit/core/files.h"
#include "halvkit/core/untraced.h"

namespace tavro::assets {

namespace hc = halvkit::core;
using namespace cod_fields;

namespace {

// The footprint tests refuse gfx + count from 65536 on, so the sum reaches 65535 at most and the
// last usable sprite is 65534.
constexpr std::uint64_t kSpriteLimit = 65536;
constexpr std::uint32_t kMaxSize = 255;
constexpr std::array<std::uint32_t, 3> kNeededIds = {22722, 21108, 22601};
// Record numbers above this are refused, so there are never more kinds than 65,536.
constexpr std::int32_t kMaxRecord = 65535;

std::string haus(std::int32_t record) {
    return "HAUS #" + std::to_string(record);
}

std::string beyond_sprites(std::uint32_t id, std::uint64_t gfx, std::uint64_t count) {
    return "building " + std::to_string(id) + ": sprites " + std::to_string(gfx) + " + " +
           std::to_string(count) + " reach beyond sprite 65534";
}

// An amount per consumption from a real: × 8192, then per 600. Infinities
// saturate like any value beyond the range; only NaN counts as nothing.
std::uint32_t consumption(const cod::Value& v) {
    // NaN has to go first: it fails each comparison below and would reach the cast to an integer,
    // which is undefined for it.
    if (std::isnan(v.real)) return 0;
    const double x = v.real * 8192.0;
    // From 2^63 up the amount is as large as it can be.
    if (x >= 9223372036854775808.0) return 4294967295u;
    if (x <= -9223372036854775808.0) return 0;
    // The value now fits in 64 bits. 1.5 gives 12288, and 12288 / 600 = 20; 0.05 gives 409, which
    // is below 600 and counts as nothing.
    const auto whole = static_cast<std::int64_t>(x);
    if (whole < 600) return 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(whole / 600, 4294967295));
}

std::uint8_t walk_speed(const cod::Object& record, std::uint64_t direction) {
    const std::int64_t w = clamped(record, "Wegspeed", INT32_MIN, INT32_MAX, 100, direction);
    // Below 4 the division would give 0; the result stays within 1 and 126. 100 gives 100 * 32 /
    // 100 = 32, and 400 would give 128, cut to 126.
    if (w < 4) return 1;
    return static_cast<std::uint8_t>(std::min<std::int64_t>(std::min<std::int64_t>(w, 400) * 32 / 100, 126));
}

// A good or other byte-sized number that the file may not exceed: negative gives
// the fallback, above 255 is an error.
struct Checked {
    std::int64_t value = 0;
    bool beyond = false;
};

// A missing field gives `fallback`, a negative one `negative`. A value above the limit is kept as
// read, so that the message can show it, and must not be stored until `beyond` has been tested:
// Ruinenr 300 with limit 255 gives {300, true}.
Checked checked(const cod::Object& record, std::string_view name, std::int64_t negative,
                std::int64_t fallback, std::int64_t limit) {
    const cod::Value* v = value(record, name);
    if (v == nullptr) return {fallback, false};
    if (v->integer < 0) return {negative, false};
    return {v->integer, v->integer > limit};
}

std::string beyond_message(std::int32_t record, std::string_view name, std::int64_t value,
                           std::int64_t limit) {
    return haus(record) + ": " + std::string(name) + " " + std::to_string(value) + " is beyond " +
           std::to_string(limit);
}

const cod::Object* first_child(const cod::Object& record, std::string_view type) {
    const auto* children = record.records(type);
    if (children == nullptr || children->empty()) return nullptr;
    return &children->begin()->second;
}

// Reads one HAUS record with its optional production and cost records; without those, their fields
// keep the defaults of BuildingType. from_cod tests Id and the upper bound of Size beforehand, so
// neither is tested here. Reading fails for a number above its limit in a field read through
// checked and for a negative Money.
hc::Result<BuildingType> read_kind(std::int32_t record_number, const cod::Object& record) {
    BuildingType t;
    t.id = static_cast<std::uint32_t>(record.integer("Id", 0, 0));
    t.record = static_cast<std::uint32_t>(record_number);
    t.kind = record.integer("Kind", 0, 0);
    t.gfx = non_negative(record, "Gfx");
    t.size_x = std::max<std::uint32_t>(1, non_negative(record, "Size", 0));
    t.size_y = std::max<std::uint32_t>(1, non_negative(record, "Size", 1));
    t.rotations = non_negative(record, "Rotate");
    t.anim_count = non_negative(record, "AnimAnz");
    t.anim_add = non_negative(record, "AnimAdd");
    t.anim_time = record.integer("AnimTime", 0, 0);
    t.anim_frame = non_negative(record, "AnimFrame");
    t.pos_offset = record.integer("Posoffs", 0, 0);
    if (const cod::Value* v = value(record, "Einhoffs")) t.unit_offset = v->real;
    t.high_flag = flag(record, "Highflg");
    t.ground_flag = flag(record, "Grundflg");
    t.door_flag = flag(record, "Tuerflg");
    for (std::uint64_t d = 0; d < 4; ++d) t.walk_speed[d] = walk_speed(record, d);
    t.place_flag = flag(record, "PlaceFlg");
    t.beach_flag = flag(record, "Strandflg");
    t.upgrade_flag = flag(record, "Ausbauflg");
    t.destroy_flag = flag(record, "Destroyflg");
    t.beach_offset = static_cast<std::uint8_t>(clamped(record, "Strandoff", 0, 255));
    t.mouth_offset = static_cast<std::uint8_t>(clamped(record, "Mundoff", 0, 255));
    // Percent into 128ths: 100 gives 128, while 200 gives 256 and is cut to 255 to fit the byte.
    t.edge_growth = static_cast<std::uint8_t>(
        std::min<std::int64_t>(clamped(record, "Randwachs", 0, 200, 100) * 128 / 100, 255));
    t.build_gfx = non_negative(record, "Baugfx");
    t.cross_base = record.integer("KreuzBase", 0, 0);
    t.edge_count = static_cast<std::uint16_t>(clamped(record, "RandAnz", 0, 65535));
    t.edge_add = static_cast<std::uint16_t>(clamped(record, "RandAdd", 0, 65535));
    t.build_sound = static_cast<std::uint16_t>(clamped(record, "Bausample", 0, 65535));
    t.max_energy = x32(record, "Maxenergy");
    t.no_shot_flag = flag(record, "NoShotFlg");
    const Checked ruin = checked(record, "Ruinenr", 255, 255, 255);
    if (ruin.beyond) return damaged(beyond_message(record_number, "Ruinenr", ruin.value, 255));
    t.ruin = static_cast<std::uint8_t>(ruin.value);

    if (const cod::Object* production = first_child(record, "HAUS_PRODTYP")) {
        const cod::Object& p = *production;
        t.production_kind = p.integer("Kind", 0, 0);
        for (std::uint64_t k = 0; k < 2; ++k) {
            t.smoke_figures[k] = static_cast<std::uint16_t>(non_negative(p, "Rauchfignr", k) & 0xFFFF);
        }
        const Checked ware = checked(p, "Ware", 0, 0, 255);
        const Checked raw = checked(p, "Rohstoff", 0, 0, 255);
        const Checked work = checked(p, "Workstoff", 0, 0, 255);
        const Checked figure = checked(p, "Figurnr", 0, 0, 65535);
        const Checked resident_class = checked(p, "BGruppe", 0, 0, 255);
        const Checked ore = checked(p, "Erzbergnr", 0, 0, 255);
        const std::pair<std::string_view, const Checked*> order[] = {{"Ware", &ware},
                                                                     {"Rohstoff", &raw},
                                                                     {"Workstoff", &work},
                                                                     {"BGruppe", &resident_class},
                                                                     {"Erzbergnr", &ore}};
        // When several of these are too large, the message names the first in this order; Figurnr
        // has a limit of its own and comes last.
        for (const auto& [name, c] : order) {
            if (c->beyond) return damaged(beyond_message(record_number, name, c->value, 255));
        }
        if (figure.beyond) return damaged(beyond_message(record_number, "Figurnr", figure.value, 65535));
        t.ware = static_cast<std::uint8_t>(ware.value);
        t.raw = static_cast<std::uint8_t>(raw.value);
        t.work_ware = static_cast<std::uint8_t>(work.value);
        t.figure = static_cast<std::uint16_t>(figure.value);
        t.resident_class = static_cast<std::uint8_t>(resident_class.value);
        t.ore_mountain = static_cast<std::uint8_t>(ore.value);
        t.produce_amount = x32(p, "Prodmenge");
        t.raw_amount = x32(p, "Rohmenge");
        t.work_amount = x32(p, "Workmenge");
        t.interval = static_cast<std::int32_t>(non_negative(p, "Interval"));
        t.figure_count = static_cast<std::uint8_t>(clamped(p, "Figuranz", 0, 255));
        t.radius = static_cast<std::uint8_t>(clamped(p, "Radius", 0, 255));
        if (const cod::Value* v = value(p, "Maxlager")) {
            // 134217728 * 32 is 2^32, the first product that no longer fits; 134217727 still gives
            // 4294967264. Zero and negative values leave the default of max_store.
            if (v->integer >= 134217728) {
                t.max_store = 4294967295u;
            } else if (v->integer > 0) {
                t.max_store = static_cast<std::uint32_t>(v->integer) * 32;
            }
        }
        t.max_no_raw = static_cast<std::int32_t>(non_negative(p, "Maxnorohst"));
        t.store_anim_flag = flag(p, "LagAniFlg");
        t.anim_cont_flag = flag(p, "Anicontflg");
        t.dry_flag = flag(p, "Doerrflg");
        t.native_flag = flag(p, "Nativflg");
        t.unlock_level = static_cast<std::uint8_t>(clamped(p, "Bauinfra", 0, 255));
        t.workers = static_cast<std::uint16_t>(clamped(p, "Arbeiter", 0, 65535));
        t.running_costs[0] = static_cast<std::int32_t>(non_negative(p, "Kosten", 0));
        t.running_costs[1] = static_cast<std::int32_t>(non_negative(p, "Kosten", 1));
        for (std::uint64_t k = 0; k < 2; ++k) {
            t.max_ware[k] = static_cast<std::uint8_t>(clamped(p, "Maxware", 0, 255, 0, k));
        }
    }

    if (const cod::Object* costs = first_child(record, "HAUS_BAUKOST")) {
        t.cost_tools = x32(*costs, "Werkzeug");
        t.cost_wood = x32(*costs, "Holz");
        t.cost_bricks = x32(*costs, "Ziegel");
        t.cost_cannons = x32(*costs, "Kanon");
        t.cost_money = costs->integer("Money", 0, 0);
        if (t.cost_money < 0) return damaged(haus(record_number) + " has a negative Money");
    }

    if (t.production_kind == 10 && t.anim_count > 0) {
        // A thousand times the interval, per animation frame. An interval of 300 with 5 frames
        // gives 60000, which passes 47000 and 54000 but not 61000, so the class is 2; it ends at
        // 31.
        const std::uint64_t time = static_cast<std::uint64_t>(t.interval) * 1000 / t.anim_count;
        std::uint8_t growth = 0;
        while (growth < 31 && time >= 47000 + 7000 * static_cast<std::uint64_t>(growth)) ++growth;
        t.growth_class = growth;
    }
    return t;
}

// How many kinds the records make at most: those with an Id whose numbers
// may be kept.
std::size_t kinds_in(const cod::Records& houses) {
    std::int64_t kinds = 0;
    for (const auto& [first, run] : houses.runs()) {
        // The runs come in ascending order, so nothing after this one can count.
        if (first > kMaxRecord) break;
        if (run.record.integer("Id", 0, 0) == 0) continue;
        // A run of 10 from 65530 on is cut at 65535 and counts 6. The sum is taken in 64 bits so
        // that it cannot overflow.
        const std::int64_t last = std::min<std::int64_t>(std::int64_t{first} + run.count - 1, kMaxRecord);
        const std::int64_t from = std::max<std::int64_t>(first, 0);
        if (last >= from) kinds += last - from + 1;
    }
    return static_cast<std::size_t>(kinds);
}

// The list grows to `end` by copies of a run of unowned sprites: filled one
// sprite at a time it was traced sprite by sprite up to a package building's,
// tens of thousands of steps that run alike for any input.
HALVKIT_UNTRACED void grow_unowned(std::vector<std::int32_t>& owner, std::uint64_t end) {
    static const std::vector<std::int32_t> unowned(1024, -1);
    owner.reserve(static_cast<std::size_t>(end));
    while (owner.size() < end) {
        const auto run =
            static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(end - owner.size(), unowned.size()));
        owner.insert(owner.end(), unowned.begin(), unowned.begin() + run);
    }
}

// Gives the kind at `index` the sprites of its footprint that no other kind owns.
void claim_sprites(std::vector<std::int32_t>& owner, const BuildingType& t, std::int32_t index) {
    const std::uint64_t end = static_cast<std::uint64_t>(t.gfx) + std::uint64_t{t.size_x} * t.size_y;
    if (owner.size() < end) grow_unowned(owner, end);
    for (std::uint64_t s = t.gfx; s < end; ++s) {
        if (owner[s] == -1) owner[s] = index;
    }
}

// Every sprite of the kind at `index` is unowned afterwards; a walk over the
// whole list that runs alike for any input, so it goes untraced.
HALVKIT_UNTRACED void release_sprites(std::vector<std::int32_t>& owner, std::int32_t index) {
    for (std::int32_t& sprite : owner) {
        if (sprite == index) sprite = -1;
    }
}

// Used by replace and add, whose types need not have been through from_cod. The size is tested
// first, which keeps the product at 65025 or less. A 20 x 30 kind at gfx 65000 ends at 65600 and
// is refused.
std::optional<hc::Error> check_footprint(std::uint32_t id, const BuildingType& t) {
    if (t.size_x > kMaxSize || t.size_y > kMaxSize) {
        return hc::Error{hc::ErrorKind::invalid,
                         "building " + std::to_string(id) + ": size " + std::to_string(t.size_x) + " x " +
                             std::to_string(t.size_y) + " is beyond " + std::to_string(kMaxSize)};
    }
    const std::uint64_t count = std::uint64_t{t.size_x} * t.size_y;
    if (t.gfx + count >= kSpriteLimit) return damaged(beyond_sprites(id, t.gfx, count));
    return std::nullopt;
}

}  // namespace

// Runs in passes, because later ones need the whole list: first the kinds with their three
// indexes, then the links from variants to their base, then goods, resident classes and levels.
// The first invalid record ends it with an error, and the unfinished table is dropped.
hc::Result<BuildingTable> BuildingTable::from_cod(const cod::Document& document) {
    const auto* houses = document.root.records("HAUS");
    if (houses == nullptr || houses->empty()) return damaged("haeuser.cod contains no HAUS records");
    BuildingTable table;
    table.id_index.assign(id::kLast - id::kFirst + 1, -1);
    table.types.reserve(kinds_in(*houses));
    // The numbers of a run share one record, so it is read once: each number
    // gets the same kind but for its record number. Numbers go up, so the
    // first failing number of a run is its first, except for the numbers
    // past the highest allowed, which fail from that one on.
    for (const auto& [first, run] : houses->runs()) {
        const cod::Object& record = run.record;
        const std::int32_t id_value = record.integer("Id", 0, 0);
        // Records without an Id are skipped before the number and size are tested, so oddities in
        // them do not refuse the file.
        if (id_value == 0) continue;
        if (id_value < static_cast<std::int32_t>(id::kFirst) ||
            id_value > static_cast<std::int32_t>(id::kLast)) {
            return damaged(haus(first) + " has invalid Id " + std::to_string(id_value));
        }
        if (first < 0) return damaged(haus(first) + " has a negative Nummer");
        // Both sizes are held to 255 before read_kind, so the sprite count below is at most 65025.
        if (record.integer("Size", 0, 1) > 255 || record.integer("Size", 1, 1) > 255 || first > kMaxRecord) {
            return damaged(haus(first) + " has an invalid Size or Nummer");
        }
        HALVKIT_TRY(auto read, read_kind(first, record));
        BuildingType& t = read;
        const auto index = static_cast<std::int32_t>(table.types.size());
        std::int32_t& by_id = table.id_index[t.id - id::kFirst];
        // The first kind with an id keeps it. Later kinds with the same Id, including the rest of
        // a run, are found through record_index but not through by_id.
        if (by_id == -1) by_id = index;
        const std::uint64_t count = std::uint64_t{t.size_x} * t.size_y;
        if (t.gfx + count >= kSpriteLimit) return damaged(beyond_sprites(t.id, t.gfx, count));
        // Claimed once for the whole run, in the name of its first kind.
        claim_sprites(table.sprite_owner, t, index);
        t.variant_base = -1;
        const std::int64_t last = std::int64_t{first} + run.count - 1;
        const auto kept_last = static_cast<std::int32_t>(std::min<std::int64_t>(last, kMaxRecord));
        if (table.record_index.size() <= static_cast<std::size_t>(kept_last)) {
            table.record_index.resize(static_cast<std::size_t>(kept_last) + 1, -1);
        }
        for (std::int32_t number = first; number <= kept_last; ++number) {
            t.record = static_cast<std::uint32_t>(number);
            table.record_index[t.record] = static_cast<std::int32_t>(table.types.size());
            table.types.push_back(t);
        }
        if (last > kMaxRecord) return damaged(haus(kMaxRecord + 1) + " has an invalid Size or Nummer");
    }

    // Beach and river-mouth variants point back at the kind they vary.
    for (const BuildingType& t : table.types) {
        if (t.beach_offset == 0) continue;
        // Needs all kinds in place, as a variant has a higher record number than its base. Record
        // 100 with beach_offset 8 leads to 108; if that one has mouth_offset 8, record 116
        // follows, and both get 100 as variant_base. The second offset is read from the variant,
        // not from the base.
        const std::uint64_t beach = std::uint64_t{t.record} + t.beach_offset;
        if (beach >= table.record_index.size() || table.record_index[beach] < 0) continue;
        BuildingType& variant = table.types[static_cast<std::size_t>(table.record_index[beach])];
        variant.variant_base = static_cast<std::int32_t>(t.record);
        if (variant.mouth_offset == 0) continue;
        const std::uint64_t mouth = beach + variant.mouth_offset;
        if (mouth < table.record_index.size() && table.record_index[mouth] >= 0) {
            table.types[static_cast<std::size_t>(table.record_index[mouth])].variant_base =
                static_cast<std::int32_t>(t.record);
        }
    }

    if (const cod::Value* food = value(document.root, "Nahrung")) table.food_consumption = consumption(*food);

    const std::pair<std::string_view, std::uint8_t*> goods[] = {{"NAHRUNG", &table.food_ware},
                                                                {"WERKZEUG", &table.tools_ware},
                                                                {"HOLZ", &table.wood_ware},
                                                                {"ZIEGEL", &table.bricks_ware},
                                                                {"KANONEN", &table.cannons_ware}};
    for (const auto& [name, ware] : goods) {
        // A symbol the file does not define leaves the ware's default in the table.
        const cod::Symbol* symbol = document.symbols.find(name);
        if (symbol != nullptr && symbol->defined) *ware = static_cast<std::uint8_t>(symbol->slots[0].integer);
    }

    if (const auto* classes = document.root.records("BGRUPPE")) {
        // Numbers outside 0 to 255 are passed over, since the class number is kept in a byte.
        for (auto it = classes->lower_bound(0), end = classes->upper_bound(255); it != end; ++it) {
            const auto& [number, record] = *it;
            // Gaps are filled with default classes and count towards the limit in load: classes 0
            // and 5 alone make 6 entries.
            if (table.classes.size() <= static_cast<std::size_t>(number)) table.classes.resize(number + 1);
            ResidentClass& c = table.classes[static_cast<std::size_t>(number)];
            c.number = static_cast<std::uint8_t>(number);
            c.service_class = c.number;
            // Percent into 128ths, so 50 gives 64. The product is widened and capped before the
            // division, so it cannot wrap.
            c.share = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t{non_negative(record, "Prozent")} * 128, 4294967295u) /
                100);
            c.max_per_house = non_negative(record, "Maxwohn");
            if (const cod::Value* tax = value(record, "Steuer")) c.tax = scaled(tax->real, 16.0 / 3.0);
            c.hiscore_weight = non_negative(record, "Hiscore");
            const auto* wares = record.records("BGRUPPE_WARE");
            if (wares == nullptr) continue;
            for (const auto& [ware_number, ware_record] : *wares) {
                // The history is walked because one record can name Ware several times, each time
                // with a good and its amount.
                for (const auto& [name, values] : ware_record.history) {
                    if (name != "Ware" || values.size() < 2) continue;
                    const auto ware =
                        static_cast<std::uint8_t>(std::max<std::int32_t>(values[0].integer, 0) & 0xFF);
                    const std::uint32_t amount = consumption(values[1]);
                    if (ware == 0 || amount == 0) continue;
                    // One need per good: a repeated good overwrites the amount and keeps its
                    // place.
                    auto need = std::find_if(c.needs.begin(), c.needs.end(),
                                             [&](const ResidentClass::Need& n) { return n.ware == ware; });
                    if (need != c.needs.end()) {
                        need->amount = amount;
                    } else {
                        c.needs.push_back(ResidentClass::Need{ware, amount});
                    }
                }
            }
        }
    }

    if (const auto* levels = document.root.records("BAUINFRA")) {
        for (auto it = levels->lower_bound(0), end = levels->upper_bound(255); it != end; ++it) {
            const auto& [number, record] = *it;
            if (table.levels.size() <= static_cast<std::size_t>(number)) table.levels.resize(number + 1);
            InfraLevel& level = table.levels[static_cast<std::size_t>(number)];
            level = InfraLevel{};
            level.resident_class =
                static_cast<std::uint8_t>(std::max<std::int32_t>(record.integer("BGruppe", 0, 0), 0));
            level.min_residents = non_negative(record, "Minwohn");
        }
    }
    for (const BuildingType& t : table.types) {
        // Makes each unlock_level a valid position in levels, even when the file describes no such
        // level: 7 needs 8 entries.
        if (table.levels.size() <= t.unlock_level) table.levels.resize(t.unlock_level + 1u);
    }

    for (std::size_t i = 0; i < table.types.size(); ++i) {
        if (table.types[i].kind == 19 && table.types[i].production_kind == 9) {
            table.sea_resource = static_cast<std::int32_t>(i);
            break;
        }
    }
    // Kinds from this position on come from add; replace does not change the count.
    table.installed_count = table.types.size();
    return table;
}

hc::Result<BuildingTable> BuildingTable::load(const GameDirectory& directory) {
    const auto path = directory.resolve("haeuser.cod");
    if (!path) return hc::Error{hc::ErrorKind::not_found, "haeuser.cod not found in the game directory"};
    HALVKIT_TRY(auto bytes, hc::read_file(*path));
    const cod::Document document = cod::parse(decode_cod(bytes), cod_haeuser_symbols());
    auto read = from_cod(document);
    if (!read.ok()) return read;
    BuildingTable& table = read.value();
    if (const auto needed = table.missing()) {
        return damaged("haeuser.cod has no HAUS with Id " + std::to_string(*needed) +
                       ", which the game needs");
    }
    if (table.classes.size() > 5) {
        return hc::Error{hc::ErrorKind::limit, "haeuser.cod: " + std::to_string(table.classes.size()) +
                                                   " resident classes, at most 5"};
    }
    if (table.levels.size() > 33) {
        return hc::Error{hc::ErrorKind::limit, "haeuser.cod: unlock level " +
                                                   std::to_string(table.levels.size() - 1) + ", at most 32"};
    }
    return read;
}

// Untraced: the island maps and scans ask it once a tile, and their callers
// test what it gives.
HALVKIT_UNTRACED const BuildingType* BuildingTable::by_id(std::uint32_t id) const {
    // The size test covers a table whose id_index has not been filled, which add also allows for.
    // The pointer handed out leads into types and can dangle after add, since the list may move
    // when it grows.
    if (id < id::kFirst || id > id::kLast || id - id::kFirst >= id_index.size()) return nullptr;
    const std::int32_t index = id_index[id - id::kFirst];
    return index < 0 ? nullptr : &types[static_cast<std::size_t>(index)];
}

const BuildingType* BuildingTable::by_record(std::uint32_t record) const {
    if (record >= record_index.size()) return nullptr;
    const std::int32_t index = record_index[record];
    return index < 0 ? nullptr : &types[static_cast<std::size_t>(index)];
}

const BuildingType* BuildingTable::first_house(std::uint64_t resident_class) const {
    for (const BuildingType& t : types) {
        if (t.production_kind == 13 && t.resident_class == resident_class) return &t;
    }
    return nullptr;
}

const BuildingType* BuildingTable::ruin_record(std::uint8_t ruin_kind, bool variant) const {
    std::uint32_t kind = ruin_kind;
    // Kinds 0 and 2 have their variant right after them: 2 with `variant` looks up kRuins[3].
    // Other kinds ignore the flag, and a number past the list gives null.
    if ((kind == 0 || kind == 2) && variant) ++kind;
    if (kind >= id::kRuins.size()) return nullptr;
    return by_id(id::kRuins[kind]);
}

std::optional<std::uint32_t> BuildingTable::missing() const {
    for (std::uint32_t needed : kNeededIds) {
        if (by_id(needed) == nullptr) return needed;
    }
    return std::nullopt;
}

// Puts a new type in the place of an existing one. Position, id and record number stay, so the
// indexes by id and by record need no change. Both refusals come before the first write, so a
// failed call leaves the table as it was. Where several kinds share the id, only the one by_id
// finds is replaced.
hc::Result<hc::Ok> BuildingTable::replace(std::uint32_t id, const BuildingType& type) {
    const BuildingType* old = by_id(id);
    if (old == nullptr)
        return hc::Error{hc::ErrorKind::not_found, "there is no building " + std::to_string(id)};
    if (auto error = check_footprint(id, type)) return *std::move(error);
    const std::int32_t index = id_index[id - id::kFirst];
    // Release comes before the claim; otherwise sprites of the old footprint outside the new one
    // would still name this kind.
    release_sprites(sprite_owner, index);
    claim_sprites(sprite_owner, type, index);
    BuildingType& slot = types[static_cast<std::size_t>(index)];
    const std::uint32_t record = slot.record;
    slot = type;
    slot.id = id;
    slot.record = record;
    // Beach and mouth offsets are added to record numbers, so values brought along from another
    // place in the table would lead to unrelated kinds.
    slot.beach_offset = 0;
    slot.mouth_offset = 0;
    slot.edge_count = 0;
    slot.variant_base = -1;
    return hc::Ok{};
}

hc::Result<std::uint32_t> BuildingTable::add(const BuildingType& type) {
    if (id_index.size() < id::kLast - id::kFirst + 1) id_index.resize(id::kLast - id::kFirst + 1, -1);
    std::optional<std::uint32_t> free;
    // Searches downwards, so the highest free id is taken first.
    for (std::uint32_t id = id::kLast; id >= id::kFirst; --id) {
        if (id_index[id - id::kFirst] < 0) {
            free = id;
            break;
        }
    }
    if (!free) {
        return hc::Error{hc::ErrorKind::unsupported, "haeuser.cod has no Id free below " +
                                                         std::to_string(id::kLast) + " for another building"};
    }
    // The new record number is the length of record_index, so gaps are not reused; at 65536 the
    // highest number, 65535, is already taken.
    if (record_index.size() >= 65536) {
        return hc::Error{hc::ErrorKind::unsupported, "haeuser.cod has no record number free below 65536"};
    }
    if (auto error = check_footprint(*free, type)) return *std::move(error);
    // The position the new kind will have once it is appended at the end. Both indexes and the
    // sprites refer to it before then, so nothing may look the kind up in between.
    const auto index = static_cast<std::int32_t>(types.size());
    id_index[*free - id::kFirst] = index;
    claim_sprites(sprite_owner, type, index);
    BuildingType added = type;
    added.id = *free;
    added.record = static_cast<std::uint32_t>(record_index.size());
    added.beach_offset = 0;
    added.mouth_offset = 0;
    added.edge_count = 0;
    added.variant_base = -1;
    record_index.push_back(index);
    types.push_back(std::move(added));
    return *free;
}

namespace fixes {

// Fills two gaps in the table's data and returns a label for each one filled. A kind is changed
// only while it still has the tested value, so a file with its own value keeps it and a second
// call returns an empty list.
std::vector<std::string_view> fix_buildings(BuildingTable& table) {
    std::vector<std::string_view> applied;
    auto kind = [&](std::uint32_t id) -> BuildingType* {
        // by_id gives a const pointer; its distance from the start of types is the position of the
        // entry that may be written to.
        const BuildingType* t = table.by_id(id);
        return t == nullptr ? nullptr : &table.types[static_cast<std::size_t>(t - table.types.data())];
    };
    // Halvoria's table leaves this kind silent while it is built.
    if (BuildingType* t = kind(20503); t != nullptr && t->build_sound == 0) {
        t->build_sound = 92;
        applied.push_back("D-001");
    }
    // Halvoria's table gives this trading kind no flag figure.
    if (BuildingType* t = kind(22221); t != nullptr && t->production_kind == 8 && t->smoke_figures[0] == 0) {
        t->smoke_figures[0] = 60;
        applied.push_back("D-002");
    }
    return applied;
}

}  // namespace fixes

}  // namespace tavro::assets

namespace tavro::assets {

BuildingTable::BuildingTable() = default;
// The indexes hold positions rather than pointers, so they stay right in a copied or moved table.
// After a copy, pointers from by_id still lead into the table they were asked from.
BuildingTable::BuildingTable(const BuildingTable& other) = default;
BuildingTable::BuildingTable(BuildingTable&& other) noexcept = default;
BuildingTable& BuildingTable::operator=(const BuildingTable& other) = default;
BuildingTable& BuildingTable::operator=(BuildingTable&& other) noexcept = default;
BuildingTable::~BuildingTable() = default;

}  // namespace tavro::assets
