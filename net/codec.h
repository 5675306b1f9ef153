#pragma once

// Messages as bytes: a kind byte, then the kind's fields, little-endian, with
// u32 counts before strings, byte blocks and lists. Decoding is strict: a
// message with any fault, or with a byte left over, is rejected whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "net/messages.h"

namespace tavro::net {

// Messages up to this length travel as one packet, the transport's limit.
inline constexpr std::size_t kPartThreshold = 0x110000;
// Longer ones travel in Part messages of this many bytes (the last one less).
inline constexpr std::size_t kPartSize = 0x40000;

std::vector<std::uint8_t> encode(const Message& message);
// The same into `bytes`, whose room is reused.
void encode(const Message& message, std::vector<std::uint8_t>& bytes);
std::optional<Message> decode(std::span<const std::uint8_t> bytes);
// A Turn into `turn`, whose frames and their orders keep their room, for the
// client's frequent Turns. False when the bytes are not exactly one Turn;
// `turn` then holds nothing meaningful.
bool decode(std::span<const std::uint8_t> bytes, Turn& turn);

// The longest encoded Progress: the kind, load, frame, flag and hash.
inline constexpr std::size_t kMostProgressBytes = 1 + 4 + 8 + 1 + 16;
// A Progress as `encode` writes it, into `out` without allocating, for a
// client's frequent reports; answers the length written.
std::size_t encode(const Progress& progress, std::span<std::uint8_t, kMostProgressBytes> out);

// The first byte of an encoded message of type `T`.
template <typename T, std::size_t I = 0>
constexpr std::uint8_t message_kind() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Message>, T>) {
        return static_cast<std::uint8_t>(I);
    } else {
        return message_kind<T, I + 1>();
    }
}

// The packets that carry an encoded message, in order: the message itself
// when it fits, else its pieces as encoded Part messages.
std::vector<std::vector<std::uint8_t>> packets(std::span<const std::uint8_t> message);

}  // namespace tavro::net
