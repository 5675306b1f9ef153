/*
 * Turns the island chunks of a loaded chunk file into Island values. load_islands walks the chunks
 * in file order: a header chunk starts a new island, and the tile and TAVROISL chunks after it add
 * to the last one started, so their order decides which island they belong to. read_header decodes
 * a header and keeps its raw bytes, which apply_extra reads again when it widens that island.
 * large_tile_bytes goes the other way for tiles, and template_path derives a file name from the
 * decoded fields.
 */
#include "assets/island_file.h"

#include <algorithm>
#include <cstdio>

#include "assets/island_fields.h"
#include "assets/island_templates.h"
#include "assets/read_error.h"
#include "halvkit/core/byte_io.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::size_t kShortHeader = insel5::kShortSize;
constexpr std::size_t kFullHeader = insel5::kFullSize;
constexpr std::size_t kDroughtHeader = insel5::kDroughtSize;
constexpr std::size_t kTileSize = inselhaus::kSize;
constexpr std::size_t kLargeTileSize = 10;

// INSEL5 headers do not store a trustworthy size class: it follows from the width.
std::uint16_t size_class_from_width(std::uint16_t width, std::uint16_t stored) {
    // Each limit lies a little above the class's planned width in island_templates.h (30, 40, 50,
    // 70, 100), so a width of 50 gives class 2 and 70 gives class 3. Above 110 no class follows
    // from the width and the stored one is kept.
    if (width <= 32) return 0;
    if (width <= 42) return 1;
    if (width <= 55) return 2;
    if (width <= 75) return 3;
    if (width <= 110) return 4;
    return stored;
}

// The deposit records of a header and of the TAVROISL chunk are alike.
IslandHeader::Deposit read_deposit(hc::ByteRecord<insel5::kDepositSize> r) {
    namespace f = insel5;
    IslandHeader::Deposit d;
    d.kind = r.u8(f::kDepositKind);
    d.x = r.u8(f::kDepositX);
    d.y = r.u8(f::kDepositY);
    d.known = SlotSet(r.u8(f::kDepositKnown));
    d.flag = r.u8(f::kDepositFlag);
    d.value = r.u16(f::kDepositValue);
    return d;
}

// A header of at least the 8 bytes every kind has; the rest is read as far as
// the header holds it.
IslandHeader read_header(const Chunk& chunk, hc::ByteRecord<kShortHeader> p,
                         std::span<const std::uint8_t> payload) {
    namespace f = insel5;
    IslandHeader h;
    h.chunk = chunk.name;
    h.number = p.u8(f::kNumber);
    h.width = p.u8(f::kWidth);
    h.height = p.u8(f::kHeight);
    h.flags = p.u8(f::kFlags);
    h.drought_start = p.u8(f::kFlags) & 1;
    h.flag2 = (p.u8(f::kFlags) >> 2) & 1;
    h.x = p.u16(f::kX);
    h.y = p.u16(f::kY);
    const hc::ByteReader in(payload);
    // A shorter header skips this block and keeps the defaults; template_number then stays 0xFFFF,
    // for which template_path returns an empty string.
    if (const auto full = in.record_at<kFullHeader>(0)) {
        h.state_a = full->u8(f::kCensusStep) & 3;
        h.epoch = full->u8(f::kEpoch) & 7;
        // The counts come from the file, so they are capped at 2 before they serve as indexes into
        // the fixed-size record.
        const unsigned craters = std::min<unsigned>(full->u8(f::kCraterCount), 2);
        const unsigned deposits = std::min<unsigned>(full->u8(f::kDepositCount), 2);
        h.player_bits = full->u8(f::kPlayerBits);
        for (unsigned i = 0; i < deposits; ++i) {
            const auto d = full->record<f::kDepositSize>(f::kDeposits + f::kDepositSize * i);
            // A slot of kind 0 is left out, so deposits can be shorter than the stored count.
            // apply_extra repeats this rule and must change with it.
            if (d.u8(f::kDepositKind) != 0) h.deposits.push_back(read_deposit(d));
        }
        for (unsigned i = 0; i < craters; ++i) {
            const auto c = full->record<f::kCraterSize>(f::kCraters + f::kCraterSize * i);
            h.craters.push_back(
                IslandHeader::Crater{c.u8(f::kCraterX), c.u8(f::kCraterY), c.u16(f::kCraterState)});
        }
        h.fertility = full->u32(f::kFertility);
        h.template_number = full->u16(f::kTemplateNumber);
        const std::uint16_t stored_class = full->u16(f::kSizeClass);
        h.size_class = chunk.name == "INSEL5" ? size_class_from_width(h.width, stored_class) : stored_class;
        h.climate = full->u8(f::kClimate);
        h.no_template = full->u8(f::kNoTemplate) != 0;
    }
    if (const auto drought = in.record_at<kDroughtHeader>(0)) {
        h.drought = drought->u8(f::kDrought);
        h.explored = drought->u32(f::kExplored);
        h.drought_time = drought->u32(f::kDroughtTime);
    }
    h.raw.assign(payload.begin(), payload.end());
    return h;
}

