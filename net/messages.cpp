/*
 * Turns the reason codes a session ends or is refused with into fixed texts. Each overload casts
 * its enum to an index and checks it against its table, so a value read from outside cannot reach
 * past the end.
 */
#include "net/messages.h"

#include <array>
#include <cstddef>

namespace tavro::net {

namespace {

// Indexed directly by RefuseReason, so the order must follow the enum's values.
constexpr std::array<const char*, 10> kRefuseTexts = {
    "another version of Tavrolan",
    "other game data",
    "no free slot",
    "the host takes nobody into the running game",
    "this computer kept diverging from the host",
    "this computer sent what makes no sense",
    "wrong password",
    "sent away by the host",
    "the slot is played from another computer",
    "content packages of the game are missing or differ",
};

// From EndReason 1 on; 0 is no reason.
constexpr std::array<const char*, 6> kEndTexts = {
    "the host cannot be reached",
    "the connection to the host ended",
    "the host refused",
    "a message made no sense",
    "the host's game could not be loaded",
    "this computer kept diverging from the host",
};

}  // namespace

const char* describe(RefuseReason reason) {
    const auto index = static_cast<std::size_t>(reason);
    return index < kRefuseTexts.size() ? kRefuseTexts[index] : "";
}

const char* describe(EndReason reason) {
    const auto value = static_cast<std::size_t>(reason);
    // EndReason starts at 1, hence the shift: Diverged, 6, reads entry 5, and 0 gives the empty
    // text.
    return value >= 1 && value <= kEndTexts.size() ? kEndTexts[value - 1] : "";
}

}  // namespace tavro::net
