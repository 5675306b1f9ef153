#pragma once

#include <array>
#include <cstdint>

// The building ids that islands of their own shape are made of: Halvoria's
// coast, water, mountain, river, ground and tree pieces. Full ids (a tile
// record holds the id minus 20000).
namespace tavro::assets::id::island_shape {

// Coast pieces on land: a straight beach, a corner with water on two sides,
// a corner with water on one diagonal.
inline constexpr std::array<std::uint32_t, 9> kBeach = {21012, 21013, 21014, 21015, 21016,
                                                        21017, 21018, 21019, 21020};
inline constexpr std::array<std::uint32_t, 2> kOuterCorner = {21051, 21052};
inline constexpr std::array<std::uint32_t, 4> kInnerCorner = {21031, 21032, 21033, 21034};

// Surf on the water beside the coast: along a beach, off a corner, in a bay.
inline constexpr std::array<std::uint32_t, 5> kSurf = {21214, 21215, 21216, 21217, 21218};
inline constexpr std::array<std::uint32_t, 1> kSurfCorner = {21207};
inline constexpr std::array<std::uint32_t, 2> kSurfBay = {21206, 21221};

// Open water by depth; the edge pieces lie where deeper water meets shallower
// water on two adjacent sides.
inline constexpr std::uint32_t kShallowWater = 21203;
inline constexpr std::uint32_t kMiddleWater = 21204;
inline constexpr std::uint32_t kMiddleWaterEdge = 21202;
inline constexpr std::uint32_t kDeepWater = 21201;
inline constexpr std::uint32_t kDeepWaterEdge = 21209;

// Mountains and what surrounds them.
inline constexpr std::uint32_t kVolcano = 21108;                                // 4 x 4
inline constexpr std::array<std::uint32_t, 1> kBigMountain = {21109};           // 4 x 4
inline constexpr std::array<std::uint32_t, 2> kSmallMountain = {21103, 21107};  // 3 x 3
inline constexpr std::array<std::uint32_t, 8> kSlope = {22302, 22303, 22304, 22305,
                                                        22306, 22307, 22308, 22310};
inline constexpr std::uint32_t kSlopeCorner = 22322;

// Rivers: straight pieces, 2 x 2 bends, the source on a mountain's slope and
// the two pieces of its mouth.
inline constexpr std::array<std::uint32_t, 2> kRiver = {20901, 20902};
inline constexpr std::array<std::uint32_t, 2> kRiverBend = {20904, 20905};
inline constexpr std::uint32_t kRiverSource = 22311;
inline constexpr std::uint32_t kBeachMouth = 21071;
inline constexpr std::uint32_t kSurfMouth = 21208;

// A building id with the weight of its share.
struct WeightedId {
    std::uint32_t id = 0;
    std::uint32_t weight = 0;
};

// The dry ground of a climate: which share of the open ground is dry (per
// mille), which share of that is rare (per mille), which share of the rest is
// decorated (per mille), and the pieces of each group.
struct DryGround {
    std::uint16_t dry_share = 0;
    std::uint16_t rare_share = 0;
    std::uint32_t decoration_share = 0;
    std::array<WeightedId, 10> main{};
    std::array<WeightedId, 3> rare{};
    std::array<WeightedId, 8> decoration{};
};

inline constexpr DryGround kDryNorth = {
    109,
    0,
    33,
    {{{22782, 328},
      {22784, 236},
      {22786, 195},
      {22788, 124},
      {22790, 73},
      {22792, 31},
      {22794, 51},
      {22796, 10},
      {22798, 1},
      {22800, 3}}},
    {{{0, 0}, {0, 0}, {0, 0}}},
    {{{22764, 10}, {22762, 6}, {22770, 5}, {22766, 4}, {22772, 4}, {22768, 3}, {22774, 2}, {22776, 2}}},
};

inline constexpr DryGround kDrySouth = {
    74,
    100,
    80,
    {{{22782, 246},
      {22784, 137},
      {22786, 124},
      {22788, 73},
      {22790, 54},
      {22792, 12},
      {22794, 21},
      {22796, 5},
      {22798, 4},
      {22800, 4}}},
    {{{22768, 4}, {22778, 3}, {22780, 2}}},
    {{{22772, 9}, {22764, 8}, {22762, 7}, {22770, 7}, {22774, 7}, {22766, 5}, {22776, 4}, {0, 0}}},
};

// The piece a rare dry tile becomes instead, one time in three.
inline constexpr std::uint32_t kRareInstead = 22800;

// clang-format off
inline constexpr std::array<WeightedId, 31> kMeadowNorth = {{
    {22702, 2356}, {22728, 1389}, {22722, 1130}, {22736, 1078}, {22701, 492}, {22734, 360}, {22738, 348},
    {22724, 298}, {22730, 195}, {22748, 184}, {22726, 164}, {22744, 130}, {22732, 123}, {22721, 95},
    {22746, 81}, {22752, 81}, {22727, 72}, {22740, 69}, {22742, 55}, {22704, 43}, {22735, 37}, {22723, 18},
    {22737, 18}, {22729, 12}, {22750, 12}, {22725, 9}, {22733, 9}, {22703, 6}, {22706, 6}, {22731, 6},
    {22751, 5}}};

inline constexpr std::array<WeightedId, 30> kMeadowSouth = {{
    {22702, 2171}, {22722, 2008}, {22728, 1581}, {22736, 778}, {22701, 356}, {22738, 334}, {22724, 315},
    {22734, 230}, {22748, 215}, {22730, 208}, {22726, 192}, {22732, 184}, {22744, 110}, {22740, 103},
    {22752, 88}, {22746, 70}, {22742, 68}, {22727, 59}, {22721, 35}, {22735, 27}, {22737, 13}, {22750, 13},
    {22704, 12}, {22723, 12}, {22725, 10}, {20187, 6}, {22706, 6}, {22729, 6}, {22733, 6}, {22731, 5}}};
// clang-format on

inline constexpr std::array<std::uint32_t, 10> kForestNorth = {21304, 21306, 21308, 21310, 21312,
                                                               21314, 21316, 21318, 21322, 21324};
inline constexpr std::array<std::uint32_t, 10> kForestSouth = {22802, 22804, 22806, 22808, 22810,
                                                               22812, 22814, 22816, 22820, 22822};

}  // namespace tavro::assets::id::island_shape
