/*
 * Checks the WebM reader against files built in memory, from the bytes of single elements up to
 * whole clips. Most tests take a fresh description of one shared clip, edit it, turn it into bytes
 * and open it; where the writer cannot produce the wanted damage, the elements are put together by
 * hand. Opening alone has to yield the track choice, the frame duration, the discards and the
 * place of each payload, so most checks stop there. Decoding comes in where a reader is opened
 * from a file or moved. Exact messages and error kinds are part of what is checked, so rewording
 * one in the reader breaks tests here.
 */
#include "halvkit/video/webm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "halvkit/core/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/webm_clips.h"

namespace {
namespace webm_reader {

namespace hv = halvkit::video;
namespace ebml = mediawrite::ebml;
using halvkit::core::ErrorKind;
using mediawrite::WebmBlock;
using mediawrite::WebmCluster;
using mediawrite::WebmFile;
using mediawrite::WebmTrack;
using tavro_test::webm::Bytes;

// The IDs include their length marker bits, as EBML writes them: 0x1F43B675 takes four bytes and
// 0xA3 one.
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTags = 0x1254C367;

// Three 16 × 16 pictures and a mono Opus track of 100 ms: the base of
// every layout below, encoded once.
struct Base {
    mediawrite::Av1Stream stream;
    mediawrite::Av1Clip pictures;
    mediawrite::OpusTrack sound;
};

// The static is built on the first call and shared by the tests after that, hence the const
// reference. Tests edit the descriptions made from it, not the base itself.
const Base& base() {
    static const Base b = [] {
        Base made;
        made.stream.width = 16;
        made.stream.height = 16;
        made.pictures = tavro_test::webm::encoded(
            made.stream, tavro_test::webm::varied_pictures(16, 16, mediawrite::ChromaLayout::i420, 3));
        // 4800 samples at 48 kHz are the 100 ms.
        made.sound = tavro_test::webm::opus({}, tavro_test::webm::tones(1, 4800, 440));
        return made;
    }();
    return b;
}

// Returns a new description on each call, free to edit. Several tests count on its order:
// `tracks[0]` is the picture with number 1, `tracks[1]` the Opus track with number 2, and
// `clusters[0].blocks[1]` the first sound packet.
WebmFile base_file(const mediawrite::ClipLayout& layout = {}) {
    const Base& b = base();
    return mediawrite::webm_clip(b.stream, b.pictures, std::vector{b.sound}, layout);
}

Bytes bytes_of(const WebmFile& file) {
    return mediawrite::webm_file(file);
}

// The EBML header with a DocType of "webm", then `segment` as it stands.
Bytes with_segment(const Bytes& segment) {
    // DocType is the one child written here; the files made this way open without the header's
    // other fields.
    Bytes out = ebml::element(0x1A45DFA3, ebml::string_element(0x4282, "webm"));
    ebml::append(out, segment);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) ebml::append(out, p);
    return out;
}

// A TrackEntry of an AV1 picture track, number 1.
Bytes picture_entry(std::uint64_t width = 16, std::uint64_t height = 16) {
    // PixelWidth and PixelHeight sit inside the Video element 0xE0, while number, type (1 for
    // video) and codec are direct children of the entry. Neither CodecPrivate nor DefaultDuration
    // is written, and the reader accepts that.
    const Bytes video = concat({ebml::uint_element(0xB0, width), ebml::uint_element(0xBA, height)});
    return ebml::element(kTrackEntry,
                         concat({ebml::uint_element(0xD7, 1), ebml::uint_element(0x83, 1),
                                 ebml::string_element(0x86, "V_AV1"), ebml::element(0xE0, video)}));
}

// Writes the block's head by hand: the track number as a variable-length integer, a signed 16-bit
// timestamp relative to the cluster, then the flags. The default flag 0x80 marks a keyframe; 0x82
// adds a lacing bit.
Bytes simple_block(std::uint64_t track, std::int16_t timestamp, const Bytes& payload,
                   std::uint8_t flags = 0x80) {
    Bytes b = ebml::size_field(track);
    // The high byte goes first. Going through the unsigned type makes the shift work on the plain
    // bit pattern: −100 is 0xFF9C and becomes FF 9C.
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(timestamp) >> 8));
    b.push_back(static_cast<std::uint8_t>(timestamp));
    b.push_back(flags);
    ebml::append(b, payload);
    return ebml::element(kSimpleBlock, b);
}

