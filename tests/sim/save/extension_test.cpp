#include "sim/save/extension.h"
#include "tools/halvwrite/chunk_file_writer.h"

#include <gtest/gtest.h>

namespace tavro::sim::save {
namespace {

std::vector<std::uint8_t> size_payload(std::uint32_t width, std::uint32_t height, std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : {width, height}) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    bytes.resize(bytes.size() + extra, 0xAA);
    return bytes;
}

assets::ChunkFile file_of(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks) {
    halvwrite::ChunkFileWriter writer;
    for (const auto& [name, payload] : chunks) {
        writer.add(name, payload);
    }
    auto file = assets::ChunkFile::from_bytes(writer.bytes);
    EXPECT_TRUE(file.ok());
    return std::move(file).value();
}

TEST(MapSize, ReadsTheFirstChunkOfThatName) {
    using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
        Size expected;
    };
    const Case cases[] = {
        {"missing", {{"INSEL5", {1, 2, 3}}}, std::nullopt},
        {"plain", {{"TAVROMAP", size_payload(300, 200)}}, Size{{300, 200}}},
        {"longer payload", {{"TAVROMAP", size_payload(1, 4096, 5)}}, Size{{1, 4096}}},
        {"too short", {{"TAVROMAP", {1, 0, 0, 0, 1, 0, 0}}}, std::nullopt},
        {"a short first one counts", {{"TAVROMAP", {1}}, {"TAVROMAP", size_payload(5, 6)}}, std::nullopt},
        {"zero width", {{"TAVROMAP", size_payload(0, 6)}}, std::nullopt},
        {"too high", {{"TAVROMAP", size_payload(6, 4097)}}, std::nullopt},
        {"first wins", {{"TAVROMAP", size_payload(5000, 6)}, {"TAVROMAP", size_payload(5, 6)}}, std::nullopt},
        {"name must match", {{"TAVROMAP2", size_payload(5, 6)}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_size(file_of(c.chunks)), c.expected);
    }
}

}  // namespace
}  // namespace tavro::sim::save
