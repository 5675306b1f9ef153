/*
 * Packs a game's section stream into the savegame container and takes it out again. Writing goes
 * from encode_game, which makes the stream and bounds its size, to pack_game, which compresses it
 * and puts the header in front. Reading goes through game_stream, which checks header, size bound
 * and checksum before a section is decoded; read_game then builds the World from the stream, while
 * game_packages takes only the package list. Each step returns an error at the first thing that
 * does not hold.
 */
#include "sim/save/savegame.h"

#include <algorithm>
#include <string_view>

#include "assets/figure_table.h"
#include "halvkit/core/checksums.h"
#include "halvkit/core/zlib_stream.h"
#include "sim/save/reading_driver.h"
#include "sim/save/save_info.h"
#include "sim/save/section_stream.h"
#include "sim/simulation.h"
#include "sim/world/validate.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

constexpr std::string_view kMagic = "TAVROLAN";
constexpr std::uint16_t kFormat = 1;
constexpr std::uint64_t kMiB = 1048576;
// Also the largest value raw_size_cap can give: 896 MiB and 128 MiB.
constexpr std::uint64_t kMostRaw = 1024 * kMiB;
// The bound when the first 16 KiB of stream give no META and so no world size to compute one from.
constexpr std::uint64_t kCapWithoutMeta = 256 * kMiB;
constexpr std::uint64_t kFastAbove = 64 * kMiB;
// The header keeps the payload's size in 32 bits, so 4 GiB is the first size that does not fit.
constexpr std::uint64_t kMostPayload = std::uint64_t{1} << 32;
constexpr std::size_t kMetaLimit = 16384;

hc::Error cut_off() {
    return hc::Error{hc::ErrorKind::damaged, "savegame: cut off or damaged"};
}

// Step 9 of reading: what only a game that is to run needs.
hc::Result<hc::Ok> check_for_running(World& world, const assets::BuildingTable& buildings,
                                     const assets::FigureTable& figures) {
    for (const assets::OwnFigure& figure : world.own_figures) {
        // The number has to lie inside the table and defined_figure has to find it there; the
        // first figure that misses either ends the check with its id in the message.
        if (figure.number >= figures.types.size() ||
            assets::defined_figure(figures, figure.number) == nullptr) {
            return hc::Error{hc::ErrorKind::not_found, "savegame: the figure " + figure.id + " (number " +
                                                           std::to_string(figure.number) +
                                                           ") is not there; its package is missing"};
        }
    }
    const auto readable = Simulation::state_readable(world, buildings, figures);
    if (!readable.ok()) {
        return hc::Error{readable.error().kind, "savegame: the state of the running game is damaged (" +
                                                    readable.error().message + ")"};
    }
    return hc::Ok{};
}

}  // namespace

namespace save {

// The sides are held at 65536 so that the product stays within 64 bits. A world of 500 by 350 gets
// 500 * 20 * 350 = 3,500,000 bytes and 128 MiB on top; the largest get 1024 MiB, which is
// kMostRaw.
std::uint64_t raw_size_cap(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t w = std::min<std::uint64_t>(width, 65536);
    const std::uint64_t h = std::min<std::uint64_t>(height, 65536);
    return std::min(w * 20 * h, 896 * kMiB) + 128 * kMiB;
}

hc::Result<Header> read_header(std::span<const std::uint8_t> bytes, std::uint64_t file_size) {
    if (!is_tavrolan_save(bytes)) return hc::Error{hc::ErrorKind::damaged, "not an Tavrolan savegame"};
    const hc::ByteRecord<kHeaderSize> record(bytes.first<kHeaderSize>());
    Header header;
    header.format = record.u16(8);
    header.flags = record.u16(10);
    header.raw_size = record.u64(16);
    header.checksum = record.u32(24);
    header.stored_size = record.u32(28);
    // Tested before the sizes, so that a newer format is reported as such and not as damage.
    if (header.format >= 2) {
        return hc::Error{hc::ErrorKind::unsupported,
                         "savegame of a newer Tavrolan (format " + std::to_string(header.format) + ")"};
    }
    // The stored size has to match exactly, so surplus bytes at the end are refused like missing
    // ones.
    if (header.raw_size > kMostRaw || header.stored_size != file_size - kHeaderSize) return cut_off();
    return header;
}

}  // namespace save