// The word "opened" cannot be taken for an error, since the reader's messages begin with "WebM: ".
std::string message_of(const Bytes& bytes) {
    auto opened = hv::Webm::open(bytes);
    return opened.ok() ? "opened" : opened.error().message;
}

TEST(WebmReader, OpensTheUsualLayout) {
    // The first value is a frame duration in nanoseconds, which the reader has to return as 40,000
    // µs.
    const Bytes file = bytes_of(base_file({40000000, true, 2, 6500000, false}));
    auto opened = hv::Webm::open(file);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    const hv::Webm& webm = opened.value();
    EXPECT_EQ(webm.width, 16u);
    EXPECT_EQ(webm.height, 16u);
    EXPECT_EQ(webm.frame_count, 3u);
    EXPECT_EQ(webm.frame_us, 40000u);
    EXPECT_EQ(webm.position, 0u);
    ASSERT_EQ(webm.audio_tracks.size(), 1u);
    EXPECT_EQ(webm.audio_tracks[0].number, 2u);
    EXPECT_EQ(webm.audio_tracks[0].channels, 1);
    ASSERT_EQ(webm.packets.size(), 1u);
    EXPECT_EQ(webm.packets[0].head, base().sound.head);
    ASSERT_EQ(webm.packets[0].frames.size(), base().sound.packets.size());
    std::vector<std::uint32_t> discards(base().sound.packets.size(), 0);
    // 6.5 ms × 48 samples per ms = 312, on the last packet; the others stay at 0.
    discards.back() = 312;
    EXPECT_EQ(webm.packets[0].discards, discards) << "the last packet's DiscardPadding";
    // Every frame and packet points at its payload.
    ASSERT_EQ(webm.frames.size(), 3u);
    for (std::size_t f = 0; f < 3; ++f) {
        const Bytes& payload = base().pictures.frames[f];
        // The sizes have to agree before the bytes are compared, because this form of `std::equal`
        // takes its length from the payload alone.
        ASSERT_EQ(webm.frames[f].size, payload.size());
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(),
                               file.begin() + static_cast<std::ptrdiff_t>(webm.frames[f].offset)));
    }
    for (std::size_t p = 0; p < webm.packets[0].frames.size(); ++p) {
        const Bytes& payload = base().sound.packets[p];
        const hv::Webm::Frame& at = webm.packets[0].frames[p];
        ASSERT_EQ(at.size, payload.size());
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(),
                               file.begin() + static_cast<std::ptrdiff_t>(at.offset)));
    }

    // From a file, the same.
    tavro_test::TempFolder folder("webm_usual");
    const std::filesystem::path path = folder.path / "clip.webm";
    ASSERT_TRUE(halvkit::core::write_file(path, file).ok());
    auto from_file = hv::Webm::open_file(path);
    ASSERT_TRUE(from_file.ok()) << from_file.error().message;
    // Not const, because `next()` changes the reader.
    hv::Webm& other = from_file.value();
    EXPECT_EQ(other.frame_count, webm.frame_count);
    EXPECT_EQ(other.frame_us, webm.frame_us);
    ASSERT_EQ(other.frames.size(), webm.frames.size());
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(other.frames[f].offset, webm.frames[f].offset);
        EXPECT_EQ(other.frames[f].size, webm.frames[f].size);
    }
    EXPECT_EQ(other.packets[0].discards, webm.packets[0].discards);
    std::vector<std::uint8_t> read;
    // Offsets count from the start of the file, so they can be handed to the source as they are.
    ASSERT_TRUE(other.source->read(webm.frames[1].offset, webm.frames[1].size, read));
    EXPECT_EQ(read, base().pictures.frames[1]);
    // Picture 1 was just read out of turn; decoding must still find its own place.
    EXPECT_TRUE(other.next().ok());

    auto missing = hv::Webm::open_file(folder.path / "missing.webm");
    ASSERT_FALSE(missing.ok());
    // The message names the file without its folder, so it does not depend on where the temporary
    // folder lies.
    EXPECT_EQ(missing.error().message, "WebM: cannot open missing.webm");
    EXPECT_EQ(missing.error().kind, ErrorKind::not_found);
}

