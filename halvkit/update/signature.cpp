/*
 * Ed25519 signing and verifying on top of libsodium, with each public function first making sure
 * the library has been initialised.
 */
#include "halvkit/update/signature.h"

#include <sodium.h>

namespace halvkit::update {

namespace {

// Once per process; libsodium picks its implementations here. When it cannot
// start, no signature is taken as valid.
bool sodium_ready() {
    // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure. The static
    // makes concurrent first calls wait for one result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool verify_signature(const std::array<std::uint8_t, 64>& signature,
                      const std::array<std::uint8_t, 32>& public_key, std::span<const std::uint8_t> message) {
    if (!sodium_ready()) return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) ==
           0;
}

KeyPair key_pair_from_seed(const std::array<std::uint8_t, 32>& seed) {
    sodium_ready();
    KeyPair pair;
    std::array<std::uint8_t, 32> copy = seed;
    crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), copy.data());
    // Wipes the local copy of the seed, which a plain fill might not do once optimised away; the
    // caller's seed is untouched.
    sodium_memzero(copy.data(), copy.size());
    return pair;
}

std::array<std::uint8_t, 64> sign(const KeyPair& pair, std::span<const std::uint8_t> message) {
    sodium_ready();
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), pair.secret_key.data());
    return signature;
}

}  // namespace halvkit::update
