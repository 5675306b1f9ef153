/*
 * Works out which public buildings reach each house, and lets houses gain and lose residents
 * accordingly. update_services stores the result in the house as market, market distance, service
 * bits and needs_met; growth_rate reads these together with the city's supply and satisfaction, so
 * they must be up to date before advance_houses runs. A house whose turn has come then grows,
 * declines or is abandoned, which may change its class, move residents to neighbours or leave a
 * ruin. Houses hold residents in fractions of kResidentUnit while cities count whole ones, so each
 * change to a house has to be matched in its city's count.
 */
#include "sim/towns/house_services.h"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/building_table.h"
#include "sim/disasters/disasters.h"
#include "sim/paths/catchment.h"
#include "sim/towns/town_numbers.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace {

using namespace town_numbers;

constexpr std::int32_t kProdMarket = 7;
constexpr std::int32_t kProdHouse = 13;
constexpr std::uint8_t kNoneRuin = 255;
// An upgrade slot holds the coordinates of the house that claimed it; this value in both of them
// marks it as free.
constexpr std::uint16_t kFreeSlot = 0xFFFF;
constexpr std::uint8_t kShortfall = 87;  // a class this content or less falls back

// clang-format off
constexpr std::array<std::int32_t, 129> kSatisfactionDecline = {
    108, 106, 104, 103, 101, 100, 98, 97, 95, 94, 92, 91, 89, 88, 86, 85, 83, 82, 80, 79, 77, 76, 74, 73, 71, 70, 68, 67, 65, 64, 62, 61, 59, 58, 56, 55, 53, 52, 51, 49, 48, 46, 45, 43, 42, 40, 39, 37, 36, 34, 33, 32, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 24, 24, 23, 23, 22, 22, 21, 21, 20, 20, 19, 19, 18, 17, 17, 16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 11, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0};
// Loss by main supply, indexed by the supply capped at kFull: 192 with none, down to 0 at the end
// of the table. kSatisfactionDecline above is read the same way with the satisfaction of the
// house's class, and starts at 108.
constexpr std::array<std::int32_t, 129> kFoodDecline = {
    192, 189, 186, 184, 181, 179, 176, 174, 171, 169, 166, 164, 161, 159, 156, 154, 151, 149, 146, 144, 141, 139, 136, 134, 131, 129, 126, 124, 121, 119, 116, 114, 111, 109, 106, 104, 101, 99, 96, 94, 91, 89, 86, 84, 81, 79, 76, 74, 71, 69, 66, 64, 62, 61, 60, 59, 57, 56, 55, 54, 53, 51, 50, 49, 48, 46, 45, 44, 43, 42, 40, 39, 38, 37, 36, 34, 33, 32, 31, 29, 28, 27, 26, 25, 23, 22, 21, 20, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 1, 0, 0};
// clang-format on
constexpr std::array<std::int32_t, 7> kDistanceGrowth = {160, 152, 145, 137, 130, 122, 115};
// Weights in 128ths, by market distance: at index 0 a loss counts 102/128, about 0.8 times, and at
// index 6 it counts 192/128, or 1.5 times.
constexpr std::array<std::int32_t, 7> kDistanceDecline = {102, 110, 119, 128, 149, 170, 192};
// Indexed by the disaster bits of the house's services. Index 3 adds no loss of its own, yet it
// still rules out growth, because growth_rate asks for those bits to be 0.
constexpr std::array<std::int32_t, 4> kDisasterLoss = {0, 256, 192, 0};

// One row per service class. Each entry is a group of alternatives of which one is enough, and all
// groups of a row must be met: class 1 needs a market and either a chapel or a church. The zeros
// that fill up a row are skipped by the readers.
constexpr std::array<std::array<std::uint64_t, 6>, 5> kServiceNeeds = {{
    {service::kMarket | service::kWarehouse},
    {service::kMarket, service::kChapel | service::kChurch},
    {service::kMarket, service::kTavern, service::kChapel | service::kChurch,
     service::kSchool | service::kUniversity},
    {service::kMarket, service::kTavern, service::kChurch, service::kSchool | service::kUniversity,
     service::kBathHouse},
    {service::kMarket, service::kTavern, service::kChurch, service::kUniversity, service::kBathHouse,
     service::kTheatre},
}};

// Market distance classes for tile offsets of 0 to 16 on each axis, symmetric in dx and dy.
struct Tables {
    std::array<std::array<std::uint8_t, 17>, 17> distance{};

    Tables() {
        for (std::uint32_t dx = 0; dx <= 16; ++dx) {
            for (std::uint32_t dy = 0; dy <= 16; ++dy) {
                std::uint32_t d = 0;
                // Finds three eighths of the straight-line distance, rounded to the nearest whole
                // number, with integers only. For offsets 3 and 4 the left side is 9 × 25 = 225;
                // the right side is 16, 144 and then 400, so the loop stops at 2, which is 1.875
                // rounded.
                while (9 * (dx * dx + dy * dy) >= (8 * d + 4) * (8 * d + 4)) {
                    ++d;
                }
                distance[dx][dy] = static_cast<std::uint8_t>(d);
            }
        }
    }
};

const Tables& tables() {
    // Built at the first call and shared from then on; the language makes this initialisation safe
    // when several threads arrive together.
    static const Tables made;
    return made;
}

