#include "assets/island_file.h"

#include <cstdio>

#include "assets/le_bytes.h"

namespace tavro::assets {

namespace hc = halvkit::core;

namespace {

constexpr std::size_t kFullHeader = 102;
constexpr std::size_t kDroughtHeader = 112;

hc::Error damaged(std::string message) {
    return hc::Error{hc::ErrorKind::damaged, std::move(message)};
}

// INSEL5 headers do not store a trustworthy size class: it follows from the width.
std::uint16_t size_class_from_width(std::uint16_t width, std::uint16_t stored) {
    if (width <= 32) return 0;
    if (width <= 42) return 1;
    if (width <= 55) return 2;
    if (width <= 75) return 3;
    if (width <= 110) return 4;
    return stored;
}

IslandHeader::Deposit read_deposit(const std::uint8_t* p) {
    IslandHeader::Deposit d;
    d.kind = p[0];
    d.x = p[1];
    d.y = p[2];
    d.known = SlotSet(p[3]);
    d.flag = p[4];
    d.value = le::u16(p + 6);
    return d;
}

IslandHeader read_header(const Chunk& chunk, std::span<const std::uint8_t> payload) {
    const std::uint8_t* p = payload.data();
    IslandHeader h;
    h.chunk = chunk.name;
    h.number = p[0];
    h.width = p[1];
    h.height = p[2];
    h.flags = p[3];
    h.drought_start = p[3] & 1;
    h.flag2 = (p[3] >> 2) & 1;
    h.x = le::u16(p + 4);
    h.y = le::u16(p + 6);
    if (payload.size() >= kFullHeader) {
        h.state_a = p[8] & 3;
        h.epoch = p[10] & 7;
        const unsigned craters = p[23] < 2 ? p[23] : 2;
        const unsigned deposits = p[26] < 2 ? p[26] : 2;
        h.player_bits = p[27];
        for (unsigned i = 0; i < deposits; ++i) {
            const std::uint8_t* d = p + 28 + 8 * i;
            if (d[0] != 0) h.deposits.push_back(read_deposit(d));
        }
        for (unsigned i = 0; i < craters; ++i) {
            const std::uint8_t* c = p + 60 + 8 * i;
            h.craters.push_back(IslandHeader::Crater{c[1], c[2], le::u16(c + 6)});
        }
        h.fertility = le::u32(p + 92);
        h.template_number = le::u16(p + 96);
        const std::uint16_t stored_class = le::u16(p + 98);
        h.size_class = chunk.name == "INSEL5" ? size_class_from_width(h.width, stored_class) : stored_class;
        h.climate = p[100];
        h.no_template = p[101] != 0;
    }
    if (payload.size() >= kDroughtHeader) {
        h.drought = p[102];
        h.explored = le::u32(p + 104);
        h.drought_time = le::u32(p + 108);
    }
    h.raw.assign(payload.begin(), payload.end());
    return h;
}

// The TAVROISL chunk widens the island before it: 16-bit sizes and any number
// of deposits.
hc::Result<hc::Ok> apply_extra(std::span<const std::uint8_t> payload, IslandHeader& h) {
    const std::uint64_t size = payload.size();
    if (size < 5) return damaged("TAVROISL chunk too small");
    const std::uint8_t* p = payload.data();
    const std::uint64_t n = p[4];
    const std::uint64_t extra = n > 2 ? n - 2 : 0;
    if (size < 5 + 4 * n + 8 * extra) return damaged("TAVROISL chunk too small");
    const std::uint16_t width = le::u16(p);
    const std::uint16_t height = le::u16(p + 2);
    if (width > kMaxIslandSide || height > kMaxIslandSide) {
        return damaged("TAVROISL island size " + std::to_string(width) + " x " + std::to_string(height) +
                       " exceeds " + std::to_string(kMaxIslandSide));
    }
    h.width = width;
    h.height = height;
    // Positions 0 and 1 move the deposits the header itself holds, in their order.
    const std::uint8_t* raw = h.raw.data();
    const unsigned stored = h.raw.size() >= kFullHeader ? (raw[26] < 2 ? raw[26] : 2) : 0;
    std::size_t from_header = 0;
    for (unsigned i = 0; i < stored; ++i) {
        if (raw[28 + 8 * i] != 0) ++from_header;
    }
    for (std::size_t i = 0; i < from_header && i < n; ++i) {
        h.deposits[i].x = le::u16(p + 5 + 4 * i);
        h.deposits[i].y = le::u16(p + 7 + 4 * i);
    }
    for (std::uint64_t i = 2; i < n; ++i) {
        const std::uint8_t* record = p + 5 + 4 * n + 8 * (i - 2);
        if (record[0] == 0) continue;
        IslandHeader::Deposit d = read_deposit(record);
        d.x = le::u16(p + 5 + 4 * i);
        d.y = le::u16(p + 7 + 4 * i);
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
            if (payload.size() < 8) return damaged(chunk.name + " chunk too small");
            islands.push_back(Island{read_header(chunk, payload), {}});
        } else if (chunk.name == "INSELHAUS" || chunk.name == "TAVROHAUS") {
            if (islands.empty()) return damaged(chunk.name + " chunk without preceding island header");
            const bool large = chunk.name == "TAVROHAUS";
            const std::size_t record = large ? 10 : 8;
            if (payload.size() % record != 0) {
                return damaged(large ? "TAVROHAUS size is not a multiple of 10"
                                     : "INSELHAUS size is not a multiple of 8");
            }
            std::vector<IslandTile> layer;
            layer.reserve(payload.size() / record);
            for (std::size_t at = 0; at < payload.size(); at += record) {
                const std::uint8_t* p = payload.data() + at;
                IslandTile t;
                t.id = le::u16(p);
                if (large) {
                    t.x = le::u16(p + 2);
                    t.y = le::u16(p + 4);
                    t.bits = le::u32(p + 6);
                } else {
                    t.x = p[2];
                    t.y = p[3];
                    t.bits = le::u32(p + 4);
                }
                layer.push_back(t);
            }
            islands.back().layers.push_back(std::move(layer));
        } else if (chunk.name == "TAVROISL") {
            if (islands.empty()) return damaged("TAVROISL chunk without preceding island header");
            auto applied = apply_extra(payload, islands.back().header);
            if (applied.index() == 1) return std::get<1>(std::move(applied));
        }
    }
    return islands;
}

std::string IslandHeader::template_path() const {
    if (template_number == 0xFFFF || no_template || climate > 3 || size_class >= 5) return {};
    static const char* const kPrefix[] = {"lit", "mit", "med", "big", "lar"};
    const char* folder = climate == 0 || climate == 2 ? "Nord" : "Sued";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s/%s%02u.scp", folder, kPrefix[size_class],
                  unsigned{template_number});
    return buffer;
}

std::vector<std::uint8_t> large_tile_bytes(const std::vector<IslandTile>& tiles) {
    std::vector<std::uint8_t> out(tiles.size() * 10);
    std::uint8_t* p = out.data();
    for (const IslandTile& t : tiles) {
        le::put16(p, t.id);
        le::put16(p + 2, t.x);
        le::put16(p + 4, t.y);
        le::put32(p + 6, t.bits);
        p += 10;
    }
    return out;
}

}  // namespace tavro::assets
