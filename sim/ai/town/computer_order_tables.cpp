// The built-in build lists of the computer players, one per town stage.
#include <array>

#include "sim/ai/town/computer_orders.h"

namespace tavro::sim {

namespace {

using K = ComputerNeed::Kind;
using W = ComputerNeed::When;

// The built-in slots the lists name.
namespace slot {
// These numbers are looked up among the built-in slots, so they must agree with that table: a
// producer entry passes valid() only when its number is a named producer slot, a public one only
// for a named public building or a number in the range of own public slots. Changing a number here
// points each list that uses the name at another building.
constexpr std::uint8_t woodcutter = 1;
constexpr std::uint8_t grain_farm = 3;
constexpr std::uint8_t mill = 4;
constexpr std::uint8_t bakery = 5;
constexpr std::uint8_t quarry = 6;
constexpr std::uint8_t stonemason = 7;
constexpr std::uint8_t chapel = 10;
constexpr std::uint8_t weaving_hut = 12;
constexpr std::uint8_t tavern = 14;
constexpr std::uint8_t school = 16;
constexpr std::uint8_t cattle = 18;
constexpr std::uint8_t butcher = 19;
constexpr std::uint8_t tailor = 27;
constexpr std::uint8_t sheep = 28;
constexpr std::uint8_t fisher = 31;
constexpr std::uint8_t doctor = 34;
constexpr std::uint8_t church = 37;
constexpr std::uint8_t bath_house = 38;
constexpr std::uint8_t college = 49;
constexpr std::uint8_t theatre = 50;
constexpr std::uint8_t gallows = 51;
constexpr std::uint8_t goldsmith = 52;
constexpr std::uint8_t fire_brigade = 53;
}  // namespace slot

// The crops the first colonies are founded for.
namespace good {
// A crop entry keeps this number as its id, and valid() accepts it only when kCropNames has a name
// for it. Spices 47, tobacco 46 and wine 50 are also crops of kCropNeeds, while ore is not in that
// table.
constexpr std::uint8_t ore = 2;
constexpr std::uint8_t spices = 47;
constexpr std::uint8_t tobacco = 46;
constexpr std::uint8_t wine = 50;
}  // namespace good

// The values go in by position as kind, id, number, condition and gold. A condition of never and a
// gold of always are the resting values, for which order_text() writes no word. The condition has
// to stay never here, since valid() refuses another one outside public and luxury needs.
constexpr ComputerNeed plain(K kind, std::uint32_t number = 0, W gold = W::always) {
    return {kind, 0, number, W::never, gold};
}
// There is no gold parameter, so each producer row in these lists carries always. The number must
// lie within the least and most that kKindInfo gives for producers.
constexpr ComputerNeed produce(std::uint8_t slot, std::uint32_t number) {
    return {K::producer, slot, number, W::never, W::always};
}
// The third argument lands in the condition, not in gold: serve(slot::tavern, 1, W::at_4000) is
// written out with the word covered, and its gold stays always.
constexpr ComputerNeed serve(std::uint8_t slot, std::uint32_t number, W covered = W::never) {
    return {K::public_, slot, number, covered, W::always};
}
// Mind the order of the two When arguments: the first is the condition, written as one_crop, the
// second is gold. So luxury(4, W::always) sets the condition and leaves gold at its default.
constexpr ComputerNeed luxury(std::uint32_t number, W one_crop = W::never, W gold = W::always) {
    return {K::luxury, 0, number, one_crop, gold};
}
// The good goes into the id and the number stays 0. Gold has to be always, because id_fits()
// refuses a crop entry with another value.
constexpr ComputerNeed crop(std::uint8_t good) {
    return {K::crop, good, 0, W::never, W::always};
}

// clang-format off
constexpr std::array<ComputerNeed, 4> kFoundedOrder = {{
    plain(K::market, 1),
    produce(slot::fisher, 1),
    produce(slot::woodcutter, 1),
    plain(K::houses, 8),
}};
// The written array sizes must change with their rows: one row too many does not compile, but one
// too few leaves a default-made entry at the end of the list.
constexpr std::array<ComputerNeed, 2> kColonyOrder = {{
    plain(K::market, 0),
    plain(K::processing),
}};
// Kept apart from kColonyOrder under its own list number, so a ComputerOrder can replace the
// materials and leave the colony order as it is.
constexpr std::array<ComputerNeed, 3> kColonyMaterials = {{
    produce(slot::quarry, 1),
    produce(slot::woodcutter, 1),
    produce(slot::stonemason, 1),
}};
// Houses stand twice, 8 before the chapel row and 16 after it. The span hands the rows on in this
// order, so joining the two would lose the lower step.
constexpr std::array<ComputerNeed, 7> kPioneersOrder = {{
    plain(K::market, 0),
    produce(slot::woodcutter, 1),
    plain(K::houses, 8),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 16),
    produce(slot::cattle, 2),
    produce(slot::butcher, 1),
}};
// Sheep to weaving huts and cattle to butchers both go two to one. Later lists that name both of a
// pair keep this ratio, such as sheep 4 to weaving huts 2 in kMainOrder and 6 to 3 in
// kCitizens2Order, so change the two numbers together.
constexpr std::array<ComputerNeed, 12> kSettlersOrder = {{
    plain(K::market, 0),
    produce(slot::woodcutter, 2),
    produce(slot::sheep, 2),
    produce(slot::weaving_hut, 1),
    produce(slot::fisher, 2),
    produce(slot::cattle, 2),
    produce(slot::butcher, 1),
    plain(K::houses, 18),
    serve(slot::chapel, 0, W::always),
    produce(slot::quarry, 1),
    produce(slot::stonemason, 1),
    plain(K::houses, 24),
}};
constexpr std::array<ComputerNeed, 12> kSecondOrder = {{
    plain(K::market, 0),
    produce(slot::sheep, 2),
    produce(slot::weaving_hut, 1),
    produce(slot::fisher, 2),
    plain(K::houses, 18),
    serve(slot::chapel, 0, W::always),
    produce(slot::quarry, 1),
    produce(slot::stonemason, 2),
    plain(K::houses, 22),
    produce(slot::cattle, 2),
    produce(slot::butcher, 1),
    serve(slot::fire_brigade, 1),
}};
// Holds the six rows of kSecondFarmingOrder in the same order, with houses 18 put before the
// chapel and the colony luxury and tower rows added at the end. A change meant for both lists has
// to be made twice.
constexpr std::array<ComputerNeed, 9> kSecondLuxuryOrder = {{
    plain(K::market, 0),
    plain(K::houses, 18),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 24),
    serve(slot::fire_brigade, 1),
    serve(slot::doctor, 1),
    plain(K::processing),
    plain(K::colony_luxury, 128),
    plain(K::tower, 6),
}};
constexpr std::array<ComputerNeed, 6> kSecondFarmingOrder = {{
    plain(K::market, 0),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 24),
    serve(slot::fire_brigade, 1),
    serve(slot::doctor, 1),
    plain(K::processing),
}};
// Grain farms, mills and bakeries halve at each step, 4 to 2 to 1, so raising one number alone
// breaks the proportion.
constexpr std::array<ComputerNeed, 15> kMainOrder = {{
    plain(K::market, 0),
    plain(K::kontor, 2),
    produce(slot::fisher, 3),
    produce(slot::woodcutter, 2),
    produce(slot::grain_farm, 4),
    produce(slot::mill, 2),
    produce(slot::bakery, 1),
    produce(slot::quarry, 1),
    produce(slot::stonemason, 1),
    plain(K::houses, 30),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 32),
    produce(slot::sheep, 4),
    produce(slot::weaving_hut, 2),
    plain(K::castle),
}};
// The same three needs close kMain2Order, but here each has gold at_4000 where there it is always.
// As a list of its own it can be overridden without touching kMainOrder.
constexpr std::array<ComputerNeed, 3> kMainRichOrder = {{
    plain(K::processing, 0, W::at_4000),
    plain(K::iron_tools, 0, W::at_4000),
    luxury(4, W::always, W::at_4000),
}};
constexpr std::array<ComputerNeed, 7> kMain2Order = {{
    plain(K::market, 0),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 34),
    plain(K::castle),
    plain(K::processing),
    plain(K::iron_tools),
    luxury(4, W::always),
}};
constexpr std::array<ComputerNeed, 16> kCitizensOrder = {{
    plain(K::processing),
    plain(K::weapons),
    plain(K::market, 0),
    plain(K::kontor, 3),
    serve(slot::tavern, 1, W::at_4000),
    serve(slot::school, 1, W::at_4000),
    serve(slot::doctor, 1, W::at_4000),
    produce(slot::quarry, 1),
    produce(slot::stonemason, 1),
    serve(slot::fire_brigade, 1, W::at_4000),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 36),
    plain(K::castle),
    plain(K::iron_tools),
    luxury(6, W::always),
    plain(K::roads_if_mason),
}};
// luxury(6) leaves its condition at never, where kCitizensOrder passes always. The at_4000 of the
// tower row is gold, while the at_4000 of the serve rows is the covered condition.
constexpr std::array<ComputerNeed, 21> kCitizens2Order = {{
    plain(K::processing),
    plain(K::weapons),
    plain(K::market, 0),
    serve(slot::tavern, 1, W::at_4000),
    serve(slot::school, 1, W::at_4000),
    serve(slot::doctor, 1, W::at_4000),
    serve(slot::gallows, 1, W::always),
    serve(slot::fire_brigade, 1, W::always),
    plain(K::castle),
    produce(slot::cattle, 4),
    produce(slot::butcher, 2),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 38),
    produce(slot::sheep, 6),
    produce(slot::weaving_hut, 3),
    plain(K::monument),
    plain(K::iron_tools),
    luxury(6),
    plain(K::tower, 6, W::at_4000),
    plain(K::roads_if_mason),
    plain(K::colony, 2),
}};
// Against kCitizens2Order, houses go to 48 instead of 38, gallows to 2 instead of 1 and towers to
// 16 instead of 6. 48 is the highest houses number in these lists, so it is the first to meet the
// most that kKindInfo allows.
constexpr std::array<ComputerNeed, 19> kCitizensSmallOrder = {{
    plain(K::processing),
    plain(K::weapons),
    plain(K::market, 0),
    serve(slot::tavern, 0, W::at_4000),
    serve(slot::school, 0, W::at_4000),
    serve(slot::doctor, 0, W::at_4000),
    plain(K::castle),
    serve(slot::gallows, 2, W::always),
    serve(slot::fire_brigade, 1, W::always),
    produce(slot::cattle, 4),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 48),
    produce(slot::quarry, 1),
    produce(slot::stonemason, 1),
    plain(K::iron_tools),
    luxury(6),
    plain(K::tower, 16, W::at_4000),
    plain(K::roads_if_mason),
    plain(K::colony, 2),
}};
// The bath house and church are left to kMerchantsLuxuryOrder, and the tower and roads rows to
// kMerchantsTail; reading this list alone gives none of the four.
constexpr std::array<ComputerNeed, 19> kMerchantsOrder = {{
    plain(K::processing),
    plain(K::weapons),
    plain(K::market, 0),
    plain(K::castle),
    serve(slot::tavern, 0, W::at_4000),
    serve(slot::school, 0, W::at_4000),
    serve(slot::doctor, 0, W::at_4000),
    serve(slot::gallows, 1, W::always),
    serve(slot::fire_brigade, 1, W::always),
    produce(slot::cattle, 4),
    produce(slot::butcher, 2),
    serve(slot::chapel, 0, W::always),
    plain(K::houses, 40),
    produce(slot::quarry, 1),
    produce(slot::stonemason, 2),
    plain(K::monument),
    plain(K::iron_tools),
    luxury(8, W::always),
    plain(K::colony, 3),
}};
constexpr std::array<ComputerNeed, 2> kMerchantsLuxuryOrder = {{
    serve(slot::bath_house, 1),
    serve(slot::church, 1),
}};
constexpr std::array<ComputerNeed, 2> kMerchantsTail = {{
    plain(K::tower, 16, W::at_5000),
    plain(K::roads_if_mason),
}};
// Unlike kMerchantsOrder, this list has the bath house and church rows in its own body, so an
// override of kMerchantsLuxuryOrder does not reach them.
constexpr std::array<ComputerNeed, 19> kMerchants2Order = {{
    plain(K::weapons),
    plain(K::market, 0),
    plain(K::castle),
    plain(K::kontor, 4),
    serve(slot::tavern, 0, W::at_4000),
    serve(slot::school, 0, W::at_4000),
    serve(slot::doctor, 0, W::at_4000),
    serve(slot::gallows, 1, W::always),
    serve(slot::fire_brigade, 1, W::always),
    serve(slot::bath_house, 1),
    serve(slot::church, 1),
    produce(slot::cattle, 6),
    produce(slot::butcher, 3),
    plain(K::houses, 42),
    plain(K::shipyard),
    plain(K::monument),
    plain(K::processing),
    plain(K::iron_tools),
    luxury(8, W::always),
}};
constexpr std::array<ComputerNeed, 3> kMerchants2Tail = {{
    plain(K::tower, 16, W::at_5000),
    plain(K::roads_if_mason),
    plain(K::colony, 3),
}};
// Row for row the same as kMerchants2Order except the last, where the luxury condition is never
// instead of always. Edit the two together unless they are meant to part.
constexpr std::array<ComputerNeed, 19> kMerchantsSmallOrder = {{
    plain(K::weapons),
    plain(K::market, 0),
    plain(K::castle),
    plain(K::kontor, 4),
    serve(slot::tavern, 0, W::at_4000),
    serve(slot::school, 0, W::at_4000),
    serve(slot::doctor, 0, W::at_4000),
    serve(slot::gallows, 1, W::always),
    serve(slot::fire_brigade, 1, W::always),
    serve(slot::bath_house, 1),
    serve(slot::church, 1),
    produce(slot::cattle, 6),
    produce(slot::butcher, 3),
    plain(K::houses, 42),
    plain(K::shipyard),
    plain(K::monument),
    plain(K::processing),
    plain(K::iron_tools),
    luxury(8),
}};
// Differs from kMerchants2Tail in the tower row alone: 20 with gold at_4000 here, 16 with gold
// at_5000 there.
constexpr std::array<ComputerNeed, 3> kMerchantsSmallTail = {{
    plain(K::tower, 20, W::at_4000),
    plain(K::roads_if_mason),
    plain(K::colony, 3),
}};
// Five public rows have the covered condition at_8000. kAristocrats2Order gives the same five
// never and keeps at_8000 for the college and theatre.
constexpr std::array<ComputerNeed, 23> kAristocratsOrder = {{
    plain(K::processing),
    plain(K::weapons),
    plain(K::market, 0),
    plain(K::castle),
    produce(slot::tailor, 1),
    serve(slot::chapel, 0, W::always),
    serve(slot::tavern, 0, W::at_8000),
    serve(slot::school, 0, W::at_8000),
    serve(slot::doctor, 0, W::at_8000),
    serve(slot::gallows, 1, W::always),
    serve(slot::fire_brigade, 1, W::always),
    serve(slot::bath_house, 1, W::at_8000),
    serve(slot::church, 1, W::at_8000),
    produce(slot::cattle, 6),
    produce(slot::butcher, 3),
    plain(K::houses, 44),
    produce(slot::goldsmith, 1),
    plain(K::shipyard),
    plain(K::monument),
    plain(K::iron_tools),
    luxury(10, W::always),
    plain(K::tower, 16, W::at_5000),
    plain(K::roads_if_mason),
}};
// With 26 rows this is the longest built-in list. A ComputerOrder that copies it passes valid()
// only if kMostNeeds is at least 26.
constexpr std::array<ComputerNeed, 26> kAristocrats2Order = {{
    plain(K::processing),
    plain(K::weapons),
    plain(K::market, 0),
    plain(K::castle),
    plain(K::kontor, 4),
    serve(slot::chapel, 0, W::always),
    serve(slot::tavern, 0),
    serve(slot::school, 0),
    serve(slot::doctor, 0),
    serve(slot::gallows, 1, W::always),
    serve(slot::fire_brigade, 1, W::always),
    serve(slot::bath_house, 1),
    serve(slot::church, 1),
    serve(slot::college, 1, W::at_8000),
    serve(slot::theatre, 1, W::at_8000),
    produce(slot::cattle, 6),
    produce(slot::butcher, 3),
    plain(K::houses, 46),
    produce(slot::goldsmith, 1),
    plain(K::shipyard),
    plain(K::monument),
    plain(K::iron_tools),
    luxury(10, W::always),
    plain(K::tower, 20, W::at_4000),
    plain(K::roads_if_mason),
    plain(K::colony, 4),
}};
// Order counts here: first_crop() takes the row at its index modulo 4, so 0 gives ore, 1 spices, 2
// tobacco, 3 wine and 4 ore again. A row added or removed changes what later indexes give.
constexpr std::array<ComputerNeed, 4> kFirstCrops = {{
    crop(good::ore),
    crop(good::spices),
    crop(good::tobacco),
    crop(good::wine),
}};