// The TAVROISL chunk widens the island before it: 16-bit sizes and any number
// of deposits.
hc::Result<hc::Ok> apply_extra(std::span<const std::uint8_t> payload, IslandHeader& h) {
    hc::ByteReader in(payload);
    const auto head = in.record<5>();
    if (!head) return damaged("TAVROISL chunk too small");
    const std::uint64_t n = head->u8(4);
    // The header holds at most two deposits, so only those from the third on have a record of
    // their own here. With n = 3 the chunk needs 5 + 3 * 4 + 1 * 8 = 25 bytes.
    const std::uint64_t extra = n > 2 ? n - 2 : 0;
    const auto places = in.bytes(4 * n);
    const auto records = in.bytes(8 * extra);
    if (!places || !records) return damaged("TAVROISL chunk too small");
    const hc::ByteReader place(*places);
    const hc::ByteReader record(*records);
    const std::uint16_t width = head->u16(0);
    const std::uint16_t height = head->u16(2);
    // Checked before h is touched, so a refused chunk leaves the header as it was. A side of
    // exactly 4096 passes.
    if (width > kMaxIslandSide || height > kMaxIslandSide) {
        return damaged("TAVROISL island size " + std::to_string(width) + " x " + std::to_string(height) +
                       " exceeds " + std::to_string(kMaxIslandSide));
    }
    h.width = width;
    h.height = height;
    const auto full_header = hc::ByteReader(h.raw).record_at<kFullHeader>(0);
    // The header's width byte holds only the low byte of a wide island's width.
    if (full_header && h.chunk == "INSEL5") {
        // A width of 300 has the low byte 44, from which read_header would have picked class 2;
        // the full width is above 110, so the stored class is taken instead.
        h.size_class = size_class_from_width(width, full_header->u16(insel5::kSizeClass));
    }
    // Positions 0 and 1 move the deposits the header itself holds, in their order.
    std::size_t from_header = 0;
    if (full_header) {
        // The count follows read_header's cap and its skipping of kind 0, so every index below
        // from_header exists in h.deposits.
        const unsigned stored = std::min<unsigned>(full_header->u8(insel5::kDepositCount), 2);
        for (unsigned i = 0; i < stored; ++i) {
            if (full_header->u8(insel5::kDeposits + insel5::kDepositSize * i + insel5::kDepositKind) != 0)
                ++from_header;
        }
    }
    for (std::size_t i = 0; i < from_header && i < n; ++i) {
        h.deposits[i].x = *place.u16_at(4 * i);
        h.deposits[i].y = *place.u16_at(4 * i + 2);
    }
    for (std::uint64_t i = 2; i < n; ++i) {
        // The lengths were checked above, so these reads stay inside: the last record, i = n - 1,
        // starts at 8 * (n - 3) and ends at 8 * (n - 2), the size of records.
        const hc::ByteRecord<8> stored = *record.record_at<8>(8 * (i - 2));
        if (stored.u8(0) == 0) continue;
        IslandHeader::Deposit d = read_deposit(stored);
        d.x = *place.u16_at(4 * i);
        d.y = *place.u16_at(4 * i + 2);
        h.deposits.push_back(std::move(d));
    }
    return hc::Ok{};
}

}  // namespace

