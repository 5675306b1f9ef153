/*
 * Reads and builds files made of named chunks laid end to end. Reading walks the headers once and
 * notes where each payload lies, without copying payloads, so lookups go through the offsets into
 * the bytes the ChunkFile keeps. Writing appends header and payload and keeps a running sum, which
 * the closing chunk stores.
 */
#include "assets/chunk_file.h"

#include "halvkit/core/byte_io.h"
#include "halvkit/core/files.h"
#include "halvkit/core/little_endian.h"
#include "halvkit/core/untraced.h"

namespace tavro::assets {

namespace hc = halvkit::core;

hc::Result<ChunkFile> ChunkFile::from_bytes(std::vector<std::uint8_t> bytes) {
    ChunkFile file;
    hc::ByteReader in(bytes);
    while (in.remaining() > 0) {
        const std::uint64_t p = in.position();
        const auto header = in.record<20>();
        if (!header) {
            return hc::Error{hc::ErrorKind::damaged, "truncated chunk header at offset " + std::to_string(p)};
        }
        // A payload of 8 bytes in the first chunk lies at 20, so the next header starts at 28. A
        // length that runs past the end fails the whole file.
        const std::uint64_t length = header->u32(16);
        if (!in.skip(length)) {
            return hc::Error{hc::ErrorKind::damaged,
                             "chunk at offset " + std::to_string(p) + " exceeds file size"};
        }
        std::string name = header->text(0, 16);
        if (name.empty()) {
            return hc::Error{hc::ErrorKind::damaged, "unnamed chunk at offset " + std::to_string(p)};
        }
        file.chunks.push_back(Chunk{std::move(name), p + 20, length});
    }
    // Moved last, because the reader still walks these bytes during the loop.
    file.bytes = std::move(bytes);
    return file;
}

hc::Result<ChunkFile> ChunkFile::load(const std::filesystem::path& path) {
    HALVKIT_TRY(auto read, hc::read_file(path));
    auto parsed = from_bytes(std::move(read));
    if (!parsed.ok()) {
        return hc::with_context(std::move(parsed).error(), hc::path_to_utf8(path));
    }
    return parsed;
}

const Chunk* ChunkFile::find(std::string_view name) const {
    for (const Chunk& chunk : chunks) {
        if (chunk.name == name) {
            return &chunk;
        }
    }
    return nullptr;
}

// Untraced: its loop follows the payload's length alone.
HALVKIT_UNTRACED std::uint32_t payload_checksum(std::span<const std::uint8_t> payload) {
    // Whole words only, each loaded at once: a file's every payload is
    // summed, word by word, whenever it is written.
    std::uint32_t sum = 0;
    // A payload of 10 bytes has two whole words; its last 2 bytes are left out.
    const std::size_t words = payload.size() / 4;
    for (std::size_t i = 0; i < words; ++i) sum += hc::load_le<std::uint32_t>(payload.data() + i * 4);
    return sum;
}

void ChunkWriter::add(std::string_view name, std::span<const std::uint8_t> payload) {
    hc::ByteWriter header(20);
    header.put_text(0, name, 15);
    header.put_u32(16, static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), header.bytes.begin(), header.bytes.end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    sum += payload_checksum(payload);
}

void ChunkWriter::add_checksum() {
    // add() also sums the checksum's own payload, so the old sum is put back and still covers just
    // the chunks before it.
    const std::uint32_t remembered = sum;
    hc::ByteWriter value;
    value.u32(remembered);
    add("WIFF", value.bytes);
    sum = remembered;
}

}  // namespace tavro::assets
