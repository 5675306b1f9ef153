#include "assets/interface_sprite.h"

namespace tavro::assets {

const InterfaceSprite* find_interface_sprite(std::span<const InterfaceSprite> sprites, std::int32_t sheet,
                                             std::int32_t number) {
    for (const InterfaceSprite& sprite : sprites) {
        if (sprite.sheet == sheet && sprite.number == number) return &sprite;
    }
    return nullptr;
}

}  // namespace tavro::assets
