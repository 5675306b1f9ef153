/*
 * Sorts building kinds into three groups with one switch; the flag is tested before it, so it
 * overrules even an explicit attack, and kinds not listed are refused.
 */
#include "sim/forces/destroyable.h"

namespace tavro::sim {

bool destroyable(const assets::BuildingType& type, bool explicit_attack) {
    if (type.destroy_flag) return false;
    switch (type.kind) {
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 14:
        case 28:
        case 34:
        case 35:
        case 36:
        case 37:
            return true;
        case 1:
        case 10:
        case 18:
        case 30:
            return explicit_attack;
        default:
            return false;
    }
}

}  // namespace tavro::sim