// The service mask a production kind gives when its type names none.
std::uint64_t kind_services(std::int32_t production_kind) {
    // Kind 7, the market, yields 0 here because services_on records it in Source::market and not
    // in the mask.
    switch (production_kind) {
        case 8:
            return service::kWarehouse;
        case 17:
            return service::kTavern;
        case 18:
            return service::kChapel;
        case 19:
            return service::kChurch;
        case 20:
            return service::kBathHouse;
        case 21:
            return service::kTheatre;
        case 22:
            return service::kClinic;
        case 23:
            return service::kSchool;
        case 24:
            return service::kUniversity;
        case 25:
            return service::kGallows;
        case 26:
            return service::kFireWell;
        default:
            return 0;
    }
}

// The panel bits a service bit shows as.
std::uint32_t panel_bits(std::uint64_t bit) {
    // Expects a single bit; a mask with several set matches no case and gives 0. A church also
    // lights the chapel's panel bit and a university the school's, since the greater building
    // covers the lesser need.
    switch (bit) {
        case service::kMarket:
            return 1u << 0;
        case service::kChapel:
            return 1u << 1;
        case service::kChurch:
            return 1u << 1 | 1u << 4;
        case service::kSchool:
            return 1u << 2;
        case service::kUniversity:
            return 1u << 2 | 1u << 7;
        case service::kTavern:
            return 1u << 3;
        case service::kBathHouse:
            return 1u << 5;
        case service::kTheatre:
            return 1u << 6;
        case service::kClinic:
            return 1u << 8;
        case service::kGallows:
            return 1u << 9;
        case service::kFireWell:
            return 1u << 15;
        default:
            return 0;
    }
}

// Reduces a group of alternatives to the one panel bit that stands for it. The market wins
// whenever it is among them; otherwise the lowest service bit is taken, and of its panel bits the
// highest. For a church alone, panel bits 1 and 4 give bit 4, so the panel asks for the church and
// not for the chapel.
std::uint32_t required_bit(std::uint64_t mask) {
    if ((mask & service::kMarket) != 0) {
        return 1;
    }
    const std::uint64_t lowest = mask & (~mask + 1);
    const std::uint32_t bits = panel_bits(lowest);
    return bits == 0 ? 0 : std::uint32_t{1} << (31 - std::countl_zero(bits));
}

// The market is kept in a field of its own and joins the mask as bit 15, so `market` must hold 0
// or 1.
std::uint64_t need_mask(const House& house) {
    return (std::uint64_t{house.market} << 15) | house.services;
}

// Every non-zero group must share at least one bit with the mask. A list that is empty or all
// zeros is therefore met by any house.
bool meets(std::uint64_t mask, const std::uint64_t* groups, std::size_t count) {
    for (std::size_t g = 0; g < count; ++g) {
        if (groups[g] != 0 && (mask & groups[g]) == 0) {
            return false;
        }
    }
    return true;
}

// A building that serves houses, cut down to what the distance test needs. Width and height are
// those after rotation.
struct Source {
    std::uint16_t island = 0;
    std::uint8_t city = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t radius = 0;
    std::uint64_t mask = 0;
    bool market = false;
};

// Distance in tiles along one axis from the middle of a source (start s, extent e) to the nearest
// tile of a house (start h, extent n), and 0 when the middle lies within the house's span. A
// source of 3 from 10 has its middle at 11: a house on 15 and 16 is 4 away, and so is one on 6 and
// 7. The extent must be at least 1, as e - 1 is unsigned.
std::uint32_t axis_distance(std::uint32_t s, std::uint32_t e, std::uint32_t h, std::uint32_t n) {
    std::uint32_t c = s + (e - 1) / 2;
    if (c < h + n) {
        // An even extent has two middle tiles, and the one nearer the house counts. A source on 10
        // and 11 measures from 11 towards a house at 15, but from 10 towards one on 6 and 7.
        if (e % 2 == 0) {
            ++c;
        }
        return c < h ? h - c : 0;
    }
    return c - (h + n - 1);
}

// A null set stands for all cities, an empty one for none.
bool wanted(const CitySet* cities, std::uint8_t city) {
    return cities == nullptr || cities->contains(city);
}

// The footprint of the building whose origin is (x, y), after its rotation.
std::pair<std::uint32_t, std::uint32_t> extents(const assets::BuildingTable& buildings, const IslandMap& map,
                                                std::uint32_t x, std::uint32_t y, std::uint32_t fallback) {
    if (x >= map.width || y >= map.height) {
        return {fallback, fallback};
    }
    const MapCell& cell = map.cell(x, y);
    const assets::BuildingType* type = type_of_cell(buildings, cell);
    if (type == nullptr) {
        return {fallback, fallback};
    }
    // An odd rotation is a quarter turn and swaps the sides: a type of 2 × 3 then covers 3 × 2.
    return (cell.rotation & 1) != 0 ? std::pair{type->size_y, type->size_x}
                                    : std::pair{type->size_x, type->size_y};
}

