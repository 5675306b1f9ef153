#pragma once

#include <span>

#include "sim/city_economy.h"
#include "sim/construction.h"
#include "sim/diplomacy.h"
#include "sim/disasters.h"
#include "sim/drought.h"
#include "sim/fleet.h"
#include "sim/game_event.h"
#include "sim/house_services.h"
#include "sim/military.h"
#include "sim/volcano.h"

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