// clang-format on

constexpr std::array<std::span<const ComputerNeed>, kComputerLists> kDefaultOrders = {
    kFoundedOrder,         kColonyOrder,       kColonyMaterials,    kPioneersOrder,      kSettlersOrder,
    kSecondOrder,          kSecondLuxuryOrder, kSecondFarmingOrder, kMainOrder,          kMainRichOrder,
    kMain2Order,           kCitizensOrder,     kCitizens2Order,     kCitizensSmallOrder, kMerchantsOrder,
    kMerchantsLuxuryOrder, kMerchantsTail,     kMerchants2Order,    kMerchants2Tail,     kMerchantsSmallOrder,
    kMerchantsSmallTail,   kAristocratsOrder,  kAristocrats2Order,  kFirstCrops,
};

}  // namespace

// The table is indexed by the number of the ComputerList, so its rows must follow the order of the
// enumerators; a swapped pair would compile and hand out the wrong lists. The spans view constant
// arrays that live as long as the program, so a caller may keep them.
std::span<const ComputerNeed> default_order(ComputerList list) {
    const auto index = static_cast<std::size_t>(list);
    // A value outside the table gives an empty span instead of a read past its end.
    return index < kDefaultOrders.size() ? kDefaultOrders[index] : std::span<const ComputerNeed>{};
}

}  // namespace tavro::sim