// Runs in two passes: first the service buildings are collected from the productions and sorted by
// island and city, then each selected house is matched against its own city's buildings. A null
// `island` or `cities` leaves that side unrestricted, and houses outside the selection keep their
// marks.
void services_on(World& world, const assets::BuildingTable& buildings, const std::uint16_t* island,
                 const CitySet* cities) {
    if (cities != nullptr && cities->empty()) {
        return;
    }
    std::vector<Source> sources;
    for (const Production& p : world.productions) {
        if (p.in_use == 0 || (island != nullptr && p.island != *island) || p.island >= world.islands.size()) {
            continue;
        }
        const IslandMap& map = world.islands[p.island].map;
        if (p.x >= map.width || p.y >= map.height) {
            continue;
        }
        const MapCell& cell = map.cell(p.x, p.y);
        const assets::BuildingType* type = type_of_cell(buildings, cell);
        if (type == nullptr || !wanted(cities, cell.city)) {
            continue;
        }
        Source s;
        // A type's own mask outranks its kind: a building of kind 7 that names a mask is an
        // ordinary source of those bits and does not count as a market.
        s.market = type->service_mask == 0 && type->production_kind == kProdMarket;
        s.mask = type->service_mask != 0 ? type->service_mask : kind_services(type->production_kind);
        if (!s.market && s.mask == 0) {
            continue;
        }
        s.island = p.island;
        // The city is the one noted in the map cell under the building's origin, so the map must
        // be current when services are worked out.
        s.city = cell.city;
        s.x = p.x;
        s.y = p.y;
        std::tie(s.width, s.height) = extents(buildings, map, p.x, p.y, 1);
        s.radius = type->radius;
        sources.push_back(s);
    }
    // Island and city packed into one number, for example island 3 and city 2 as 3 × 256 + 2 =
    // 770. The sort and the search below must use the same key.
    const auto key = [](const Source& s) { return std::uint32_t{s.island} << 8 | s.city; };
    std::stable_sort(sources.begin(), sources.end(),
                     [&](const Source& a, const Source& b) { return key(a) < key(b); });
    const Tables& t = tables();
    for (House& house : world.houses) {
        if ((island != nullptr && house.island != *island) || house.island >= world.islands.size() ||
            !wanted(cities, house.city)) {
            continue;
        }
        const auto [w, h] = extents(buildings, world.islands[house.island].map, house.x, house.y, 2);
        // Everything but the disaster bits is worked out afresh, so a service whose building has
        // gone disappears and a repeated run gives the same result.
        house.services &= service::kDisaster;
        house.market_distance = kNoMarket;
        house.market = 0;
        const std::uint32_t wanted_key = std::uint32_t{house.island} << 8 | house.city;
        auto it = std::lower_bound(sources.begin(), sources.end(), wanted_key,
                                   [&](const Source& s, std::uint32_t k) { return key(s) < k; });
        for (; it != sources.end() && key(*it) == wanted_key; ++it) {
            const Source& s = *it;
            const std::uint32_t dx = axis_distance(s.x, s.width, house.x, w);
            const std::uint32_t dy = axis_distance(s.y, s.height, house.y, h);
            // The radius is tested first because circle_table is indexed with dy. Its entry is the
            // widest dx still inside the circle in that row.
            if (dx > s.radius || dy > s.radius || dx > circle_table(s.radius)[dy]) {
                continue;
            }
            if (s.market) {
                house.market = 1;
                // The nearest market counts. Starting from kNoMarket also caps the result, so a
                // market in range but far off reads no worse than having none.
                house.market_distance =
                    std::min(house.market_distance, t.distance[std::min(dx, 16u)][std::min(dy, 16u)]);
            } else {
                house.services |= s.mask;
            }
        }
        // Has to follow the loop, as it judges the market and service bits just collected.
        // growth_rate relies on this stored answer.
        house.needs_met = has_services(house, buildings, house.resident_class) ? 1 : 0;
    }
}

// The most residents a house of the class holds, in the same fractions as House::residents. An
// unknown class holds 0.
std::uint32_t class_maximum(const assets::BuildingTable& buildings, std::uint32_t resident_class) {
    if (resident_class >= buildings.classes.size()) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t{buildings.classes[resident_class].max_per_house} * kResidentUnit, kMaxU32));
}

// `missing` is the answer for a class the city keeps no figure for; the callers here pass kFull,
// so such a class counts as content.
std::uint8_t satisfaction(const City& city, std::size_t resident_class, std::uint8_t missing) {
    return resident_class < city.class_satisfaction.size() ? city.class_satisfaction[resident_class]
                                                           : missing;
}

bool slot_free(const City::UpgradeSlot& slot) {
    return slot.a == kFreeSlot && slot.b == kFreeSlot;
}

// The house's residents move from `before` to `after` in its class's count.
void recount(City& city, std::uint8_t resident_class, std::uint32_t before, std::uint32_t after) {
    // Each total is rounded down to whole residents before the count changes. Going from 1.9 to
    // 2.1 residents raises it by one, although the difference is only 0.2; dividing the difference
    // would let the count drift.
    lower_residents(city, resident_class, before / kResidentUnit);
    raise_residents(city, resident_class, after / kResidentUnit);
}

// One draw of stream 0: a variant of the type, or the type itself.
const assets::BuildingType& random_variant(World& world, const assets::BuildingTable& buildings,
                                           const assets::BuildingType& type) {
    const std::uint32_t count = std::max<std::uint32_t>(type.edge_count, 1);
    // Draws even when the type has a single form, so each call takes exactly one number from the
    // stream. Other code sharing stream 0 depends on that count: an extra or skipped draw shifts
    // all later results.
    const std::uint64_t v = world.random[0].below(count);
    // Variants lie edge_add records apart: from record 40 with a spacing of 2, a draw of 3 gives
    // record 46. If no such record exists, the type itself is used.
    const std::uint64_t record = type.record + v * type.edge_add;
    if (record <= kMaxU32) {
        if (const assets::BuildingType* variant = buildings.by_record(static_cast<std::uint32_t>(record))) {
            return *variant;
        }
    }
    return type;
}

bool beach_piece(const assets::BuildingType* type) {
    return type != nullptr && type->kind >= 23 && type->kind <= 27;
}

bool passable_for_carts(const assets::BuildingTable& buildings, const MapCell& cell) {
    const assets::BuildingType* type = type_of_cell(buildings, cell);
    if (type == nullptr) {
        return false;
    }
    if (type->kind == building_kind::kRoad || type->kind == building_kind::kBridge) {
        return true;
    }
    // Roads and bridges always count, whereas a gate counts only while it is walkable for the road
    // class.
    return type->kind == building_kind::kGate && walkable(*type, cell, WalkClass::road);
}

