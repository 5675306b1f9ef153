#pragma once

// Where the fields of the game-state records sit: the reader of these records
// and everything that writes them take the offsets from here, so that the two
// cannot drift. Offsets are bytes from the start of the record.

#include <cstddef>

namespace tavro::assets {

namespace hirsch2 {
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kTimer = 4;  // u32, tenths of a second
}  // namespace hirsch2

namespace rohwachs2 {
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kClass = 3;
inline constexpr std::size_t kPhase = 4;  // bits 0-2
inline constexpr std::size_t kStage = 5;
}  // namespace rohwachs2

namespace prodlist2 {
inline constexpr std::size_t kSize = 24;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kOutput = 5;     // u16
inline constexpr std::size_t kCountdown = 8;  // u16
inline constexpr std::size_t kInputB = 10;    // u16
inline constexpr std::size_t kInputA = 12;    // u16
inline constexpr std::size_t kRate = 15;
inline constexpr std::size_t kWork = 16;  // u16
inline constexpr std::size_t kTime = 18;  // u16
// Bit 0 on, bit 1 the second flag, bits 2-5 the phase, bit 6 the first flag.
inline constexpr std::size_t kBits = 20;
inline constexpr std::size_t kWait = 21;  // bits 0-3
}  // namespace prodlist2

namespace siedler {
inline constexpr std::size_t kSize = 16;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kCycle = 3;      // bits 0-2
inline constexpr std::size_t kClaimStep = 4;  // bits 0-2
inline constexpr std::size_t kClass = 5;
inline constexpr std::size_t kMarketDistance = 6;  // bits 0-3
// u16 residents; bytes 10 and 11 after it hold the group (bits 0-3 of byte
// 10) and single flags, so that a u32 at this offset carries them all.
inline constexpr std::size_t kResidents = 8;
inline constexpr std::size_t kGroup = 10;
}  // namespace siedler

namespace werft {
inline constexpr std::size_t kSize = 24;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kWait = 4;  // u16, seconds
inline constexpr std::size_t kFlag = 3;  // bit 3
inline constexpr std::size_t kOrder = 6;
inline constexpr std::size_t kValueA = 8;   // u16
inline constexpr std::size_t kValueB = 10;  // u16
inline constexpr std::size_t kShip = 12;    // u16, 0xFFFF none
}  // namespace werft

namespace militar {
inline constexpr std::size_t kSize = 112;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kWait = 4;     // u16, seconds
inline constexpr std::size_t kWeapons = 8;  // three u16
inline constexpr std::size_t kSlots = 16;
inline constexpr std::size_t kSlotSize = 8;
inline constexpr std::size_t kSlotCount = 9;
// Within a slot: the figure's low byte, then its bits 8-11 with the training
// (bit 4) and paid (bit 5) flags; the 12-bit health; the progress.
inline constexpr std::size_t kSlotFigure = 0;
inline constexpr std::size_t kSlotFlags = 1;
inline constexpr std::size_t kSlotHealth = 4;
inline constexpr std::size_t kSlotProgress = 6;
}  // namespace militar

namespace stadt4 {
inline constexpr std::size_t kSize = 168;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kNumber = 1;
inline constexpr std::size_t kOwner = 2;
inline constexpr std::size_t kFlags = 4;  // bit 0 the material lock
inline constexpr std::size_t kPopulationMark = 5;
inline constexpr std::size_t kPurchases = 8;       // u32
inline constexpr std::size_t kSales = 12;          // u32
inline constexpr std::size_t kGoodwill = 24;       // u32 for each of 7 players
inline constexpr std::size_t kResidents = 92;      // u32 for each of 5 classes
inline constexpr std::size_t kGrowthLevels = 120;  // a byte per class
inline constexpr std::size_t kTaxRates = 127;      // a byte per class
inline constexpr std::size_t kExtraLevel = 134;
inline constexpr std::size_t kName = 135;
inline constexpr std::size_t kNameField = 33;
}  // namespace stadt4

namespace kontor2 {
inline constexpr std::size_t kSize = 1004;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kX = 1;
inline constexpr std::size_t kY = 2;
inline constexpr std::size_t kCity = 3;  // bits 0-3
// A slot per ware from kFirstWare on.
inline constexpr std::size_t kSlots = 44;
inline constexpr std::size_t kSlotSize = 20;
inline constexpr std::size_t kSlotCount = 23;
inline constexpr std::size_t kFirstWare = 2;
// Within a slot: a u32 with two limits (bits 0-9, 10-19) and two trade
// switches (bits 20, 21); the two prices; the stock; the good.
inline constexpr std::size_t kSlotLimits = 0;
inline constexpr std::size_t kSlotSellPrice = 8;
inline constexpr std::size_t kSlotBuyPrice = 10;
inline constexpr std::size_t kSlotStock = 12;
inline constexpr std::size_t kSlotGood = 16;  // u16, building id minus 20000
}  // namespace kontor2

namespace markt2 {
inline constexpr std::size_t kSize = 260;
inline constexpr std::size_t kIsland = 0;
inline constexpr std::size_t kCity = 1;  // bits 0-3
inline constexpr std::size_t kEntries = 4;
inline constexpr std::size_t kEntrySize = 16;
inline constexpr std::size_t kEntryCount = 16;
inline constexpr std::size_t kEntryWanted = 0;  // u32
inline constexpr std::size_t kEntryServed = 4;  // u32
inline constexpr std::size_t kEntryGood = 12;   // u16, building id minus 20000
inline constexpr std::size_t kEntryRate = 14;
}  // namespace markt2

namespace soldat3 {
inline constexpr std::size_t kSize = 68;
inline constexpr std::size_t kX = 0;        // u16
inline constexpr std::size_t kY = 2;        // u16
inline constexpr std::size_t kFigure = 6;   // u16
inline constexpr std::size_t kNumber = 8;   // u16
inline constexpr std::size_t kHealth = 4;   // u16
inline constexpr std::size_t kHome = 10;    // u32 reference
inline constexpr std::size_t kTarget = 18;  // u32 reference
inline constexpr std::size_t kIsland = 23;
inline constexpr std::size_t kOwner = 24;
inline constexpr std::size_t kFacing = 27;  // bits 0-2
inline constexpr std::size_t kPose = 25;
inline constexpr std::size_t kPlanRadius = 26;
inline constexpr std::size_t kDismissed = 28;
inline constexpr std::size_t kStance = 29;  // bit 0 aggressive, bit 1 holding
inline constexpr std::size_t kPatrol = 30;  // two u32 references
}  // namespace soldat3

namespace turm {
inline constexpr std::size_t kSize = 36;
inline constexpr std::size_t kX = 0;          // u16
inline constexpr std::size_t kY = 2;          // u16
inline constexpr std::size_t kFigure = 6;     // u16
inline constexpr std::size_t kNumber = 8;     // u16
inline constexpr std::size_t kHeight = 4;     // u16
inline constexpr std::size_t kBuilding = 10;  // u32 reference of its cell
inline constexpr std::size_t kIsland = 23;
inline constexpr std::size_t kOwner = 24;
inline constexpr std::size_t kFacing = 27;  // bits 0-2
}  // namespace turm

namespace timers {
inline constexpr std::size_t kSize = 664;
inline constexpr std::size_t kEpoch = 1;           // bits 0-2
inline constexpr std::size_t kHousePhases = 68;    // a byte for each of 16, bits 0-2
inline constexpr std::size_t kGrowthPhases = 100;  // a byte for each of 32, bits 0-2
inline constexpr std::size_t kClock = 160;         // u32, tenths of a second
inline constexpr std::size_t kTutorial = 165;
inline constexpr std::size_t kDroughtLevel = 166;
inline constexpr std::size_t kFlags = 168;           // u32
inline constexpr std::size_t kCityNameCursor = 176;  // u32
inline constexpr std::size_t kNextDrought = 180;     // u32, tenths of a second
// A site: the marker '3' when set, then island number, x and y.
inline constexpr std::size_t kEruptionSite = 196;
inline constexpr std::size_t kVolcanoSite = 200;
inline constexpr std::size_t kVolcanoTime = 204;   // u32, tenths of a second
inline constexpr std::size_t kCraterCount = 208;   // u32
inline constexpr std::size_t kHouseTimers = 408;   // u32 for each of 16
inline constexpr std::size_t kGrowthTimers = 536;  // u32 for each of 32
}  // namespace timers

}  // namespace tavro::assets