hc::Result<std::vector<Island>> load_islands(const ChunkFile& file) {
    std::vector<Island> islands;
    for (const Chunk& chunk : file.chunks) {
        const auto payload = file.payload(chunk);
        if (chunk.name == "INSEL3" || chunk.name == "INSEL4" || chunk.name == "INSEL5") {
            const auto head = hc::ByteReader(payload).record_at<kShortHeader>(0);
            if (!head) return damaged(chunk.name + " chunk too small");
            islands.push_back(Island{read_header(chunk, *head, payload), {}});
        } else if (chunk.name == "INSELHAUS" || chunk.name == "TAVROHAUS") {
            if (islands.empty()) return damaged(chunk.name + " chunk without preceding island header");
            const bool large = chunk.name == "TAVROHAUS";
            const std::size_t record = large ? kLargeTileSize : kTileSize;
            // Without this check the loops below would stop at an incomplete last tile and drop it
            // silently. An empty payload passes and adds an empty layer.
            if (payload.size() % record != 0) {
                return damaged(large ? "TAVROHAUS size is not a multiple of 10"
                                     : "INSELHAUS size is not a multiple of 8");
            }
            std::vector<IslandTile> layer;
            layer.reserve(payload.size() / record);
            hc::ByteReader in(payload);
            if (large) {
                while (const auto p = in.record<kLargeTileSize>()) {
                    layer.push_back(IslandTile{p->u16(0), p->u16(2), p->u16(4), p->u32(6)});
                }
            } else {
                namespace f = inselhaus;
                while (const auto p = in.record<kTileSize>()) {
                    layer.push_back(IslandTile{p->u16(f::kId), p->u8(f::kX), p->u8(f::kY), p->u32(f::kBits)});
                }
            }
            islands.back().layers.push_back(std::move(layer));
        } else if (chunk.name == "TAVROISL") {
            if (islands.empty()) return damaged("TAVROISL chunk without preceding island header");
            HALVKIT_TRY(std::ignore, apply_extra(payload, islands.back().header));
        }
    }
    return islands;
}

std::string IslandHeader::template_path() const {
    // Classes from 5 up must be refused here: templates::template_path would count them as the
    // largest, and the cast to 8 bits would turn 256 into 0. Climates 2 and 3 pass and act like 0
    // and 1 there. For example, climate 1, class 3 and number 12 give "Sued/big12.scp".
    if (template_number == 0xFFFF || no_template || climate > 3 || size_class >= 5) return {};
    return templates::template_path(climate, static_cast<std::uint8_t>(size_class), template_number, false);
}

std::vector<std::uint8_t> large_tile_bytes(const std::vector<IslandTile>& tiles) {
    hc::ByteWriter out;
    for (const IslandTile& t : tiles) {
        out.u16(t.id);
        out.u16(t.x);
        out.u16(t.y);
        out.u32(t.bits);
    }
    return std::move(out.bytes);
}

}  // namespace tavro::assets

namespace tavro::assets {

IslandHeader::IslandHeader() = default;
IslandHeader::IslandHeader(const IslandHeader& other) = default;
// The noexcept matters to load_islands: a growing std::vector moves its elements if that cannot
// throw, and otherwise copies each header with its raw bytes.
IslandHeader::IslandHeader(IslandHeader&& other) noexcept = default;
IslandHeader& IslandHeader::operator=(const IslandHeader& other) = default;
IslandHeader& IslandHeader::operator=(IslandHeader&& other) noexcept = default;
IslandHeader::~IslandHeader() = default;

}  // namespace tavro::assets