// Carries out the turn of one house: growth_rate decides, and one of grow, decline or abandon
// follows. The neighbour list lives in the caller's scratch, which must outlive this object.
class HouseStep {
public:
    HouseStep(World& world, const assets::BuildingTable& buildings, std::vector<HouseEvent>* events,
              HouseScratch& scratch)
        : world_(world),
          buildings_(buildings),
          events_(events),
          visitor_(world, buildings, scratch),
          neighbours_(scratch.neighbours) {}

    void turn(TilePos at, std::uint16_t island);

private:
    void grow(City& city, House& house, std::int32_t rate);
    void decline(City& city, House& house, std::int32_t rate);
    // Removes the house from the world, so its reference must not be used after this call.
    void abandon(City& city, House& house);
    void emit(HouseEvent::Kind kind, const House& house, std::uint8_t resident_class) {
        if (events_ != nullptr) {
            events_->push_back(HouseEvent{kind, house.island, house.x, house.y, resident_class});
        }
    }

    World& world_;
    const assets::BuildingTable& buildings_;
    std::vector<HouseEvent>* events_;
    HouseVisitor visitor_;
    std::vector<TilePos>& neighbours_;
};

void HouseStep::turn(TilePos at, std::uint16_t island) {
    // Looked up by position, because turns taken earlier in the same round may have removed
    // houses; a missing one simply loses its turn.
    House* house = world_.house(island, static_cast<std::uint16_t>(at.x), static_cast<std::uint16_t>(at.y));
    if (house == nullptr) {
        return;
    }
    City* city = world_.city(island, house->city);
    if (city == nullptr || city->owner >= world_.players.size() ||
        world_.players[city->owner].kind == PlayerKind::nobody) {
        return;
    }
    const std::int32_t rate = growth_rate(*city, *house);
    // Compares with the rate left by the previous house turn in this city, and so must run before
    // monument_credit is overwritten below. The time is noted when the rate goes from zero or less
    // to above zero.
    if (rate > 0 && city->monument_credit <= 0) {
        city->monument_time = static_cast<std::int64_t>(
            std::min<std::uint64_t>(world_.time_ms, std::numeric_limits<std::int64_t>::max()));
    }
    city->monument_credit = rate;
    if (rate == 0) {
        return;
    }
    // Less than one whole resident means the house is given up, even at a positive rate. A rate of
    // 0 has returned above, so such a house stands until its rate moves.
    if (house->residents < kResidentUnit) {
        abandon(*city, *house);
    } else if (rate > 0) {
        grow(*city, *house, rate);
    } else {
        decline(*city, *house, rate);
    }
}

void HouseStep::grow(City& city, House& house, std::int32_t rate) {
    const std::uint32_t before = house.residents;
    const std::uint8_t c = house.resident_class;
    const std::uint32_t highest = class_maximum(buildings_, c);
    // Growth is proportional to the whole residents: a rate of 160 with 10 of them adds 160 × 10 ×
    // 6 / 128 = 75 units of a fraction.
    const std::uint64_t gain = (std::uint64_t(rate) * (before / kResidentUnit) * 6) >> 7;
    auto grown = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{before} + gain, kMaxU32));
    const std::size_t next = std::size_t{c} + 1;
    // A house that outgrows its class may move up, one house at a time for each target class and
    // city. The first such turn claims the slot, and a later one, once the city's house_round has
    // changed, acts on the claim. Until then, or while another house holds the slot, the house is
    // merely capped at its maximum below.
    if (grown > highest && next < buildings_.classes.size()) {
        if (city.upgrade_slots.size() <= next) {
            city.upgrade_slots.resize(next + 1);
        }
        City::UpgradeSlot& slot = city.upgrade_slots[next];
        const auto next_class = static_cast<std::uint8_t>(next);
        if (slot_free(slot)) {
            slot.value = grown / kResidentUnit;
            slot.a = house.x;
            slot.b = house.y;
            house.claim_step = city.house_round;
        } else if (slot.a == house.x && slot.b == house.y && city.house_round != house.claim_step) {
            // Position and island are kept by value so that the house can be looked up again after
            // the calls that change other houses and the map.
            const TilePos origin{house.x, house.y};
            const std::uint16_t island = house.island;
            neighbours_ = visitor_.neighbours(house);
            const std::uint32_t next_highest = class_maximum(buildings_, next_class);
            const bool has_next = next < city.residents.size() && city.residents[next] > 0;
            if (city.main_supply == kFull && satisfaction(city, next, kFull) == kFull) {
                if (has_next) {
                    const std::uint32_t half = grown / 2;
                    // hand_over returns what found no place, so only the part taken in is
                    // subtracted. With 100 grown, 50 are offered; if neighbours of the higher
                    // class take 30, 20 come back and 70 stay.
                    grown -=
                        half - visitor_.hand_over(city, island, neighbours_, next_class, half, next_highest);
                }
                House& self = *world_.house(island, static_cast<std::uint16_t>(origin.x),
                                            static_cast<std::uint16_t>(origin.y));
                const assets::BuildingType* type = buildings_.first_house(next);
                // The house must still be over its maximum after the hand-over. pay_materials
                // stands last because it takes the goods as soon as it succeeds; a condition
                // placed after it could fail with the goods already spent.
                if (!city.material_lock && grown > highest && type != nullptr &&
                    has_services(self, buildings_, next_class) && visitor_.pay_materials(city, *type)) {
                    // The residents leave the old class's count before rebuild changes the class,
                    // and join the new one or return to the old one afterwards. Both steps use the
                    // unchanged self.residents; the growth itself is booked by recount at the end.
                    lower_residents(city, c, self.residents / kResidentUnit);
                    if (visitor_.rebuild(self, next_class)) {
                        raise_residents(city, next_class, self.residents / kResidentUnit);
                        emit(HouseEvent::Kind::upgraded, self, next_class);
                    } else {
                        raise_residents(city, c, self.residents / kResidentUnit);
                    }
                }
            }
            House& self = *world_.house(island, static_cast<std::uint16_t>(origin.x),
                                        static_cast<std::uint16_t>(origin.y));
            // Read again, as the house may have moved up just now. If nobody lives in the class
            // above the present one, up to a quarter of the residents goes to neighbours of the
            // same class that are at most half full.
            const std::size_t now = self.resident_class;
            const bool next_lived = now + 1 < city.residents.size() && city.residents[now + 1] > 0;
            if (!next_lived && grown > class_maximum(buildings_, self.resident_class)) {
                const std::uint32_t quarter = grown / 4;
                const std::uint32_t limit = class_maximum(buildings_, self.resident_class) / 2;
                grown -= quarter -
                         visitor_.hand_over(city, island, neighbours_, self.resident_class, quarter, limit);
            }
            // Given up whether or not the upgrade came about, so that the next house may claim it.
            city.upgrade_slots[next] = City::UpgradeSlot{};
            House& after = *world_.house(island, static_cast<std::uint16_t>(origin.x),
                                         static_cast<std::uint16_t>(origin.y));
            // The limit is that of the class the house has now, which after an upgrade is the
            // higher one.
            grown = std::min(grown, class_maximum(buildings_, after.resident_class));
            recount(city, after.resident_class, after.residents, grown);
            after.residents = grown;
            return;
        }
    }
    grown = std::min(grown, class_maximum(buildings_, house.resident_class));
    recount(city, house.resident_class, house.residents, grown);
    house.residents = grown;
}