bool is_tavrolan_save(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= save::kHeaderSize && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

hc::Result<std::vector<std::uint8_t>> encode_game(const World& world, const assets::BuildingTable& buildings,
                                                  const Simulation* simulation) {
    std::vector<std::uint8_t> stream = save::encode_sections(
        world, buildings, simulation, save::TileMode::FullMap, {}, save::Origin::Savegame);
    // The same bound that game_stream computes from META, applied here so that a game too large to
    // be read back is not written.
    const std::uint64_t cap = save::raw_size_cap(world.width, world.height);
    if (stream.size() > cap) {
        return hc::Error{hc::ErrorKind::limit, "savegame: the game is too large (" +
                                                   std::to_string(stream.size() / kMiB) + " MiB of " +
                                                   std::to_string(cap / kMiB) + " MiB)"};
    }
    return stream;
}

hc::Result<std::vector<std::uint8_t>> pack_game(const std::vector<std::uint8_t>& raw,
                                                const SaveOptions& options) {
    // Without zlib the stream goes out as it is, and the flag written below says so.
    const bool compress = options.compress && hc::has_zlib();
    std::vector<std::uint8_t> packed;
    if (compress) {
        // Level 1 takes both the option and more than 64 MiB; a stream of exactly 64 MiB still
        // gets level 6.
        const int level = options.fast && raw.size() > kFastAbove ? 1 : 6;
        HALVKIT_TRY(packed, hc::zlib_deflate(raw, level));
    }
    const std::span<const std::uint8_t> payload = compress ? std::span<const std::uint8_t>(packed) : raw;
    if (payload.size() >= kMostPayload) {
        return hc::Error{hc::ErrorKind::limit, "savegame: the game is too large"};
    }
    hc::ByteWriter out;
    out.bytes.reserve(save::kHeaderSize + payload.size());
    // The writes follow the offsets read_header uses: magic at 0, format at 8, flags at 10, stream
    // size at 16, checksum at 24, payload size at 28. Together they are 32 bytes.
    out.append(std::span(reinterpret_cast<const std::uint8_t*>(kMagic.data()), kMagic.size()));
    out.u16(kFormat);
    out.u16(compress ? 1 : 0);
    // Fills bytes 12 to 15, which read_header does not look at, and brings the 64-bit size to
    // offset 16.
    out.u32(0);
    out.u64(raw.size());
    // Taken over the stream before packing, so game_stream has to inflate before it can compare.
    out.u32(hc::crc32(raw));
    out.u32(static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return std::move(out.bytes);
}

hc::Result<std::vector<std::uint8_t>> write_game(const World& world, const assets::BuildingTable& buildings,
                                                 const Simulation* simulation, const SaveOptions& options) {
    HALVKIT_TRY(auto raw, encode_game(world, buildings, simulation));
    return pack_game(raw, options);
}

namespace {

// The section stream of a whole savegame, checked; `inflated` holds it when
// the container is packed.
hc::Result<std::span<const std::uint8_t>> game_stream(std::span<const std::uint8_t> file,
                                                      std::vector<std::uint8_t>& inflated) {
    // The span returned points into `file` or into `inflated`, so both must outlive it.
    HALVKIT_TRY(const save::Header header, save::read_header(file, file.size()));
    const std::span<const std::uint8_t> payload = file.subspan(save::kHeaderSize);
    // Only the beginning is inflated here, to learn the world's size before the stream size
    // claimed by the header is accepted.
    const auto meta = save::meta_of(payload, header.compressed(), kMetaLimit);
    const std::uint64_t cap = meta ? save::raw_size_cap(meta->width, meta->height) : kCapWithoutMeta;
    if (header.raw_size > cap) {
        return hc::Error{hc::ErrorKind::damaged, "savegame: larger than its world can be (damaged)"};
    }
    if (header.compressed()) {
        HALVKIT_TRY(inflated, hc::zlib_inflate(payload, static_cast<std::size_t>(header.raw_size)));
    } else if (header.stored_size != header.raw_size) {
        // An unpacked payload is the stream itself, so its two sizes must agree.
        return cut_off();
    }
    const std::span<const std::uint8_t> stream =
        header.compressed() ? std::span<const std::uint8_t>(inflated) : payload;
    if (hc::crc32(stream) != header.checksum) {
        return hc::Error{hc::ErrorKind::damaged, "savegame: damaged (checksum)"};
    }
    return stream;
}

}  // namespace

hc::Result<std::optional<std::vector<assets::ContentPackage>>> game_packages(
    std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> inflated;
    HALVKIT_TRY(const std::span<const std::uint8_t> stream, game_stream(file, inflated));
    return save::packages_from_sections(stream);
}

hc::Result<World> read_game(std::span<const std::uint8_t> file, const assets::BuildingTable& buildings,
                            std::vector<std::string>* warnings, const assets::FigureTable* figures) {
    std::vector<std::uint8_t> inflated;
    HALVKIT_TRY(const std::span<const std::uint8_t> stream, game_stream(file, inflated));
    HALVKIT_TRY(World world, save::world_from_sections(stream, buildings, warnings));
    HALVKIT_TRY(std::ignore, save::apply_sections(world, buildings, stream, nullptr));
    // Runs after both passes over the sections, on the World as they leave it.
    HALVKIT_TRY(std::ignore, validate(world));
    if (figures != nullptr) {
        HALVKIT_TRY(std::ignore, check_for_running(world, buildings, *figures));
    }
    return world;
}

}  // namespace tavro::sim
