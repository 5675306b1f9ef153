#pragma once

// Where the fields of the player, mission, ship and free trader records sit:
// their reader and everything that writes them take the offsets from here, so
// that the two cannot drift. Offsets are bytes from the start of the record.

#include <cstddef>

namespace tavro::assets {

namespace player4 {
inline constexpr std::size_t kSize = 1072;
inline constexpr std::size_t kGold = 0;  // u32
inline constexpr std::size_t kKind = 4;
inline constexpr std::size_t kSeat = 5;
inline constexpr std::size_t kColour = 7;
inline constexpr std::size_t kLink = 8;
inline constexpr std::size_t kBankruptRounds = 10;  // u16
inline constexpr std::size_t kMission = 12;         // 255 none
inline constexpr std::size_t kBuiltOnceA = 14;
inline constexpr std::size_t kBuiltOnceB = 15;
// Six u16 counters: the first group's limit and count, then four scores.
inline constexpr std::size_t kCounters = 16;
inline constexpr std::size_t kCounterCount = 6;
inline constexpr std::size_t kCharacter = 28;         // u32
inline constexpr std::size_t kStateShortA = 32;       // u16
inline constexpr std::size_t kStateShortB = 34;       // u16
inline constexpr std::size_t kStateBytes = 36;        // two bytes
inline constexpr std::size_t kUnlocked = 52;          // u32
inline constexpr std::size_t kSecondGroupLimit = 56;  // u16
inline constexpr std::size_t kSecondGroupCount = 58;  // u16
// Toward each of 7 players: u16 tribute and traded amounts, a u32 damage,
// and in steps of 8 bytes the peace byte with a u32 war time after it, and
// the trade byte.
inline constexpr std::size_t kTribute = 64;
inline constexpr std::size_t kTraded = 96;
inline constexpr std::size_t kDamage = 128;
inline constexpr std::size_t kPeace = 192;
inline constexpr std::size_t kWarTime = 196;
inline constexpr std::size_t kTrade = 320;
inline constexpr std::size_t kRelationStep = 8;
// Seven events of 8 bytes: the kind, the player, a u32 time.
inline constexpr std::size_t kEvents = 448;
inline constexpr std::size_t kEventSize = 8;
inline constexpr std::size_t kEventKind = 0;
inline constexpr std::size_t kEventPlayer = 1;
inline constexpr std::size_t kEventTime = 4;
inline constexpr std::size_t kName = 960;
inline constexpr std::size_t kNameField = 64;
}  // namespace player4

namespace auftrag4 {
inline constexpr std::size_t kSize = 2244;
inline constexpr std::size_t kSlot = 0;      // u32
inline constexpr std::size_t kGoalBits = 4;  // u32
inline constexpr std::size_t kLossBits = 8;  // u32
inline constexpr std::size_t kByte32 = 32;
inline constexpr std::size_t kByte33 = 33;
inline constexpr std::size_t kByte34 = 34;
inline constexpr std::size_t kByte35 = 35;
inline constexpr std::size_t kPlayer = 36;
inline constexpr std::size_t kByte43 = 43;
inline constexpr std::size_t kPlayerFlags = 44;  // a byte for each of 7 players
inline constexpr std::size_t kValues64 = 64;     // seven u32
inline constexpr std::size_t kValue92 = 92;      // u16
inline constexpr std::size_t kText = 104;
inline constexpr std::size_t kByte2152 = 2152;
inline constexpr std::size_t kValue2154 = 2154;  // u16
inline constexpr std::size_t kByte2156 = 2156;
inline constexpr std::size_t kValue2158 = 2158;  // u16
// Six city goals of three u32: amount, resident class, count.
inline constexpr std::size_t kCityGoals[6] = {2160, 2172, 2184, 2208, 2220, 2232};
inline constexpr std::size_t kCityGoalSize = 12;
inline constexpr std::size_t kGoalAmount = 0;
inline constexpr std::size_t kGoalClass = 4;
inline constexpr std::size_t kGoalCount = 8;
}  // namespace auftrag4

namespace ship4 {
inline constexpr std::size_t kSize = 436;
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kNameField = 28;
inline constexpr std::size_t kX = 28;  // u16
inline constexpr std::size_t kY = 30;  // u16
// u32 references.
inline constexpr std::size_t kOrderTarget = 44;
inline constexpr std::size_t kTarget = 48;
inline constexpr std::size_t kPreviousTarget = 52;
inline constexpr std::size_t kHitPoints = 60;  // u16
inline constexpr std::size_t kCannons = 66;
// Bit 1 route active, 2 plundered, 3 route once, 4 white flag.
inline constexpr std::size_t kFlags = 67;
inline constexpr std::size_t kSaleFactor = 68;  // u16, 0 stands for 128
inline constexpr std::size_t kNumber = 70;      // u16
inline constexpr std::size_t kFigure = 72;      // u16
inline constexpr std::size_t kState = 74;
inline constexpr std::size_t kOwner = 75;
inline constexpr std::size_t kTrader = 76;
inline constexpr std::size_t kIsland = 77;
inline constexpr std::size_t kRouteStop = 79;
inline constexpr std::size_t kDirection = 80;  // bits 0-2
// Four route stops: a u32 reference and three goods of a u16 good, a u16
// amount and the unload bit.
inline constexpr std::size_t kStops = 82;
inline constexpr std::size_t kStopSize = 36;
inline constexpr std::size_t kStopCount = 4;
inline constexpr std::size_t kStopTarget = 0;
inline constexpr std::size_t kStopGoods = 4;
inline constexpr std::size_t kStopGoodSize = 8;
inline constexpr std::size_t kStopGoodCount = 3;
inline constexpr std::size_t kStopGood = 0;
inline constexpr std::size_t kStopAmount = 2;
inline constexpr std::size_t kStopUnload = 4;
// Eight holds: a u16 good, a 14-bit amount, a 10-bit price.
inline constexpr std::size_t kHolds = 372;
inline constexpr std::size_t kHoldSize = 8;
inline constexpr std::size_t kHoldCount = 8;
inline constexpr std::size_t kHoldGood = 0;
inline constexpr std::size_t kHoldAmount = 2;
inline constexpr std::size_t kHoldPrice = 4;
}  // namespace ship4

namespace handler {
inline constexpr std::size_t kSize = 604;
inline constexpr std::size_t kUsed = 0;
inline constexpr std::size_t kShip = 1;  // u16, the ship's number
inline constexpr std::size_t kNumber = 3;
// Fifty goods: a 10-bit price with the age in bits 2-6 of its second byte,
// a u32 amount, a u16 good.
inline constexpr std::size_t kGoods = 4;
inline constexpr std::size_t kGoodSize = 12;
inline constexpr std::size_t kGoodCount = 50;
inline constexpr std::size_t kGoodPrice = 0;
inline constexpr std::size_t kGoodAge = 1;
inline constexpr std::size_t kGoodAmount = 4;
inline constexpr std::size_t kGoodGood = 8;
}  // namespace handler

}  // namespace tavro::assets