void HouseStep::decline(City& city, House& house, std::int32_t rate) {
    const std::uint32_t before = house.residents;
    // The rate is negative here and is widened before its sign is turned. At -96 with 8 whole
    // residents the loss is 96 × 8 × 4 / 128 = 24 units.
    const std::uint64_t loss = (std::uint64_t(-std::int64_t{rate}) * (before / kResidentUnit) * 4) >> 7;
    std::uint32_t left = before - static_cast<std::uint32_t>(std::min<std::uint64_t>(loss, before));
    const std::uint8_t c = house.resident_class;
    const TilePos origin{house.x, house.y};
    const std::uint16_t island = house.island;
    // Unmet needs or a discontented class cost the house its class, but only once the remaining
    // residents fit the lower class's maximum. Until then it just shrinks turn by turn.
    if (house.needs_met == 0 || satisfaction(city, c, kFull) <= kShortfall) {
        if (c > 0 && left <= class_maximum(buildings_, c - 1)) {
            // Taken out under the old class and put back under whatever class the house has after
            // rebuild, so the counts stay right even when the rebuilding fails. Any upgrade claim
            // of the house lapses as well.
            lower_residents(city, c, before / kResidentUnit);
            free_upgrade_slots(city, house.x, house.y);
            const auto lower = static_cast<std::uint8_t>(c - 1);
            if (visitor_.rebuild(house, lower)) {
                house.needs_met = has_services(house, buildings_, lower) ? 1 : 0;
                emit(HouseEvent::Kind::downgraded, house, lower);
            }
            raise_residents(city, house.resident_class, before / kResidentUnit);
        }
    } else if (c > 0 && left < class_maximum(buildings_, c) / 2) {
        // A house that has its services but is less than half full tries to send all its residents
        // to neighbours of its class. What they cannot take stays; if less than one resident is
        // left, a later turn abandons the house.
        neighbours_ = visitor_.neighbours(house);
        left = visitor_.hand_over(city, island, neighbours_, c, left, class_maximum(buildings_, c));
    }
    House& self =
        *world_.house(island, static_cast<std::uint16_t>(origin.x), static_cast<std::uint16_t>(origin.y));
    // self.residents still holds the figure from before the loss, which recount needs as its
    // starting point.
    recount(city, self.resident_class, self.residents, left);
    self.residents = left;
}

void HouseStep::abandon(City& city, House& house) {
    const std::uint8_t c = house.resident_class;
    const std::uint16_t island = house.island;
    const TilePos origin{house.x, house.y};
    lower_residents(city, c, house.residents / kResidentUnit);
    house.residents = 0;
    free_upgrade_slots(city, house.x, house.y);
    IslandMap& map = world_.islands[island].map;
    const MapCell* cell = house.x < map.width && house.y < map.height ? &map.cell(house.x, house.y) : nullptr;
    const assets::BuildingType* type = cell != nullptr ? type_of_cell(buildings_, *cell) : nullptr;
    if (type != nullptr && type->ruin != kNoneRuin) {
        // Measured before the first tile is replaced, since the footprint is read from the origin
        // cell that the loop overwrites.
        const auto [w, h] = extents(buildings_, map, house.x, house.y, 0);
        for (std::uint32_t y = house.y; w != 0 && y < std::uint32_t{house.y} + h && y < map.height; ++y) {
            for (std::uint32_t x = house.x; x < std::uint32_t{house.x} + w && x < map.width; ++x) {
                // Each tile of the footprint gets its own ruin piece with its own random draw, and
                // the ground beneath it decides between the beach and the inland form.
                const bool beach = beach_piece(type_of_cell(buildings_, map.ground_cell(x, y)));
                const assets::BuildingType* ruin = buildings_.ruin_record(type->ruin, beach);
                if (ruin == nullptr) {
                    continue;
                }
                const assets::BuildingType& piece = random_variant(world_, buildings_, *ruin);
                (void)map.replace(piece, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                  map.cell(x, y).rotation, 0);
            }
        }
    }
    // Needs the house's fields and therefore precedes its removal. The class is passed separately,
    // as it was on entry.
    emit(HouseEvent::Kind::abandoned, house, c);
    forget_disaster(world_, island, origin);
    world_.remove_house(island, static_cast<std::uint16_t>(origin.x), static_cast<std::uint16_t>(origin.y));
}

}  // namespace

