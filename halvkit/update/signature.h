#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvkit::update {

// An Ed25519 key pair; the secret key is the 32-byte seed followed by the
// public key.
struct KeyPair {
    std::array<std::uint8_t, 64> secret_key{};
    std::array<std::uint8_t, 32> public_key{};
};

// Whether `signature` is a valid Ed25519 signature (RFC 8032) of the message
// by the key's owner. False for everything else, small-order keys and
// non-canonical signatures included.
bool verify_signature(const std::array<std::uint8_t, 64>& signature,
                      const std::array<std::uint8_t, 32>& public_key, std::span<const std::uint8_t> message);

// The key pair of a seed; for the tooling that signs releases, and tests.
KeyPair key_pair_from_seed(const std::array<std::uint8_t, 32>& seed);

// The signature of the message by the pair's secret key.
std::array<std::uint8_t, 64> sign(const KeyPair& pair, std::span<const std::uint8_t> message);

}  // namespace halvkit::update
