#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "halvkit/update/hex.h"
#include "halvkit/update/signature.h"

namespace tavro_test {

// A key pair of a fresh random seed: no test key is ever stored or reused.
inline halvkit::update::KeyPair random_key_pair() {
    std::array<std::uint8_t, 32> seed{};
    randombytes_buf(seed.data(), seed.size());
    const halvkit::update::KeyPair pair = halvkit::update::key_pair_from_seed(seed);
    sodium_memzero(seed.data(), seed.size());
    return pair;
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The signature file's text for the bytes: 128 hexadecimal digits.
inline std::string signature_text(const halvkit::update::KeyPair& pair, std::string_view bytes) {
    return halvkit::update::to_hex(halvkit::update::sign(pair, bytes_of(bytes)));
}

}  // namespace tavro_test