// Offsets beyond 16 count as 16, so (40, 0) falls into the same class as (16, 0), which is 6.
std::uint8_t distance_class(std::uint32_t dx, std::uint32_t dy) {
    return tables().distance[std::min(dx, 16u)][std::min(dy, 16u)];
}

void update_services(World& world, const assets::BuildingTable& buildings) {
    services_on(world, buildings, nullptr, nullptr);
}

void update_services(World& world, const assets::BuildingTable& buildings, std::uint16_t island) {
    services_on(world, buildings, &island, nullptr);
}

// Houses of the island's other cities keep the marks of their last update.
void update_services(World& world, const assets::BuildingTable& buildings, std::uint16_t island,
                     const CitySet& cities) {
    services_on(world, buildings, &island, &cities);
}

// Positive for growth, negative for decline, 0 for standing still. It changes nothing and relies
// on the marks update_services left in the house.
std::int32_t growth_rate(const City& city, const House& house) {
    std::uint8_t s = 0;
    // Without a market, a house above class 0 counts as wholly unsatisfied, while class 0 keeps
    // its city's figure.
    if (house.market != 0) {
        s = satisfaction(city, house.resident_class, kFull);
    } else if (house.resident_class == 0) {
        s = satisfaction(city, 0, kFull);
    }
    s = std::min(s, kFull);
    // Food reaches a house through a market or a warehouse; without either, even a full city store
    // counts as 0.
    const bool fed = house.market != 0 || (house.services & service::kWarehouse) != 0;
    const std::uint8_t f = fed ? std::min(city.main_supply, kFull) : 0;
    const auto k = static_cast<std::size_t>(house.services & service::kDisaster);
    const std::size_t d = std::min<std::size_t>(house.market_distance, kNoMarket);
    const std::int32_t m = house.needs_met != 0 ? 1 : 0;
    // The only branch that can answer a positive rate. Good values short of full, or a disaster in
    // the city, hold the house steady at 0 instead of shrinking it.
    if (f >= 88 && s >= 108 && m == 1 && k == 0) {
        return f == kFull && s == kFull && city.disaster_count <= 0 ? kDistanceGrowth[d] : 0;
    }
    // Cannot exceed 0: met needs just cancel the closing 64, and everything else is subtracted.
    // With no food, no satisfaction, distance index 6, unmet needs and no disaster it gives 0 -
    // (300 × 192 / 128) - 0 - 64 = -514.
    return m * 64 - ((kFoodDecline[f] + kSatisfactionDecline[s]) * kDistanceDecline[d] >> 7) -
           kDisasterLoss[k] - 64;
}

// Classes beyond the table stand for themselves.
std::uint8_t service_class(const assets::BuildingTable& buildings, std::uint8_t resident_class) {
    return resident_class < buildings.classes.size() ? buildings.classes[resident_class].service_class
                                                     : resident_class;
}

bool has_services(const House& house, const assets::BuildingTable& buildings, std::uint8_t resident_class) {
    // A list given by the class itself replaces the built-in needs altogether, so an empty list
    // means that the class needs nothing.
    if (resident_class < buildings.classes.size() && buildings.classes[resident_class].public_buildings) {
        const std::vector<std::uint64_t>& list = *buildings.classes[resident_class].public_buildings;
        return meets(need_mask(house), list.data(), list.size());
    }
    return has_services(house, service_class(buildings, resident_class));
}

bool has_services(const House& house, std::uint8_t resident_class) {
    // Classes above 4 are held to the needs of the last row.
    const auto& row = kServiceNeeds[std::min<std::size_t>(resident_class, 4)];
    return meets(need_mask(house), row.data(), row.size());
}

std::uint32_t panel_services(const House& house) {
    std::uint32_t bits = house.market != 0 ? panel_bits(service::kMarket) : 0;
    // Bits are passed one at a time, as panel_bits does not understand combined masks. Bits 0 and
    // 1 are left out, and the market comes from its own field above.
    for (std::uint32_t b = 2; b < 16; ++b) {
        const std::uint64_t bit = std::uint64_t{1} << b;
        if ((house.services & bit) != 0 && bit != service::kMarket) {
            bits |= panel_bits(bit);
        }
    }
    return bits;
}

// Chooses between the class's own list and the built-in needs just as has_services does; the two
// must be changed together, or the panel would ask for other buildings than the rule.
std::uint32_t required_panel_services(const assets::BuildingTable& buildings, std::uint8_t resident_class) {
    if (resident_class < buildings.classes.size() && buildings.classes[resident_class].public_buildings) {
        std::uint32_t bits = 0;
        for (const std::uint64_t mask : *buildings.classes[resident_class].public_buildings) {
            if (mask != 0) {
                bits |= required_bit(mask);
            }
        }
        return bits;
    }
    return required_panel_services(service_class(buildings, resident_class));
}