TEST(WebmReader, DocumentTypes) {
    // The type is compared with its case, and a header without DocType is reported like an empty
    // one.
    const struct {
        std::optional<std::string> type;
        std::string message;
    } cases[] = {
        {"webm", "opened"},
        {"matroska", "opened"},
        {"mkv", "WebM: document type 'mkv' is not WebM"},
        {std::nullopt, "WebM: document type '' is not WebM"},
        {"WEBM", "WebM: document type 'WEBM' is not WebM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.value_or("(none)"));
        WebmFile file = base_file();
        file.doc_type = c.type;
        auto opened = hv::Webm::open(bytes_of(file));
        EXPECT_EQ(opened.ok() ? "opened" : opened.error().message, c.message);
        if (!opened.ok()) {
            EXPECT_EQ(opened.error().kind, ErrorKind::unsupported);
        }
    }
}

// The failures of opening, each with its message and kind.
TEST(WebmReader, RefusesWhatItCannotRead) {
    const Bytes entry = picture_entry();
    const Bytes tracks = ebml::element(kTracks, entry);
    const Bytes frame = base().pictures.frames[0];
    // Gives the children a cluster of known size with timestamp 0, so a failure comes from the
    // child under test.
    const auto picture_cluster = [&](const Bytes& children) {
        return ebml::element(kCluster, concat({ebml::uint_element(0xE7, 0), children}));
    };
    // The segment's size is known and exact here, which lets one case break it by dropping a
    // single byte.
    const auto in_segment = [](std::initializer_list<Bytes> children) {
        return with_segment(ebml::element(kSegment, concat(children)));
    };
    // For damage the writer can express; the lambdas above serve for the rest.
    const auto edited = [](std::function<void(WebmFile&)> edit) {
        WebmFile file = base_file();
        edit(file);
        return bytes_of(file);
    };
    // ID 0x4286 with an eight-byte size whose value bits are all ones, EBML's mark for an unknown
    // size. A parent cannot tell where such a child ends, so it serves as damage in several
    // elements below.
    const Bytes unknown_child = Bytes{0x42, 0x86, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    // Some cases turn on single bytes. In the cut header child, 0x85 announces five bytes and four
    // follow. A block needs at least four bytes: track number, two of timestamp, flags. A first
    // byte of 0 holds no length marker, so it is no track number, and one of 0x01 starts an
    // eight-byte number that uses up the whole block.
    const struct {
        const char* name;
        Bytes file;
        std::string message;
        // In this table `damaged` goes with broken structure or missing parts, `unsupported` with
        // codecs, encodings, lacing and files without a picture track, and `limit` with picture
        // sizes, a height of 0 included.
        ErrorKind kind;
    } cases[] = {
        {"empty", {}, "WebM: not an EBML file", ErrorKind::damaged},
        {"other bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "WebM: not an EBML file", ErrorKind::damaged},
        {"a header of unknown size", ebml::unknown_size_element(0x1A45DFA3, {}), "WebM: not an EBML file",
         ErrorKind::damaged},
        {"a header child of unknown size", ebml::element(0x1A45DFA3, unknown_child),
         "WebM: damaged EBML header", ErrorKind::damaged},
        {"a header child cut off", ebml::element(0x1A45DFA3, Bytes{0x42, 0x82, 0x85, 'w', 'e', 'b', 'm'}),
         "WebM: damaged EBML header", ErrorKind::damaged},
        {"no segment", with_segment(ebml::element(kTags, {})), "WebM: no segment", ErrorKind::damaged},
        {"a segment past the end",
         [&] {
             // One byte less than the segment's size promises, and the reader reports no segment
             // at all.
             Bytes f = in_segment({tracks});
             f.resize(f.size() - 1);
             return f;
         }(),
         "WebM: no segment", ErrorKind::damaged},
        {"damaged information", in_segment({ebml::element(kInfo, unknown_child)}),
         "WebM: damaged segment information", ErrorKind::damaged},
        {"damaged track list", in_segment({ebml::element(kTracks, unknown_child)}),
         "WebM: damaged track list", ErrorKind::damaged},
        {"damaged track entry",
         in_segment({ebml::element(kTracks, ebml::element(kTrackEntry, Bytes{0x83, 0x85, 1}))}),
         "WebM: damaged track entry", ErrorKind::damaged},
        {"damaged video settings",
         in_segment({ebml::element(kTracks, ebml::element(kTrackEntry, ebml::element(0xE0, unknown_child)))}),
         "WebM: damaged video settings", ErrorKind::damaged},
        {"a short Opus header", edited([](WebmFile& f) { f.tracks[1].codec_private.resize(18); }),
         "WebM: damaged Opus header", ErrorKind::damaged},
        {"no OpusHead", edited([](WebmFile& f) { f.tracks[1].codec_private[4] = 'X'; }),
         "WebM: damaged Opus header", ErrorKind::damaged},
        {"no Opus channels", edited([](WebmFile& f) { f.tracks[1].codec_private[9] = 0; }),
         "WebM: damaged Opus header", ErrorKind::damaged},
        {"VP9 pictures", edited([](WebmFile& f) { f.tracks[0].codec = "V_VP9"; }),
         "WebM: the picture is V_VP9, not AV1", ErrorKind::unsupported},
        {"encoded pictures", edited([](WebmFile& f) { f.tracks[0].encoded = true; }),
         "WebM: compressed or encrypted pictures", ErrorKind::unsupported},
        {"4097 pixels wide", edited([](WebmFile& f) { f.tracks[0].pixel_width = 4097; }),
         "WebM: the picture must be 1 to 4096 pixels wide and high", ErrorKind::limit},
        {"no height", edited([](WebmFile& f) { f.tracks[0].pixel_height = 0; }),
         "WebM: the picture must be 1 to 4096 pixels wide and high", ErrorKind::limit},
        {"sound tracks only", edited([](WebmFile& f) { f.tracks.erase(f.tracks.begin()); }),
         "WebM: no picture track", ErrorKind::unsupported},
        {"a cluster before the track list", edited([](WebmFile& f) { f.cluster_before_tracks = true; }),
         "WebM: a cluster before the track list", ErrorKind::damaged},
        {"a block group of unknown size",
         in_segment({tracks, picture_cluster(ebml::unknown_size_element(kBlockGroup, {}))}),
         "WebM: an element of unknown size in a cluster", ErrorKind::damaged},
        {"damaged block group",
         in_segment({tracks, picture_cluster(ebml::element(kBlockGroup, unknown_child))}),
         "WebM: damaged block group", ErrorKind::damaged},
        {"a block of 3 bytes",
         in_segment({tracks, picture_cluster(ebml::element(kSimpleBlock, Bytes{0x81, 0, 0}))}),
         "WebM: damaged block", ErrorKind::damaged},
        {"a block's track number of 0",
         in_segment({tracks, picture_cluster(ebml::element(kSimpleBlock, Bytes{0, 0, 0, 0x80}))}),
         "WebM: damaged block", ErrorKind::damaged},
        {"a block's track number too long",
         in_segment({tracks, picture_cluster(ebml::element(kSimpleBlock, Bytes{0x01, 0, 0, 0, 0, 0, 0, 1}))}),
         "WebM: damaged block", ErrorKind::damaged},
        {"laced pictures", in_segment({tracks, picture_cluster(simple_block(1, 0, frame, 0x82))}),
         "WebM: laced pictures", ErrorKind::unsupported},
        {"laced sound", edited([](WebmFile& f) { f.clusters[0].blocks[1].laced = true; }),
         "WebM: laced sound packets", ErrorKind::unsupported},
        {"a segment child of unknown size", in_segment({tracks, ebml::unknown_size_element(kTags, {})}),
         "WebM: an element of unknown size in the segment", ErrorKind::damaged},
        {"no track list", in_segment({ebml::element(kInfo, {})}), "WebM: no track list", ErrorKind::damaged},
        {"no pictures", in_segment({tracks}), "WebM: no pictures", ErrorKind::damaged},
        {"only pictures of another track", in_segment({tracks, picture_cluster(simple_block(5, 0, frame))}),
         "WebM: no pictures", ErrorKind::damaged},
    };
    // `picture_entry()` declares 16 × 16 by default, so the pictures put under it must have that
    // size.
    ASSERT_EQ(base().stream.width, 16u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = hv::Webm::open(c.file);
        // The assertion ends the test, since there is no error to look at when a file opens.
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().message, c.message);
        EXPECT_EQ(opened.error().kind, c.kind);
    }
}

// A block of 4 GiB, in a sparse file that the reader never reads whole.
TEST(WebmReader, ABlockOfFourGigabytes) {
    const Bytes tracks = ebml::element(kTracks, picture_entry());
    // 2^32 is the first size that no longer fits in 32 bits; cut down to that width it would be 0.
    const std::uint64_t payload = std::uint64_t{1} << 32;
    Bytes block_head = ebml::id_field(kSimpleBlock);
    // The four extra bytes are the block's own head, written on the next line.
    ebml::append(block_head, ebml::size_field(payload + 4));
    ebml::append(block_head, Bytes{0x81, 0, 0, 0x80});
    // Cluster and segment have unknown sizes because the payload is not part of these bytes; the
    // block is the one element that states the huge length.
    const Bytes cluster = ebml::unknown_size_element(kCluster, block_head);
    const Bytes file = with_segment(ebml::unknown_size_element(kSegment, concat({tracks, cluster})));
    tavro_test::TempFolder folder("webm_huge");
    const std::filesystem::path path = folder.path / "huge.webm";
    ASSERT_TRUE(halvkit::core::write_file(path, file).ok());
    std::error_code error;
    // Growing the file supplies the payload as zeros, so the block really does lie within the file
    // and is refused for its size, not for a missing end.
    std::filesystem::resize_file(path, file.size() + payload, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    auto opened = hv::Webm::open_file(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "WebM: block too large");
    EXPECT_EQ(opened.error().kind, ErrorKind::damaged);
}

// A cluster of unknown size ends where a top-level element begins, and that
// element is the segment's next child.
TEST(WebmReader, ClustersOfUnknownSize) {
    mediawrite::ClipLayout layout;
    layout.per_cluster = 1;
    layout.unknown_cluster_size = true;
    WebmFile file = base_file(layout);
    // Confirms that the writer made one cluster for each picture; with fewer, the frame count
    // below would prove less.
    ASSERT_EQ(file.clusters.size(), 3u);
    auto opened = hv::Webm::open(bytes_of(file));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened.value().frame_count, 3u) << "each cluster ended at the next";
    EXPECT_EQ(opened.value().packets[0].frames.size(), base().sound.packets.size())
        << "the last ended at Cues";

    // A Tags element after an unknown cluster is read as the segment's: of
    // unknown size itself, it fails as the segment's child would.
    const Bytes tracks = ebml::element(kTracks, picture_entry());
    const Bytes frame = base().pictures.frames[0];
    const Bytes cluster = ebml::unknown_size_element(kCluster, simple_block(1, 0, frame));
    // Two messages tell the paths apart: read as the cluster's child, this element would be
    // reported "in a cluster" and not "in the segment".
    const Bytes tags = ebml::unknown_size_element(kTags, {});
    EXPECT_EQ(message_of(with_segment(ebml::element(kSegment, concat({tracks, cluster, tags})))),
              "WebM: an element of unknown size in the segment");
    // A cluster of known size keeps what it holds: another cluster inside
    // it is a child like any other and passed over.
    const Bytes nested = ebml::element(
        kCluster, concat({simple_block(1, 0, frame), ebml::element(kCluster, simple_block(1, 40, frame))}));
    auto known = hv::Webm::open(with_segment(ebml::element(kSegment, concat({tracks, nested}))));
    ASSERT_TRUE(known.ok()) << known.error().message;
    // The inner cluster holds a second picture, so a reader that went into it would count 2.
    EXPECT_EQ(known.value().frame_count, 1u);
}

TEST(WebmReader, ChoosesItsTracks) {
    WebmFile file = base_file();
    // A copy, taken before `resize` removes the sound track.
    const WebmTrack opus = file.tracks[1];
    file.tracks.resize(1);
    // Nine Opus tracks numbered 2 to 10, a Vorbis track 11, an encoded Opus
    // track 12 and a second picture track 13.
    for (std::uint64_t n = 2; n <= 10; ++n) {
        WebmTrack t = opus;
        t.number = n;
        file.tracks.push_back(t);
    }
    WebmTrack vorbis = opus;
    vorbis.number = 11;
    vorbis.codec = "A_VORBIS";
    vorbis.codec_private = {2, 1, 1};
    file.tracks.push_back(vorbis);
    WebmTrack encoded = opus;
    encoded.number = 12;
    encoded.encoded = true;
    // Placed ahead of the usable Opus tracks: if it were counted, it would come first in
    // `audio_tracks` and push track 9 out of the eight.
    file.tracks.insert(file.tracks.begin() + 1, encoded);
    WebmTrack second = file.tracks[0];
    second.number = 13;
    // The first picture track decides. If the codec of this one mattered, the file would be
    // refused as VP9.
    second.codec = "V_VP9";
    file.tracks.push_back(second);
    // One packet for each, laced or not, and one for a track nobody has.
    const Bytes packet = base().sound.packets[0];
    // Tracks 2 to 10 get one plain packet each. Tracks 11 to 13 and the undeclared 14 get a laced
    // and a plain one, since lacing must not matter for tracks that are passed over.
    for (std::uint64_t n = 2; n <= 14; ++n) {
        file.clusters[0].blocks.push_back({n, 0, packet, true, n >= 11, {}, false});
        if (n >= 11) file.clusters[0].blocks.push_back({n, 0, packet, true, false, {}, false});
    }

    auto opened = hv::Webm::open(bytes_of(file));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    const hv::Webm& webm = opened.value();
    ASSERT_EQ(webm.audio_tracks.size(), 8u);
    ASSERT_EQ(webm.packets.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(webm.audio_tracks[i].number, i + 2) << "the first eight usable Opus tracks";
        // Track 2 already had the base's packets and gains one; the other seven hold just the new
        // one. Track 10 is the ninth usable Opus track and gets no list.
        EXPECT_EQ(webm.packets[i].frames.size(), i == 0 ? base().sound.packets.size() + 1 : 1u);
        // The two lists run in parallel, with one discard for each packet.
        EXPECT_EQ(webm.packets[i].frames.size(), webm.packets[i].discards.size());
    }
    EXPECT_EQ(webm.frame_count, 3u) << "the second picture track's blocks are not pictures";

    // Without sound tracks every other block is passed over, laced or not.
    WebmFile silent = base_file();
    silent.tracks.resize(1);
    // The same edit is refused as laced sound while the Opus track exists; here no track claims
    // the block.
    silent.clusters[0].blocks[1].laced = true;
    auto quiet = hv::Webm::open(bytes_of(silent));
    ASSERT_TRUE(quiet.ok()) << quiet.error().message;
    EXPECT_TRUE(quiet.value().audio_tracks.empty());
    EXPECT_EQ(quiet.value().frame_count, 3u);
}

TEST(WebmReader, FrameDuration) {
    // Opens the edited file and returns its frame duration. The layout leaves DefaultDuration out,
    // so unless the edit sets it the reader must work from the timestamps.
    const auto duration = [](std::function<void(WebmFile&)> edit) {
        mediawrite::ClipLayout layout;
        layout.default_duration = false;
        WebmFile file = base_file(layout);
        edit(file);
        auto opened = hv::Webm::open(bytes_of(file));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a lambda that returns
        // a value. The 0 returned on failure matches none of the expected durations.
        EXPECT_TRUE(opened.ok()) << opened.error().message;
        return opened.ok() ? opened.value().frame_us : 0;
    };
    // Replaces the clusters with a single one holding pictures at the given times, relative to
    // `cluster`. The sound blocks go with the old clusters, and the three base payloads are used
    // in turn.
    const auto picture_times = [](WebmFile& f, std::vector<std::int16_t> times, std::uint64_t cluster = 0) {
        std::vector<WebmBlock> pictures;
        for (std::size_t i = 0; i < times.size(); ++i)
            pictures.push_back({1, times[i], base().pictures.frames[i % 3], i == 0, false, {}, false});
        f.clusters = {{cluster, false, pictures}};
    };
    // The duration is the span from the earliest to the latest time divided by the number of
    // frames less one, in whole microseconds. DefaultDuration comes first when present: 33,366,666
    // ns gives 33,366. One frame has no interval, and 40,000 stands in.
    const struct {
        const char* name;
        std::function<void(WebmFile&)> edit;
        std::uint64_t frame_us;
    } cases[] = {
        {"DefaultDuration", [](WebmFile& f) { f.tracks[0].default_duration = 33366666; }, 33366},
        {"timestamps 0, 40, 80",
         [&](WebmFile& f) {
             picture_times(f, {0, 40, 80});
         },
         40000},
        {"in any order",
         [&](WebmFile& f) {
             // Same span as in order, 80 ms over two intervals; taking the last time less the
             // first would give a negative span.
             picture_times(f, {80, 0, 40});
         },
         40000},
        {"one frame", [&](WebmFile& f) { picture_times(f, {0}); }, 40000},
        {"the same time twice",
         [&](WebmFile& f) {
             // A span of 0 falls back to 40,000 as well, so the duration does not become 0.
             picture_times(f, {10, 10});
         },
         40000},
        {"before the cluster's time",
         [&](WebmFile& f) {
             // The times come to −50, 70 and 90. The negative one counts as 0, so the span is 90
             // ms and half of it 45; without that it would be 140 and 70.
             picture_times(f, {-100, 20, 40}, 50);
         },
         45000},
        {"a scale of 1",
         [&](WebmFile& f) {
             f.timestamp_scale = 1;
             // At 1 ns a tick, 30,000 ticks are 30 µs, and two intervals give 15.
             picture_times(f, {0, 20000, 30000});
         },
         15},
        {"a scale of 0 counts as 1",
         [&](WebmFile& f) {
             f.timestamp_scale = 0;
             // One interval of 30,000 ns; multiplied by a scale of 0 the span would vanish and the
             // result would be 40,000.
             picture_times(f, {0, 30000});
         },
         30},
        {"a span whose product overflows",
         [&](WebmFile& f) {
             f.timestamp_scale = std::uint64_t{1} << 62;
             // 16 × 2^62 is 2^66, past 64 bits. The product stays at the largest value instead of
             // wrapping, and is then divided by 1000 and by the two intervals.
             picture_times(f, {0, 8, 16});
         },
         std::numeric_limits<std::uint64_t>::max() / 1000 / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(duration(c.edit), c.frame_us);
    }
}

TEST(WebmReader, DiscardPadding) {
    // Nanoseconds become samples at 48 kHz, rounded down: 20,000 ns is 0.96 of a sample and gives
    // 0. The result stops at 5760, which is 120 ms, the longest Opus packet. Negative padding
    // gives 0, and the largest 64-bit value must not overflow on the way.
    const struct {
        std::int64_t nanoseconds;
        std::uint32_t samples;
    } cases[] = {{6500000, 312},
                 {20000, 0},
                 {1000000, 48},
                 {119999999, 5759},
                 {120000000, 5760},
                 {4000000000, 5760},
                 {std::numeric_limits<std::int64_t>::max(), 5760},
                 {-6500000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nanoseconds);
        WebmFile file = base_file();
        // Block 1 of the first cluster is the first sound packet, hence index 0 in the check
        // below.
        file.clusters[0].blocks[1].discard_padding = c.nanoseconds;
        auto opened = hv::Webm::open(bytes_of(file));
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        EXPECT_EQ(opened.value().packets[0].discards.at(0), c.samples);
    }
}

// 1,000,000 picture blocks of no payload are taken; one more is refused.
TEST(WebmReader, AMillionFrames) {
    const Bytes tracks = ebml::element(kTracks, picture_entry());
    // Opening does not look for picture data in the blocks, so empty payloads keep a million of
    // them down to a few megabytes.
    const Bytes block = simple_block(1, 0, {});
    for (const std::size_t count : {std::size_t{1000000}, std::size_t{1000001}}) {
        SCOPED_TRACE(count);
        Bytes blocks;
        blocks.reserve(count * block.size());
        for (std::size_t i = 0; i < count; ++i) ebml::append(blocks, block);
        const Bytes file = with_segment(
            ebml::element(kSegment, concat({tracks, ebml::unknown_size_element(kCluster, blocks)})));
        auto opened = hv::Webm::open(file);
        if (count == 1000000) {
            ASSERT_TRUE(opened.ok()) << opened.error().message;
            EXPECT_EQ(opened.value().frame_count, 1000000u);
        } else {
            ASSERT_FALSE(opened.ok());
            EXPECT_EQ(opened.error().message, "WebM: more than 1,000,000 frames");
            EXPECT_EQ(opened.error().kind, ErrorKind::limit);
        }
    }
}

// Every cut of a file either fails with a message or keeps the frames and
// packets whose blocks were complete; no read leaves the source.
TEST(WebmReader, TruncatedFiles) {
    mediawrite::ClipLayout layout;
    layout.unknown_cluster_size = true;
    layout.per_cluster = 2;
    // The segment's size is unknown because a known one would make each cut fail as "no segment".
    // Without Cues and Tags, nothing has to follow the last cluster.
    WebmFile streamed = base_file(layout);
    streamed.unknown_segment_size = true;
    streamed.cues_and_tags = false;
    const Bytes whole = bytes_of(streamed);
    // The uncut file supplies the offsets from which each cut's expected counts are worked out.
    auto full = hv::Webm::open(whole);
    ASSERT_TRUE(full.ok()) << full.error().message;
    const hv::Webm& all = full.value();
    std::size_t opened = 0;
    // Every cut through the headers and the first picture, then every
    // seventh (each file that opens starts a decoder).
    const std::uint64_t first = all.frames[0].offset + all.frames[0].size;
    // The first 0 to `first` bytes are tried one by one, so a cut falls inside each header field
    // and on both sides of the first picture's end.
    for (std::size_t cut = 0; cut < whole.size(); cut += cut <= first ? 1 : 7) {
        SCOPED_TRACE(cut);
        auto webm = hv::Webm::open(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        std::size_t frames = 0;
        // A frame counts if its last byte lies before the cut; one that ends exactly at the cut is
        // complete.
        for (const hv::Webm::Frame& f : all.frames) frames += f.offset + f.size <= cut ? 1 : 0;
        std::size_t packets = 0;
        for (const hv::Webm::Frame& f : all.packets[0].frames) packets += f.offset + f.size <= cut ? 1 : 0;
        if (!webm.ok()) {
            // `rfind` with position 0 tests whether the message starts with the prefix.
            ASSERT_EQ(webm.error().message.rfind("WebM: ", 0), 0u) << webm.error().message;
            // Failure is allowed only while no picture is complete; from the first whole picture
            // on, the file must open.
            ASSERT_EQ(frames, 0u) << webm.error().message;
            continue;
        }
        ++opened;
        ASSERT_EQ(webm.value().frame_count, frames);
        ASSERT_EQ(webm.value().packets.at(0).frames.size(), packets);
    }
    // Guards against a loop in which nearly every cut fails and the counts are hardly compared.
    EXPECT_GT(opened, 100u);

    // A segment of known size that runs past the end is not found at all.
    const Bytes sized = bytes_of(base_file());
    // One byte short, half the file and a cut near the start give the same message, so nothing is
    // salvaged here, unlike with unknown sizes.
    for (const std::size_t cut : {sized.size() - 1, sized.size() / 2, std::size_t{60}})
        EXPECT_EQ(message_of(Bytes(sized.begin(), sized.begin() + static_cast<std::ptrdiff_t>(cut))),
                  "WebM: no segment");
}

TEST(WebmReader, SourceAndMoves) {
    // Filled by hand as a source in memory, where `size` has to match `bytes`.
    hv::Webm::Source source;
    source.bytes = {1, 2, 3, 4};
    source.size = 4;
    // Starts with a stale byte to show that an empty read clears the buffer.
    std::vector<std::uint8_t> out{9};
    EXPECT_TRUE(source.read(4, 0, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(source.read(1, 3, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{2, 3, 4}));
    // Offset 4 is the end and takes an empty read; 5 is past it and fails even for no bytes.
    EXPECT_FALSE(source.read(5, 0, out));
    EXPECT_FALSE(source.read(2, 3, out));
    // 1 plus the largest 64-bit value wraps to 0, so a bounds check that added offset and length
    // would let this through.
    EXPECT_FALSE(source.read(1, std::numeric_limits<std::uint64_t>::max(), out));

    // A file that shrank after opening: the read fails.
    tavro_test::TempFolder folder("webm_source");
    const std::filesystem::path path = folder.path / "clip.webm";
    const Bytes file = bytes_of(base_file());
    ASSERT_TRUE(halvkit::core::write_file(path, file).ok());
    auto opened = hv::Webm::open_file(path);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // The same read succeeds before the file shrinks, so the failure after it is due to the new
    // size.
    ASSERT_TRUE(opened.value().source->read(file.size() - 4, 4, out));
    std::filesystem::resize_file(path, file.size() / 2);
    EXPECT_FALSE(opened.value().source->read(file.size() - 4, 4, out));
    EXPECT_TRUE(opened.value().source->read(0, 4, out)) << "the stream recovers from the failed read";

    auto in_memory = hv::Webm::open(file);
    ASSERT_TRUE(in_memory.ok());
    hv::Webm moved(std::move(in_memory.value()));
    // Looking at a moved-from reader is intended here: both pointers must be null, and `next()`
    // must return an error instead of following them.
    EXPECT_EQ(in_memory.value().source, nullptr);
    EXPECT_EQ(in_memory.value().decoder, nullptr);
    EXPECT_FALSE(in_memory.value().next().ok()) << "a moved-from object decodes nothing";
    ASSERT_TRUE(moved.next().ok());
    hv::Webm assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.decoder, nullptr);
    // The position travels with the decoder, so the next call goes on with the second picture.
    EXPECT_EQ(assigned.position, 1u);
    EXPECT_TRUE(assigned.next().ok());
    // Assigns over a reader in use. `opened` has decoded nothing, so its position of 0 must
    // replace the advanced one.
    assigned = std::move(opened.value());
    EXPECT_EQ(assigned.position, 0u);
}

}  // namespace webm_reader
}  // namespace
