/*
 * Reads the head of a savegame without decoding its world, and writes the META section that makes
 * this possible. Control runs from save_info or scenario_info_of through read_header to meta_of,
 * which bounds and inflates the payload, and on to read_meta, which walks the first frames with
 * peek. The two entries differ in how much of the stream they allow, 16 KiB or 1 MiB. A refused
 * header is an error in save_info, while a stream that yields no META only leaves the meta out.
 */
#include "sim/save/save_info.h"

#include <algorithm>

#include "halvkit/core/zlib_stream.h"
#include "sim/save/frame.h"
#include "sim/save/map_section.h"
#include "sim/save/payload.h"
#include "sim/save/rules_section.h"
#include "sim/save/savegame.h"
#include "sim/save/scenario_sections.h"
#include "sim/world/world.h"

namespace tavro::sim {

namespace hc = halvkit::core;

namespace {

constexpr std::size_t kInfoLimit = 16384;
constexpr std::size_t kScenarioLimit = 1048576;
constexpr std::uint8_t kMostStars = 5;

// A section's frame at the front of `rest` with as much of its payload as the
// bytes hold; none when the frame itself is cut.
struct Peek {
    std::uint32_t tag = 0;
    std::uint16_t version = 0;
    std::span<const std::uint8_t> payload;
    bool whole = false;  // the payload lies wholly inside the bytes
};

// Moves `rest` past the frame and whatever payload is there. When the frame announces 100 bytes
// and 40 are left, the payload is those 40, `whole` is false and `rest` ends up empty, so the next
// call returns none.
std::optional<Peek> peek(std::span<const std::uint8_t>& rest) {
    hc::ByteReader in(rest);
    const auto frame = in.record<save::kFrameHeader>();
    if (!frame) return std::nullopt;
    Peek peeked;
    peeked.tag = frame->u32(0);
    peeked.version = frame->u16(4);
    const std::uint64_t length = frame->u32(8);
    peeked.whole = length <= in.remaining();
    peeked.payload = rest.subspan(save::kFrameHeader, std::min<std::uint64_t>(length, in.remaining()));
    rest = rest.subspan(save::kFrameHeader + peeked.payload.size());
    return peeked;
}

// The description as far as the bytes go: the stars held at 5 and the flag
// byte's lowest bit, then the names, and only after whole names the author,
// version and briefings, all three or none. Nothing is checked.
ScenarioInfo lenient_scenario_info(std::span<const std::uint8_t> payload) {
    hc::ByteReader bytes(payload);
    StateIn state(bytes);
    save::Reader in{state};
    ScenarioInfo info;
    info.difficulty = std::min(in.u8(), kMostStars);
    info.limits = (in.u8() & 1) != 0;
    if (!in.ok()) return info;
    save::read_scenario_texts(in, info.names);
    if (!in.ok()) {
        // A list cut in the middle may have left some names in place; they go, while the stars and
        // the flag stay.
        info.names.clear();
        return info;
    }
    // Read into locals first, since only the check after the last of them tells whether all three
    // came whole.
    std::string author = in.string();
    std::string version = in.string();
    std::vector<ScenarioText> briefings;
    save::read_scenario_texts(in, briefings);
    if (in.ok()) {
        info.author = std::move(author);
        info.version = std::move(version);
        info.briefings = std::move(briefings);
    }
    return info;
}

std::optional<Rules> rules_of(const Peek& section) {
    // Half a list of rules is of no use, so a cut-off section counts as absent, as does one of a
    // version above 1.
    if (!section.whole || section.version > 1) return std::nullopt;
    hc::ByteReader bytes(section.payload);
    StateIn state(bytes);
    save::Reader in{state};
    Rules rules = save::read_rules(in);
    if (!in.ok()) return std::nullopt;
    return rules;
}

}  // namespace

namespace save {

// The field order is the one read_meta reads back. Width and height also give game_stream its size
// bound before the whole stream is inflated.
void write_meta(Writer& out, const World& world, const assets::BuildingTable& buildings) {
    out.u32(world.width);
    out.u32(world.height);
    out.u64(world.time_ms);
    out.u64(buildings_fingerprint(buildings));
    const std::uint8_t player = first_human_player(world);
    // An index outside the list gives an empty name instead of an access past the end.
    out.string(player < world.players.size() ? std::string_view(world.players[player].name)
                                             : std::string_view());
}

std::optional<SaveMeta> read_meta(std::span<const std::uint8_t> stream) {
    std::span<const std::uint8_t> rest = stream;
    const auto first = peek(rest);
    if (!first || first->tag != tag_code("META") || first->version != 1 || !first->whole) return std::nullopt;
    hc::ByteReader bytes(first->payload);
    StateIn state(bytes);
    Reader in{state};
    SaveMeta meta;
    meta.width = in.u32();
    meta.height = in.u32();
    meta.game_time = in.u64();
    in.u64();  // the building data's fingerprint, which only loading compares
    in.string(meta.player_name);
    if (!in.ok()) return std::nullopt;

    // Behind META, in this order, each at most once: EDTD, SRUL, SCNI.
    enum Next { edited, rules, description, done };
    // `next` only moves forward. META, SRUL, SCNI is read in full, since a missing EDTD is stepped
    // over, but an EDTD behind SRUL ends the walk, and so does an unknown tag.
    Next next = edited;
    std::optional<Rules> scenario_rules;
    while (next != done) {
        const auto section = peek(rest);
        if (!section) break;
        if (next <= edited && section->tag == tag_code("EDTD")) {
            meta.edited = section->whole && !section->payload.empty() && section->payload[0] != 0;
            next = rules;
        } else if (next <= rules && section->tag == tag_code("SRUL")) {
            scenario_rules = rules_of(*section);
            next = description;
        } else if (section->tag == tag_code("SCNI")) {
            // A cut-off SCNI still gives a scenario with as much as its bytes hold. The rules read
            // before are attached here, so an SRUL without an SCNI behind it is dropped.
            meta.scenario = lenient_scenario_info(section->payload);
            meta.scenario->rules = std::move(scenario_rules);
            next = done;
        } else {
            next = done;
        }
    }
    return meta;
}

std::optional<SaveMeta> meta_of(std::span<const std::uint8_t> payload, bool compressed, std::size_t limit) {
    // first() requires a count within the span, hence the smaller of the two.
    if (!compressed) return read_meta(payload.first(std::min(limit, payload.size())));
    const auto stream = hc::zlib_inflate_prefix(payload, limit);
    if (!stream.ok()) return std::nullopt;
    return read_meta(stream.value());
}

}  // namespace save

hc::Result<SaveInfo> save_info(std::span<const std::uint8_t> head, std::uint64_t file_size) {
    HALVKIT_TRY(const save::Header header, save::read_header(head, file_size));
    SaveInfo info;
    info.format = header.format;
    info.compressed = header.compressed();
    info.raw_size = header.raw_size;
    // read_header has accepted the bytes, so the 32 header bytes are there to skip.
    info.meta = save::meta_of(head.subspan(save::kHeaderSize), info.compressed, kInfoLimit);
    return info;
}

hc::Result<SaveInfo> save_info(std::span<const std::uint8_t> file) {
    return save_info(file, file.size());
}

std::optional<ScenarioInfo> scenario_info_of(std::span<const std::uint8_t> head, std::uint64_t file_size) {
    const auto header = save::read_header(head, file_size);
    if (!header.ok()) return std::nullopt;
    auto meta = save::meta_of(head.subspan(save::kHeaderSize), header.value().compressed(), kScenarioLimit);
    if (!meta) return std::nullopt;
    return std::move(meta->scenario);
}

}  // namespace tavro::sim