std::uint32_t required_panel_services(std::uint8_t resident_class) {
    // The panel shows no needs for such a class, although has_services judges it by the last row.
    if (resident_class > 4) {
        return 0;
    }
    std::uint32_t bits = 0;
    for (const std::uint64_t mask : kServiceNeeds[resident_class]) {
        if (mask != 0) {
            bits |= required_bit(mask);
        }
    }
    return bits;
}

// Lists the origins of other houses of the same city that can be reached over ground within this
// house's catchment, in the order the search meets them. The list belongs to the visitor and is
// overwritten by the next call, so callers copy it.
const std::vector<TilePos>& HouseVisitor::neighbours(const House& house) {
    found_.clear();
    if (house.island >= world_.islands.size()) {
        return found_;
    }
    const IslandMap& map = world_.islands[house.island].map;
    if (house.x >= map.width || house.y >= map.height) {
        return found_;
    }
    const MapCell& origin_cell = map.cell(house.x, house.y);
    const assets::BuildingType* type = type_of_cell(buildings_, origin_cell);
    if (type == nullptr) {
        return found_;
    }
    const TilePos origin{house.x, house.y};
    const auto [w, h] = extents(buildings_, map, house.x, house.y, 2);
    finder_.begin(map, buildings_, catchment_of(*type, origin_cell.rotation, origin), WalkClass::ground, 0,
                  true);
    finder_.open_footprint(origin, w, h);
    const TilePos corner = finder_.origin();
    for (std::uint32_t row = 0; row < finder_.height(); ++row) {
        for (std::uint32_t col = 0; col < finder_.width(); ++col) {
            const TilePos tile{corner.x + static_cast<std::int32_t>(col),
                               corner.y + static_cast<std::int32_t>(row)};
            if (!finder_.inside(tile) || tile.x < 0 || tile.y < 0 ||
                static_cast<std::uint32_t>(tile.x) >= map.width ||
                static_cast<std::uint32_t>(tile.y) >= map.height) {
                continue;
            }
            // The house's own tiles must not become goals, or it would be found as its own
            // neighbour.
            const bool own = tile.x >= origin.x && tile.y >= origin.y &&
                             static_cast<std::uint32_t>(tile.x - origin.x) < w &&
                             static_cast<std::uint32_t>(tile.y - origin.y) < h;
            const MapCell& cell =
                map.cell(static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
            const assets::BuildingType* piece = type_of_cell(buildings_, cell);
            if (!own && piece != nullptr && piece->production_kind == kProdHouse && cell.city == house.city) {
                finder_.set(tile, PathFinder::Cell::goal);
            }
        }
    }
    std::size_t targets = 0;
    (void)finder_.search(origin, [&](TilePos tile) {
        // Counts goal tiles, not houses: a house met on two tiles uses up two of kMostNeighbours,
        // so the list may end up shorter than that.
        ++targets;
        // Houses are known by their origin, so a tile is first traced back to the building it
        // belongs to. The search may meet the same house on several tiles, hence the test against
        // those already found.
        const SubTile building =
            map.sub_tile(buildings_, static_cast<std::uint32_t>(tile.x), static_cast<std::uint32_t>(tile.y));
        const TilePos at{static_cast<std::int32_t>(building.x), static_cast<std::int32_t>(building.y)};
        if (building.type != nullptr && at != origin &&
            world_.house(house.island, static_cast<std::uint16_t>(at.x), static_cast<std::uint16_t>(at.y)) !=
                nullptr &&
            std::find(found_.begin(), found_.end(), at) == found_.end()) {
            found_.push_back(at);
        }
        return targets >= kMostNeighbours;
    });
    return found_;
}

// Spreads `amount` over the listed houses of the given class and returns what found no place.
// `limit` decides who may receive, but a receiver is filled up to the class maximum: with a
// maximum of 100, a neighbour at 40 takes 60 of 80 and 20 go on to the next. Only the receivers'
// side of the city count is changed here; the giver's is the caller's task.
std::uint32_t HouseVisitor::hand_over(City& city, std::uint16_t island,
                                      const std::vector<TilePos>& neighbours, std::uint8_t resident_class,
                                      std::uint32_t amount, std::uint32_t limit) {
    const std::uint32_t highest = class_maximum(buildings_, resident_class);
    for (const TilePos at : neighbours) {
        if (amount == 0) {
            break;
        }
        House* other =
            world_.house(island, static_cast<std::uint16_t>(at.x), static_cast<std::uint16_t>(at.y));
        if (other == nullptr || other->resident_class != resident_class || other->residents > limit ||
            other->residents >= highest) {
            continue;
        }
        const std::uint32_t take = std::min(highest - other->residents, amount);
        recount(city, resident_class, other->residents, other->residents + take);
        other->residents += take;
        amount -= take;
    }
    return amount;
}

// Puts a random house form of the class on the map, turned towards a road, and then changes the
// house's class. Residents and city counts are left to the caller. The answer is false, with the
// class unchanged, when there is no such house type or the map refuses the building.
bool HouseVisitor::rebuild(House& house, std::uint8_t resident_class) {
    const assets::BuildingType* first = buildings_.first_house(resident_class);
    if (first == nullptr || house.island >= world_.islands.size()) {
        return false;
    }
    const assets::BuildingType& type = random_variant(world_, buildings_, *first);
    IslandMap& map = world_.islands[house.island].map;
    if (house.x >= map.width || house.y >= map.height) {
        return false;
    }
    // Named variables rather than a structured binding: the lambdas below
    // capture them, which clang accepts for bindings only from version 16.
    const std::pair<std::uint32_t, std::uint32_t> size = extents(buildings_, map, house.x, house.y, 2);
    const std::int64_t w = size.first;
    const std::int64_t h = size.second;
    const std::int64_t x0 = house.x;
    const std::int64_t y0 = house.y;
    // Takes signed coordinates, because the column or row before a house at the map's edge is -1.
    const auto road_at = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < map.width && y < map.height &&
               passable_for_carts(buildings_,
                                  map.cell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    };
    const auto column = [&](std::int64_t x) {
        for (std::int64_t y = y0; y < y0 + h; ++y) {
            if (road_at(x, y)) return true;
        }
        return false;
    };
    const auto row = [&](std::int64_t y) {
        for (std::int64_t x = x0; x < x0 + w; ++x) {
            if (road_at(x, y)) return true;
        }
        return false;
    };
    // The first side with a road wins, in the order before x, after x, before y, after y; a house
    // without one keeps its rotation. One passable tile along a side is enough.
    std::uint8_t rotation = map.cell(house.x, house.y).rotation;
    if (column(x0 - 1)) {
        rotation = 2;
    } else if (column(x0 + w)) {
        rotation = 0;
    } else if (row(y0 - 1)) {
        rotation = 3;
    } else if (row(y0 + h)) {
        rotation = 1;
    }
    if (!map.replace(type, house.x, house.y, rotation, 0).ok()) {
        return false;
    }
    // Changed only after the map has accepted the building, so that house and map agree on the
    // class.
    house.resident_class = resident_class;
    return true;
}

bool HouseVisitor::pay_materials(City& city, const assets::BuildingType& type) {
    // Goods reserved for other purposes are not available; if more is reserved than stored, the
    // answer is 0 and not a wrapped number.
    const auto unreserved = [&](std::uint8_t ware) -> std::uint64_t {
        const std::uint32_t stock = ware < city.stock.size() ? city.stock[ware] : 0;
        const std::uint32_t reserved = ware < city.reserved.size() ? city.reserved[ware] : 0;
        return stock > reserved ? stock - reserved : 0;
    };
    // Tools, bricks and wood must be free in full before anything is taken, so a refusal costs
    // nothing. Cannons and gold are not part of this test.
    if (unreserved(buildings_.tools_ware) < type.cost_tools ||
        unreserved(buildings_.bricks_ware) < type.cost_bricks ||
        unreserved(buildings_.wood_ware) < type.cost_wood) {
        return false;
    }
    const std::pair<std::uint8_t, std::uint32_t> costs[] = {{buildings_.tools_ware, type.cost_tools},
                                                            {buildings_.bricks_ware, type.cost_bricks},
                                                            {buildings_.wood_ware, type.cost_wood},
                                                            {buildings_.cannons_ware, type.cost_cannons}};
    for (const auto& [ware, cost] : costs) {
        if (ware >= city.stock.size()) {
            continue;
        }
        // No more is taken than the stock holds, which matters for cannons, whose supply was not
        // tested. An amount of 31 or less is neither taken nor entered in the ledger, so stock and
        // ledger stay in step.
        const std::uint32_t amount = std::min(city.stock[ware], cost);
        if (amount > 31) {
            city.stock[ware] -= amount;
            city.ledger.add(ware, GoodsFlow::construction, amount);
        }
    }
    if (city.owner < world_.players.size()) {
        std::int32_t& gold = world_.players[city.owner].gold;
        // Reckoned in 64 bits and clamped, so the cost may push gold below zero but cannot wrap it
        // round.
        gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{gold} - type.cost_money,
                                                                  std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    }
    return true;
}

void advance_houses(World& world, const assets::BuildingTable& buildings, std::uint32_t elapsed_ms,
                    std::vector<HouseEvent>* events) {
    HouseScratch scratch;
    advance_houses(world, buildings, elapsed_ms, events, scratch);
}

// Spreads the houses over 16 groups with clocks of slightly different length, so that they do not
// all take their turns at once. A group whose clock runs out gives each of its houses one turn.
void advance_houses(World& world, const assets::BuildingTable& buildings, std::uint32_t elapsed_ms,
                    std::vector<HouseEvent>* events, HouseScratch& scratch) {
    std::uint32_t due = 0;
    for (std::uint32_t k = 0; k < 16; ++k) {
        // From 15,000 ms for group 0 to 15,960 ms for group 15.
        const std::uint32_t period = 15000 + 64 * k;
        std::uint32_t& clock = world.house_clocks[k];
        clock =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{clock} + elapsed_ms, kMaxU32));
        // One period at most is taken off per call; after a long step the rest stays on the clock
        // and makes the group due again next time.
        if (clock >= period) {
            clock -= period;
            world.house_phases[k] = static_cast<std::uint8_t>((world.house_phases[k] + 1) & 7);
            due |= 1u << k;
        }
    }
    if (due == 0) {
        return;
    }
    std::vector<HouseScratch::Turn>& turns = scratch.turns;
    // All turns are listed before the first is taken, as a turn can remove a house and so disturb
    // a walk over world.houses. Only positions are kept, which stay meaningful when houses move in
    // memory.
    turns.clear();
    for (House& house : world.houses) {
        const std::uint32_t group = house.group & 15u;
        // A cycle equal to the group's phase means the house has had its turn for this period.
        // Phases count from 0 to 7 and start over, so only equality is tested.
        if ((due >> group & 1) == 0 || house.cycle == world.house_phases[group]) {
            continue;
        }
        house.cycle = world.house_phases[group];
        turns.push_back(HouseScratch::Turn{house.island, TilePos{house.x, house.y}});
    }
    HouseStep step(world, buildings, events, scratch);
    for (const HouseScratch::Turn& turn : turns) {
        step.turn(turn.at, turn.island);
    }
}

}  // namespace tavro::sim
