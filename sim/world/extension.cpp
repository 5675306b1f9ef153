/*
 * Writes and reads the data kept beside a savegame's original chunks: the map size and the
 * extension with its head and sections. The head ties the extension to the exact bytes of the
 * original through a fingerprint. Reading checks the head completely before the sections reach the
 * world, and the sections themselves are handled by the save code.
 */
#include "sim/world/extension.h"

#include <algorithm>
#include <string_view>

#include "halvkit/core/byte_io.h"
#include "sim/save/reading_driver.h"
#include "sim/save/section_stream.h"
#include "sim/world/world.h"

namespace tavro::sim {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Ok;
using halvkit::core::Result;

namespace {
constexpr std::uint32_t kMaxMapSide = 4096;
constexpr std::string_view kMagic = "TAVROSAV";
// Eight bytes of magic, two of version, two of zero and eight of fingerprint; the writer's order
// and the reader's offsets 8 and 12 must agree with it.
constexpr std::size_t kHeadSize = 20;

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> map_size(const assets::ChunkFile& file) {
    const assets::Chunk* chunk = file.find("TAVROMAP");
    if (chunk == nullptr) {
        return std::nullopt;
    }
    const auto sizes = halvkit::core::ByteReader(file.payload(*chunk)).record_at<8>(0);
    if (!sizes) {
        return std::nullopt;
    }
    const std::uint32_t width = sizes->u32(0);
    // The height is stored signed: a negative one is out of range like 0.
    const auto height = static_cast<std::int32_t>(sizes->u32(4));
    // The width needs no signed reading: a negative one, taken as unsigned, is far above 4096 and
    // is refused as well.
    if (width < 1 || width > kMaxMapSide || height < 1 || height > static_cast<std::int32_t>(kMaxMapSide)) {
        return std::nullopt;
    }
    return std::pair{width, static_cast<std::uint32_t>(height)};
}

// Writes the layout map_size reads, without its range check: a side outside 1 to 4096 is stored
// but read back as no size.
std::vector<std::uint8_t> encode_map_size(std::uint32_t width, std::uint32_t height) {
    halvkit::core::ByteWriter out;
    out.u32(width);
    out.u32(height);
    return std::move(out.bytes);
}

// The 64-bit FNV-1a hash, where the multiplication wraps on purpose. Its result is stored in
// savegames, so another start value, factor or order of steps would make apply_extension refuse
// the extensions already written.
std::uint64_t savegame_fingerprint(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes) {
        value ^= b;
        value *= 0x100000001b3ull;
    }
    return value;
}

std::vector<std::uint8_t> encode_extension(const World& world, const assets::BuildingTable& buildings,
                                           const Simulation* simulation,
                                           std::span<const std::uint8_t> original) {
    halvkit::core::ByteWriter out;
    // Room for the head at once: the sections follow in larger pieces.
    out.bytes.reserve(4096);
    out.append(std::span(reinterpret_cast<const std::uint8_t*>(kMagic.data()), kMagic.size()));
    out.u16(1);
    out.u16(0);
    out.u64(savegame_fingerprint(original));
    save::encode_sections(out, world, buildings, simulation, save::TileMode::Overrides, original,
                          save::Origin::Savegame, nullptr);
    // A member is not moved implicitly on return, so without the move the whole buffer would be
    // copied.
    return std::move(out.bytes);
}

Result<Ok> apply_extension(World& world, const assets::BuildingTable& buildings,
                           std::span<const std::uint8_t> payload, std::span<const std::uint8_t> original,
                           std::vector<std::string>* warnings) {
    // The length is tested first because the comparison reads eight bytes of the payload.
    if (payload.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), payload.begin())) {
        return Error{ErrorKind::damaged, "TAVRO: not Tavrolan's chunk"};
    }
    const auto head = halvkit::core::ByteReader(payload).record_at<kHeadSize>(0);
    if (!head) {
        return Error{ErrorKind::damaged, "TAVRO: chunk too short"};
    }
    // Tested before the fingerprint, so a newer chunk is reported as unsupported, not as damaged.
    if (head->u16(8) > 1) {
        return Error{ErrorKind::unsupported, "TAVRO: chunk of a newer Tavrolan"};
    }
    const std::uint64_t stored = head->u64(12);
    if (stored != savegame_fingerprint(original)) {
        return Error{ErrorKind::damaged, "TAVRO: the original's chunks were changed since"};
    }
    // The head was read in full above, so the payload holds at least 20 bytes and the cut stays
    // within it.
    return save::apply_sections(world, buildings, payload.subspan(kHeadSize), warnings);
}

}  // namespace tavro::sim
