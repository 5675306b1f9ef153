/*
 * Holds the members of Command, an order value built on CommandVariant, together with the list of
 * order types it can be made from. The converting constructor is a template defined here, so other
 * source files rely on the explicit instantiations at the end; a new order type needs its own line
 * there or linking fails.
 */
#include "sim/orders/command.h"

namespace tavro::sim {

Command::Command() noexcept = default;

template <typename T>
requires kIsAlternative<T, CommandVariant> Command::Command(T order)
    : CommandVariant(std::in_place_type<T>, std::move(order)) {}

Command::Command(const Command& other) = default;
Command::Command(Command&& other) noexcept = default;
Command& Command::operator=(const Command& other) = default;
Command& Command::operator=(Command&& other) noexcept = default;
Command::~Command() = default;

bool operator==(const Command& a, const Command& b) {
    // The casts select the variant's own comparison; without them this operator would call itself
    // forever.
    return static_cast<const CommandVariant&>(a) == static_cast<const CommandVariant&>(b);
}

std::uint8_t sender_of(const Command& order) {
    // Compiles only while every order type has a player member, all of the same type.
    return std::visit([](const auto& o) { return o.player; }, order);
}

template Command::Command(BuildOrder);
template Command::Command(DemolishOrder);
template Command::Command(ShipOrder);
template Command::Command(CargoTransfer);
template Command::Command(RouteEdit);
template Command::Command(TradeSetting);
template Command::Command(ShipyardOrder);
template Command::Command(ExploreOrder);
template Command::Command(DiplomacyOrder);
template Command::Command(SoldierOrder);
template Command::Command(SoldierCommand);
template Command::Command(CastleOrder);
template Command::Command(UnloadOrder);
template Command::Command(ProductionSwitch);
template Command::Command(CityOrder);
template Command::Command(ShipCommand);
template Command::Command(GameSpeedOrder);
template Command::Command(PlayerRename);
template Command::Command(PlayerControl);
template Command::Command(GateOrder);
template Command::Command(CartRequest);
template Command::Command(BlueprintOrder);
template Command::Command(MoveOrder);
template Command::Command(CheatOrder);

}  // namespace tavro::sim
