/*
 * Reads and writes the eight-byte map size and vets the head of an extension chunk. map_size and
 * encode_map_size share one layout: width, then height, four bytes apiece with the lowest first.
 * apply_extension compares magic, length, version and fingerprint in that order, so its error
 * names the first thing that does not match.
 */
#include "sim/extension.h"

#include <algorithm>
#include <string_view>

#include "sim/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {
constexpr std::uint32_t kMaxMapSide = 4096;
constexpr std::string_view kMagic = "TAVROSAV";
constexpr std::size_t kHeadSize = 20;

// Does no bounds check: the caller makes sure that four bytes exist from `at` on.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> map_size(const assets::ChunkFile& file) {
    const assets::Chunk* chunk = file.find("TAVROMAP");
    if (chunk == nullptr || chunk->size < 8) {
        return std::nullopt;
    }
    const auto payload = file.payload(*chunk);
    const std::uint32_t width = u32_at(payload, 0);
    // The height is stored signed: a negative one is out of range like 0.
    const auto height = static_cast<std::int32_t>(u32_at(payload, 4));
    // Both sides must lie in 1 to 4096, so a caller that gets a size can multiply the sides in 32
    // bits without overflow.
    if (width < 1 || width > kMaxMapSide || height < 1 || height > static_cast<std::int32_t>(kMaxMapSide)) {
        return std::nullopt;
    }
    return std::pair{width, static_cast<std::uint32_t>(height)};
}

// Takes any values without a range check; a width of 300 becomes the bytes 44, 1, 0, 0.
std::vector<std::uint8_t> encode_map_size(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out(8);
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (8 * i));
        out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    return out;
}

// This is 64-bit FNV-1a: the xor comes before the multiplication, and swapping them would change
// the result and reject stored fingerprints. Empty input gives the start value.
std::uint64_t savegame_fingerprint(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes) {
        value ^= b;
        value *= 0x100000001b3ull;
    }
    return value;
}

Result<Ok> apply_extension(World& /*world*/, const assets::BuildingTable& /*buildings*/,
                           std::span<const std::uint8_t> payload, std::span<const std::uint8_t> original,
                           std::vector<std::string>* /*warnings*/) {
    if (payload.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), payload.begin())) {
        return Error{ErrorKind::damaged, "TAVRO: not Tavrolan's chunk"};
    }
    // The last field read below starts at byte 16 and is four bytes long, hence 20.
    if (payload.size() < kHeadSize) {
        return Error{ErrorKind::damaged, "TAVRO: chunk too short"};
    }
    const unsigned version = static_cast<unsigned>(payload[8]) | static_cast<unsigned>(payload[9]) << 8;
    // Versions 0 and 1 both pass.
    if (version > 1) {
        return Error{ErrorKind::unsupported, "TAVRO: chunk of a newer Tavrolan"};
    }
    const std::uint64_t stored = static_cast<std::uint64_t>(u32_at(payload, 12)) |
                                 static_cast<std::uint64_t>(u32_at(payload, 16)) << 32;
    if (stored != savegame_fingerprint(original)) {
        return Error{ErrorKind::damaged, "TAVRO: the original's chunks were changed since"};
    }
    // The section stream belongs to the program's own savegame format, which
    // this build cannot read yet; refusing it keeps the world untouched.
    return Error{ErrorKind::unsupported, "TAVRO: the section stream cannot be read by this version"};
}

}  // namespace tavro::sim
