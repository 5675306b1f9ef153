#pragma once

#include <span>

#include "sim/construction/construction.h"
#include "sim/disasters/disasters.h"
#include "sim/disasters/drought.h"
#include "sim/disasters/volcano.h"
#include "sim/fleet/fleet.h"
#include "sim/forces/diplomacy.h"
#include "sim/forces/military.h"
#include "sim/outcome/game_event.h"
#include "sim/towns/city_economy.h"
#include "sim/towns/house_services.h"

namespace tavro::sim {

// The events of one tick, per kind at most the newest 4096, that the scripts
// receive after it.
struct TickEvents {
    std::span<const ConstructionEvent> construction;
    std::span<const HouseEvent> houses;
    std::span<const GameEvent> game;
    std::span<const CityEvent> cities;
    std::span<const DisasterEvent> disasters;
    std::span<const VolcanoEvent> volcanoes;
    std::span<const IslandEvent> islands;
    std::span<const ShipEvent> ships;
    std::span<const MilitaryEvent> military;
    std::span<const DiplomacyNotice> diplomacy;
};

}  // namespace tavro::sim
