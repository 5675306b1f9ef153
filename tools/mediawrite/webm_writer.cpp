/*
 * Encodes pictures to AV1 and sound to Opus, and writes both into WebM files built element by
 * element in memory. The two encoders yield frames or packets together with the private header the
 * container needs; webm_clip turns these into tracks and time-ordered clusters, and webm_file
 * turns that description into bytes. An element's size stands before its content, so content is
 * built from the inside out and wrapped once it is complete. The helpers in ebml do the wrapping,
 * and the positions in the seek head and the cues are worked out from the sizes of finished
 * pieces. A description can also be made by hand and passed straight to webm_file, with odd
 * choices such as unknown sizes or clusters before the tracks.
 */
#include "tools/mediawrite/webm_writer.h"

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>
#include <opus/opus_multistream.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace mediawrite {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

// Matroska's element IDs, as they stand in the file.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kEbmlVersion = 0x4286;
constexpr std::uint32_t kEbmlReadVersion = 0x42F7;
constexpr std::uint32_t kEbmlMaxIdLength = 0x42F2;
constexpr std::uint32_t kEbmlMaxSizeLength = 0x42F3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kDocTypeVersion = 0x4287;
constexpr std::uint32_t kDocTypeReadVersion = 0x4285;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kSeek = 0x4DBB;
constexpr std::uint32_t kSeekId = 0x53AB;
constexpr std::uint32_t kSeekPosition = 0x53AC;
constexpr std::uint32_t kVoid = 0xEC;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
constexpr std::uint32_t kMuxingApp = 0x4D80;
constexpr std::uint32_t kWritingApp = 0x5741;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kTrackUid = 0x73C5;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kCodecPrivate = 0x63A2;
constexpr std::uint32_t kCodecDelay = 0x56AA;
constexpr std::uint32_t kSeekPreRoll = 0x56BB;
constexpr std::uint32_t kDefaultDuration = 0x23E383;
constexpr std::uint32_t kVideo = 0xE0;
constexpr std::uint32_t kPixelWidth = 0xB0;
constexpr std::uint32_t kPixelHeight = 0xBA;
constexpr std::uint32_t kAudio = 0xE1;
constexpr std::uint32_t kSamplingFrequency = 0xB5;
constexpr std::uint32_t kChannels = 0x9F;
constexpr std::uint32_t kContentEncodings = 0x6D80;
constexpr std::uint32_t kContentEncoding = 0x6240;
constexpr std::uint32_t kContentCompression = 0x5034;
constexpr std::uint32_t kContentCompAlgo = 0x4254;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTimestamp = 0xE7;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kBlock = 0xA1;
constexpr std::uint32_t kDiscardPadding = 0x75A2;
constexpr std::uint32_t kCues = 0x1C53BB6B;
constexpr std::uint32_t kCuePoint = 0xBB;
constexpr std::uint32_t kCueTime = 0xB3;
constexpr std::uint32_t kCueTrackPositions = 0xB7;
constexpr std::uint32_t kCueTrack = 0xF7;
constexpr std::uint32_t kCueClusterPosition = 0xF1;
constexpr std::uint32_t kTags = 0x1254C367;
constexpr std::uint32_t kTag = 0x7373;
constexpr std::uint32_t kSimpleTag = 0x67C8;
constexpr std::uint32_t kTagName = 0x45A3;
constexpr std::uint32_t kTagString = 0x4487;

// Types of AV1's open bitstream units, as they stand in bits 3 to 6 of a unit's first byte.
constexpr std::uint8_t kObuSequenceHeader = 1;
constexpr std::uint8_t kObuTemporalDelimiter = 2;

Error encoder_failed(const std::string& what) {
    return Error{ErrorKind::platform, what};
}

// Keeps the lowest bytes of the value and drops higher ones without notice, so callers choose a
// length that fits: 0x1234 in 2 bytes is 12 34. The length may be 8 at most, as the shift must
// stay below 64 bits.
Bytes big_endian(std::uint64_t value, std::size_t bytes) {
    Bytes out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) out[bytes - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

Bytes float_element(std::uint32_t id, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return ebml::element(id, big_endian(bits, 8));
}

// --- AV1 through libaom ---

struct EncoderContext {
    aom_codec_ctx_t codec{};
    // Set after a successful init, so that a refused configuration is not destroyed as if it were
    // a working encoder.
    bool open = false;
    ~EncoderContext() {
        if (open) aom_codec_destroy(&codec);
    }
};

// Holds one picture's memory and frees it on each way out of the encoding loop, the error returns
// included.
struct Image {
    aom_image_t* image = nullptr;
    ~Image() {
        if (image != nullptr) aom_img_free(image);
    }
};

// Monochrome has no format of its own here and ends as 4:2:0. More than 8 bits adds the flag for
// samples stored in two bytes.
aom_img_fmt_t image_format(ChromaLayout layout, unsigned bits) {
    aom_img_fmt_t format = AOM_IMG_FMT_I420;
    if (layout == ChromaLayout::i422) format = AOM_IMG_FMT_I422;
    if (layout == ChromaLayout::i444) format = AOM_IMG_FMT_I444;
    if (bits > 8) format = static_cast<aom_img_fmt_t>(format | AOM_IMG_FMT_HIGHBITDEPTH);
    return format;
}

// The source is packed tightly and must hold width * height samples. The image's rows may be
// longer than the picture, so each row is found through the stride, which counts bytes for wide
// samples too.
void copy_plane(const std::vector<std::uint16_t>& from, std::uint32_t width, std::uint32_t height,
                aom_image_t* image, int plane, bool wide) {
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image->planes[plane] + static_cast<std::ptrdiff_t>(y) * image->stride[plane];
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t v = from[std::size_t{y} * width + x];
            if (wide) {
                std::memcpy(row + 2 * x, &v, 2);
            } else {
                row[x] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

// Reads seven bits a byte, lowest group first, until a byte without the top bit. E5 0E gives 101 +
// 14 * 128 = 1893. It moves the caller's pointer past the number and stops after 8 bytes or at the
// end of the data.
std::uint64_t read_leb128(const std::uint8_t*& at, const std::uint8_t* end) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8 && at < end; ++i) {
        const std::uint8_t b = *at++;
        value |= std::uint64_t{b & 0x7Fu} << (7 * i);
        if ((b & 0x80) == 0) break;
    }
    return value;
}

// Matroska keeps AV1 temporal units without their temporal delimiters; the
// first sequence header goes to CodecPrivate.
Bytes without_delimiters(const std::uint8_t* data, std::size_t size, Bytes& sequence_header) {
    Bytes out;
    const std::uint8_t* at = data;
    const std::uint8_t* end = data + size;
    while (at < end) {
        const std::uint8_t* start = at;
        const std::uint8_t header = *at++;
        // Bit 0x04 of the header announces an extension byte, bit 0x02 a length field. The pair 12
        // 00 is type 2 with length 0, a temporal delimiter, and is dropped.
        const auto type = static_cast<std::uint8_t>((header >> 3) & 0x0F);
        if ((header & 0x04) != 0 && at < end) ++at;
        // A unit without a length field reaches to the end of the data. A length that claims more
        // than is left is cut to the end, so the pointer never leaves the buffer.
        std::uint64_t length = static_cast<std::uint64_t>(end - at);
        if ((header & 0x02) != 0) length = read_leb128(at, end);
        length = std::min<std::uint64_t>(length, static_cast<std::uint64_t>(end - at));
        at += length;
        if (type == kObuTemporalDelimiter) continue;
        // The first sequence header is copied whole, with its header and length bytes. It also
        // stays in the frame, since the line below appends it like other units.
        if (type == kObuSequenceHeader && sequence_header.empty()) sequence_header.assign(start, at);
        out.insert(out.end(), start, at);
    }
    return out;
}

// Four fixed bytes, then the sequence header. The profile takes the top three bits of the second
// byte, so profile 1 gives 0x3F. The third byte holds the format: 10-bit 4:2:0 gives 0x40 | 0x08 |
// 0x04 = 0x4C, and 8-bit monochrome, which counts as subsampled both ways, gives 0x1C.
Bytes av1_codec_private(const Av1Stream& stream, unsigned profile, const Bytes& sequence_header) {
    const bool mono = stream.layout == ChromaLayout::mono;
    const bool sub_x = stream.layout != ChromaLayout::i444;
    const bool sub_y = stream.layout == ChromaLayout::i420 || mono;
    Bytes out{0x81, static_cast<std::uint8_t>(profile << 5 | 31),
              static_cast<std::uint8_t>((stream.bits > 8 ? 0x40 : 0) | (mono ? 0x10 : 0) |
                                        (sub_x ? 0x08 : 0) | (sub_y ? 0x04 : 0)),
              0};
    ebml::append(out, sequence_header);
    return out;
}

// Lossless inter frames need the good-quality mode (the real-time one
// quantises them); lossy clips are made at real-time speed.
unsigned usage_of(const Av1Stream& stream) {
    // Intra only is tested first and so wins over lossless.
    if (stream.intra_only) return AOM_USAGE_ALL_INTRA;
    return stream.lossless ? AOM_USAGE_GOOD_QUALITY : AOM_USAGE_REALTIME;
}

// Follows the same cases as usage_of. The speeds are chosen for those usages, so change the two
// together.
int speed_of(const Av1Stream& stream) {
    if (stream.intra_only) return 9;
    return stream.lossless ? 6 : 10;
}

// Call it after each encode call and before the next one, because the packets lie in the encoder's
// memory and are only valid until then. Each frame packet becomes one entry of the clip, and
// av1_clip relies on that when it compares the counts.
Result<halvkit::core::Ok> drain_packets(aom_codec_ctx_t& codec, Av1Clip& clip, Bytes& sequence_header) {
    aom_codec_iter_t iter = nullptr;
    while (const aom_codec_cx_pkt_t* packet = aom_codec_get_cx_data(&codec, &iter)) {
        if (packet->kind != AOM_CODEC_CX_FRAME_PKT) continue;
        clip.frames.push_back(without_delimiters(static_cast<const std::uint8_t*>(packet->data.frame.buf),
                                                 packet->data.frame.sz, sequence_header));
    }
    return halvkit::core::Ok{};
}

// --- Opus through libopus ---

struct DestroyEncoder {
    void operator()(OpusMSEncoder* encoder) const { opus_multistream_encoder_destroy(encoder); }
};

// Lowest byte first, as the Opus header wants its numbers; Matroska's own go through big_endian.
void put_le(Bytes& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// --- The container ---

Bytes block_bytes(const WebmBlock& block, bool simple) {
    Bytes out = ebml::size_field(block.track);
    // A track number's field has its own marker, not a size's: the same
    // encoding.
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(block.timestamp) >> 8));
    // The time is a signed 16-bit offset from the cluster's timestamp, highest byte first. A
    // keyframe of track 1 at 40 ms in a SimpleBlock starts with 81 00 28 80.
    out.push_back(static_cast<std::uint8_t>(block.timestamp));
    std::uint8_t flags = 0;
    // Only a SimpleBlock has a keyframe flag; in a Block that bit is left at 0.
    if (simple && block.keyframe) flags |= 0x80;
    if (block.laced) flags |= 0x02;
    out.push_back(flags);
    if (block.laced) {
        // Two frames: the count less one, the first frame's size in Xiph
        // form, then both frames.
        const std::size_t first = block.payload.size() / 2;
        out.push_back(1);
        // A size is a run of 255s and a last byte below 255: 600 is 255 255 90, and 510 is 255 255
        // 0. That last byte is needed even when it is 0, because it ends the number. The second
        // frame's size is not written, as it is whatever remains.
        std::size_t rest = first;
        while (rest >= 255) {
            out.push_back(255);
            rest -= 255;
        }
        out.push_back(static_cast<std::uint8_t>(rest));
    }
    ebml::append(out, block.payload);
    return out;
}

Bytes cluster_bytes(const WebmCluster& cluster) {
    Bytes content = ebml::uint_element(kTimestamp, cluster.timestamp);
    for (const WebmBlock& block : cluster.blocks) {
        // A SimpleBlock cannot carry further elements, so a block with discard padding goes into a
        // group even if it did not ask for one.
        if (!block.in_group && !block.discard_padding) {
            ebml::append(content, ebml::element(kSimpleBlock, block_bytes(block, true)));
            continue;
        }
        Bytes group = ebml::element(kBlock, block_bytes(block, false));
        // The padding is a signed number of nanoseconds. The cast keeps its two's complement bits,
        // and the full 8 bytes keep the sign.
        if (block.discard_padding) {
            ebml::append(group,
                         ebml::element(kDiscardPadding,
                                       big_endian(static_cast<std::uint64_t>(*block.discard_padding), 8)));
        }
        ebml::append(content, ebml::element(kBlockGroup, group));
    }
    return cluster.unknown_size ? ebml::unknown_size_element(kCluster, content)
                                : ebml::element(kCluster, content);
}

Bytes track_bytes(const WebmTrack& track) {
    Bytes entry = ebml::uint_element(kTrackNumber, track.number);
    // The UID must not be 0 and must differ between tracks: number 1 gives 7920, number 2 gives
    // 15839.
    ebml::append(entry, ebml::uint_element(kTrackUid, track.number * 7919 + 1));
    ebml::append(entry, ebml::uint_element(kTrackType, track.type));
    ebml::append(entry, ebml::string_element(kCodecId, track.codec));
    // From here on, a field that is empty or 0 leaves its element out.
    if (!track.codec_private.empty()) ebml::append(entry, ebml::element(kCodecPrivate, track.codec_private));
    if (track.codec_delay != 0) ebml::append(entry, ebml::uint_element(kCodecDelay, track.codec_delay));
    if (track.seek_pre_roll != 0) ebml::append(entry, ebml::uint_element(kSeekPreRoll, track.seek_pre_roll));
    if (track.default_duration != 0)
        ebml::append(entry, ebml::uint_element(kDefaultDuration, track.default_duration));
    if (track.type == 1) {
        Bytes video = ebml::uint_element(kPixelWidth, track.pixel_width);
        ebml::append(video, ebml::uint_element(kPixelHeight, track.pixel_height));
        ebml::append(entry, ebml::element(kVideo, video));
    }
    // A channel count other than 0 is what makes the audio element, whatever the track's type. The
    // sampling rate is fixed at 48000, the rate opus_track encodes at.
    if (track.channels != 0) {
        Bytes audio = float_element(kSamplingFrequency, 48000.0);
        ebml::append(audio, ebml::uint_element(kChannels, track.channels));
        ebml::append(entry, ebml::element(kAudio, audio));
    }
    // Only the declaration is written. The payloads of the track's blocks go out as they were
    // given.
    if (track.encoded) {
        // Header stripping, the simplest compression there is.
        const Bytes compression = ebml::element(kContentCompression, ebml::uint_element(kContentCompAlgo, 3));
        ebml::append(entry, ebml::element(kContentEncodings, ebml::element(kContentEncoding, compression)));
    }
    return ebml::element(kTrackEntry, entry);
}

// The position counts from the first byte of the segment's content. It is written in as few bytes
// as it needs, so an entry's size depends on its value, which webm_file has to allow for.
Bytes seek_entry(std::uint32_t id, std::uint64_t position) {
    Bytes seek = ebml::element(kSeekId, ebml::id_field(id));
    ebml::append(seek, ebml::uint_element(kSeekPosition, position));
    return ebml::element(kSeek, seek);
}

}  // namespace

namespace ebml {

// The first byte's leading zeros tell how many bytes follow, and the marker bit after them ends
// the count. 126 fits one byte as FE, 127 takes two as 40 7F, and 500 is 41 F4. Eight bytes are
// the most, which leaves 56 bits for the size.
Bytes size_field(std::uint64_t size) {
    std::size_t length = 1;
    // A size whose value bits would all be 1 reads as unknown: one more byte.
    while (length < 8 && size >= (std::uint64_t{1} << (7 * length)) - 1) ++length;
    Bytes out = big_endian(size, length);
    out[0] |= static_cast<std::uint8_t>(0x80u >> (length - 1));
    return out;
}

// IDs already contain their length marker, so their bytes are written unchanged: 0xEC takes one
// byte, 0x4DBB two.
Bytes id_field(std::uint32_t id) {
    std::size_t length = 1;
    while (length < 4 && (id >> (8 * length)) != 0) ++length;
    return big_endian(id, length);
}

// Needs the complete content, because the size is written before it. Nested elements are therefore
// built innermost first.
Bytes element(std::uint32_t id, std::span<const std::uint8_t> content) {
    Bytes out = id_field(id);
    append(out, size_field(content.size()));
    append(out, content);
    return out;
}

// Eight bytes with all value bits set stand for an unknown size. The content follows as usual, and
// a reader has to find its end from the elements that come next.
Bytes unknown_size_element(std::uint32_t id, std::span<const std::uint8_t> content) {
    Bytes out = id_field(id);
    append(out, Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    append(out, content);
    return out;
}

// Takes the fewest bytes that hold the value, with one byte for 0: 1000000 is 0F 42 40.
Bytes uint_element(std::uint32_t id, std::uint64_t value) {
    std::size_t length = 1;
    while (length < 8 && (value >> (8 * length)) != 0) ++length;
    return element(id, big_endian(value, length));
}

Bytes string_element(std::uint32_t id, const std::string& text) {
    return element(id, Bytes(text.begin(), text.end()));
}

// The bytes must not come from the vector being extended, since growing it can move its memory.
void append(Bytes& to, std::span<const std::uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace ebml

// Odd sizes round up, so a width of 5 has 3 chroma samples. Monochrome gives 0, which leaves the
// chroma planes empty.
std::uint32_t YuvPicture::chroma_width() const {
    if (layout == ChromaLayout::mono) return 0;
    return layout == ChromaLayout::i444 ? width : (width + 1) / 2;
}

// Only 4:2:0 halves the height; 4:2:2 halves just the width.
std::uint32_t YuvPicture::chroma_height() const {
    if (layout == ChromaLayout::mono) return 0;
    return layout == ChromaLayout::i420 ? (height + 1) / 2 : height;
}

YuvPicture blank_picture(std::uint32_t width, std::uint32_t height, ChromaLayout layout, unsigned bits) {
    YuvPicture p{width, height, layout, {}, {}, {}};
    // The middle of the range, 128 for 8 bits and 512 for 10, is neutral in the chroma planes, so
    // the picture is a plain grey.
    const auto middle = static_cast<std::uint16_t>(1u << (bits - 1));
    p.y.assign(std::size_t{width} * height, middle);
    const std::size_t chroma = std::size_t{p.chroma_width()} * p.chroma_height();
    p.u.assign(chroma, middle);
    p.v.assign(chroma, middle);
    return p;
}

Result<Av1Clip> av1_clip(const Av1Stream& stream, std::span<const YuvPicture> pictures) {
    aom_codec_iface_t* iface = aom_codec_av1_cx();
    aom_codec_enc_cfg_t cfg;
    if (aom_codec_enc_config_default(iface, &cfg, usage_of(stream)) != AOM_CODEC_OK)
        return encoder_failed("av1: no default settings");
    // The profile follows from the chroma layout: 0 for 4:2:0 and monochrome, 1 for 4:4:4, 2 for
    // 4:2:2. It is used again for the private header at the end, which has to agree with the
    // stream.
    unsigned profile = 0;
    if (stream.layout == ChromaLayout::i444) profile = 1;
    if (stream.layout == ChromaLayout::i422) profile = 2;
    cfg.g_w = stream.width;
    cfg.g_h = stream.height;
    cfg.g_profile = profile;
    cfg.g_bit_depth = stream.bits > 8 ? AOM_BITS_10 : AOM_BITS_8;
    cfg.g_input_bit_depth = stream.bits;
    cfg.monochrome = stream.layout == ChromaLayout::mono ? 1 : 0;
    // With no look-ahead the encoder holds no pictures back, so packets come out in the order of
    // the pictures.
    cfg.g_lag_in_frames = 0;
    cfg.g_threads = 1;
    cfg.g_timebase = {1, 25};
    cfg.rc_end_usage = stream.lossless ? AOM_Q : AOM_CBR;
    if (!stream.lossless) cfg.rc_target_bitrate = 2000;
    // Frame dropping is off because the clip needs one frame for each picture.
    cfg.rc_dropframe_thresh = 0;
    // A greatest distance of 0 makes each picture a keyframe.
    cfg.kf_max_dist = stream.intra_only ? 0 : 30;

    EncoderContext encoder;
    const aom_codec_flags_t flags = stream.bits > 8 ? AOM_CODEC_USE_HIGHBITDEPTH : 0;
    if (aom_codec_enc_init(&encoder.codec, iface, &cfg, flags) != AOM_CODEC_OK)
        return encoder_failed("av1: the encoder refuses the settings");
    encoder.open = true;
    // Controls need an initialised encoder, so they come after the init and before the first
    // picture.
    aom_codec_control(&encoder.codec, AOME_SET_CPUUSED, speed_of(stream));
    if (stream.lossless) aom_codec_control(&encoder.codec, AV1E_SET_LOSSLESS, 1u);
    // Without a matrix in the description, all three colour fields keep the encoder's defaults.
    if (stream.matrix) {
        aom_codec_control(&encoder.codec, AV1E_SET_COLOR_PRIMARIES, 2);
        aom_codec_control(&encoder.codec, AV1E_SET_TRANSFER_CHARACTERISTICS, 2);
        aom_codec_control(&encoder.codec, AV1E_SET_MATRIX_COEFFICIENTS, *stream.matrix);
    }
    aom_codec_control(&encoder.codec, AV1E_SET_COLOR_RANGE, stream.full_range ? 1 : 0);

    Av1Clip clip;
    Bytes sequence_header;
    const bool wide = stream.bits > 8;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const YuvPicture& p = pictures[i];
        // A monochrome picture is handed over as 4:2:0, which has chroma planes although the
        // picture has none. They are filled with neutral grey below, so the encoder does not read
        // unset memory.
        const ChromaLayout layout = stream.layout == ChromaLayout::mono ? ChromaLayout::i420 : stream.layout;
        Image image;
        image.image = aom_img_alloc(nullptr, image_format(layout, stream.bits), p.width, p.height, 16);
        if (image.image == nullptr) return encoder_failed("av1: no picture memory");
        image.image->bit_depth = stream.bits;
        copy_plane(p.y, p.width, p.height, image.image, AOM_PLANE_Y, wide);
        if (stream.layout == ChromaLayout::mono) {
            const YuvPicture grey = blank_picture(p.width, p.height, ChromaLayout::i420, stream.bits);
            copy_plane(grey.u, grey.chroma_width(), grey.chroma_height(), image.image, AOM_PLANE_U, wide);
            copy_plane(grey.v, grey.chroma_width(), grey.chroma_height(), image.image, AOM_PLANE_V, wide);
        } else {
            copy_plane(p.u, p.chroma_width(), p.chroma_height(), image.image, AOM_PLANE_U, wide);
            copy_plane(p.v, p.chroma_width(), p.chroma_height(), image.image, AOM_PLANE_V, wide);
        }
        // The picture's index is its time and it lasts one unit of the 1/25 second timebase.
        if (aom_codec_encode(&encoder.codec, image.image, static_cast<aom_codec_pts_t>(i), 1, 0) !=
            AOM_CODEC_OK)
            return encoder_failed(std::string("av1: encoding failed: ") + aom_codec_error(&encoder.codec));
        HALVKIT_TRY(std::ignore, drain_packets(encoder.codec, clip, sequence_header));
    }
    // An encode call without a picture tells the encoder to give out what it still holds.
    if (aom_codec_encode(&encoder.codec, nullptr, 0, 0, 0) != AOM_CODEC_OK)
        return encoder_failed("av1: flushing failed");
    HALVKIT_TRY(std::ignore, drain_packets(encoder.codec, clip, sequence_header));
    // webm_clip takes a frame's time from its index, so one missing frame would shift all later
    // ones.
    if (clip.frames.size() != pictures.size()) return encoder_failed("av1: the encoder dropped pictures");
    // Has to wait until the packets are drained, as the sequence header is found in them.
    clip.codec_private = av1_codec_private(stream, profile, sequence_header);
    return clip;
}

Result<OpusTrack> opus_track(const OpusStream& stream, std::span<const float> samples) {
    if (stream.channels == 0) return encoder_failed("opus: no channels");
    // Family 0 covers mono and stereo and needs no channel table. Above two channels, family 1
    // adds the table to the header.
    const int family = stream.channels > 2 ? 1 : 0;
    int streams = 0;
    int coupled = 0;
    std::vector<unsigned char> mapping(stream.channels);
    int status = 0;
    // Creating the encoder also fills in the number of streams, how many of them are coupled
    // pairs, and the channel mapping. All three go into the header below.
    const std::unique_ptr<OpusMSEncoder, DestroyEncoder> encoder(opus_multistream_surround_encoder_create(
        48000, stream.channels, family, &streams, &coupled, mapping.data(), OPUS_APPLICATION_AUDIO, &status));
    if (!encoder || status != OPUS_OK) return encoder_failed("opus: the encoder refuses the channels");
    if (stream.bitrate != 0) opus_multistream_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(stream.bitrate));
    opus_int32 lookahead = 0;
    opus_multistream_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead));

    OpusTrack track;
    // Samples at 48 kHz that a decoder drops at the start. Unless the caller sets another number,
    // it is the encoder's own delay.
    track.pre_skip = stream.pre_skip.value_or(static_cast<std::uint16_t>(lookahead));
    track.frame_size = stream.frame_size;
    Bytes& head = track.head;
    const char magic[] = "OpusHead";
    // Copies the eight letters without the closing zero. The fixed part of the header is 19 bytes,
    // with the channel count at index 9, where webm_clip reads it. Six channels add 2 + 6 bytes
    // and make 27.
    head.assign(magic, magic + 8);
    head.push_back(1);
    head.push_back(stream.channels);
    put_le(head, track.pre_skip, 2);
    put_le(head, 48000, 4);
    put_le(head, static_cast<std::uint16_t>(stream.output_gain), 2);
    head.push_back(static_cast<std::uint8_t>(family));
    if (family != 0) {
        head.push_back(static_cast<std::uint8_t>(streams));
        head.push_back(static_cast<std::uint8_t>(coupled));
        head.insert(head.end(), mapping.begin(), mapping.end());
    }

    const std::size_t channels = stream.channels;
    const std::size_t frames = samples.size() / channels;
    std::vector<float> chunk(std::size_t{stream.frame_size} * channels);
    std::vector<unsigned char> packet(4000 * static_cast<std::size_t>(streams));
    // The frame size counts samples per channel and must be a length Opus accepts, such as 960 for
    // 20 ms. The encoder takes full frames only, so the chunk is cleared first and a short last
    // one ends in silence: 2000 frames of 960 make three packets, the third with 80 frames of
    // sound.
    for (std::size_t at = 0; at < frames; at += stream.frame_size) {
        std::fill(chunk.begin(), chunk.end(), 0.0f);
        const std::size_t n = std::min<std::size_t>(stream.frame_size, frames - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at * channels), n * channels,
                    chunk.begin());
        const int bytes =
            opus_multistream_encode_float(encoder.get(), chunk.data(), static_cast<int>(stream.frame_size),
                                          packet.data(), static_cast<opus_int32>(packet.size()));
        if (bytes < 0) return encoder_failed("opus: encoding failed");
        track.packets.emplace_back(packet.begin(), packet.begin() + bytes);
    }
    return track;
}

Bytes webm_file(const WebmFile& file) {
    Bytes header = ebml::uint_element(kEbmlVersion, 1);
    ebml::append(header, ebml::uint_element(kEbmlReadVersion, 1));
    ebml::append(header, ebml::uint_element(kEbmlMaxIdLength, 4));
    ebml::append(header, ebml::uint_element(kEbmlMaxSizeLength, 8));
    if (file.doc_type) ebml::append(header, ebml::string_element(kDocType, *file.doc_type));
    ebml::append(header, ebml::uint_element(kDocTypeVersion, 4));
    ebml::append(header, ebml::uint_element(kDocTypeReadVersion, 2));

    Bytes info = ebml::uint_element(kTimestampScale, file.timestamp_scale);
    ebml::append(info, ebml::string_element(kMuxingApp, "mediawrite"));
    ebml::append(info, ebml::string_element(kWritingApp, "mediawrite"));
    const Bytes info_element = ebml::element(kInfo, info);

    Bytes tracks;
    for (const WebmTrack& track : file.tracks) ebml::append(tracks, track_bytes(track));
    const Bytes tracks_element = ebml::element(kTracks, tracks);

    Bytes clusters;
    std::vector<std::uint64_t> cluster_offsets;
    for (const WebmCluster& cluster : file.clusters) {
        // Offsets count from the start of the first cluster for now. The cues add the clusters'
        // place in the segment once it is known.
        cluster_offsets.push_back(clusters.size());
        ebml::append(clusters, cluster_bytes(cluster));
    }

    // The seek head points at Info and Tracks behind a Void of 64 bytes,
    // as muxers leave room to rewrite it.
    const Bytes void_element = ebml::element(kVoid, Bytes(62, 0));
    // The positions depend on the seek head's size, and that on the positions. The probe with
    // two-byte numbers gives an upper bound, and the real positions are computed as if the seek
    // head had that size.
    Bytes seeks_probe = seek_entry(kInfo, 0xFFFF);
    ebml::append(seeks_probe, seek_entry(kTracks, 0xFFFF));
    const std::size_t seek_head_size = ebml::element(kSeekHead, seeks_probe).size();
    const std::uint64_t info_at = seek_head_size + void_element.size();
    const std::uint64_t tracks_at = info_at + info_element.size();
    // With a timestamp scale of 1000000 the probe is 35 bytes, so Info lies at 35 + 64 = 99 and
    // Tracks at 137. Both fit one byte, the real seek head is 33 bytes, and the Void grows to 66
    // so that Info still starts at 99.
    Bytes seeks = seek_entry(kInfo, info_at);
    ebml::append(seeks, seek_entry(kTracks, tracks_at));
    Bytes seek_head = ebml::element(kSeekHead, seeks);
    // Small offsets take fewer bytes than the probe's: the Void takes up the
    // difference so the positions stay right.
    Bytes padding = ebml::element(kVoid, Bytes(62 + seek_head_size - seek_head.size(), 0));

    Bytes segment = seek_head;
    ebml::append(segment, padding);
    ebml::append(segment, info_element);
    // Counted from the start of the segment's content, like the seek positions. The choice must
    // match the order in which the pieces are appended below.
    const std::uint64_t clusters_at =
        file.cluster_before_tracks ? tracks_at : tracks_at + tracks_element.size();
    if (file.cluster_before_tracks) {
        ebml::append(segment, clusters);
        ebml::append(segment, tracks_element);
    } else {
        ebml::append(segment, tracks_element);
        ebml::append(segment, clusters);
    }
    if (file.cues_and_tags) {
        // One cue point for each cluster, on track 1, with the cluster's own timestamp as its
        // time.
        Bytes cues;
        for (std::size_t i = 0; i < file.clusters.size(); ++i) {
            Bytes positions = ebml::uint_element(kCueTrack, 1);
            ebml::append(positions,
                         ebml::uint_element(kCueClusterPosition, clusters_at + cluster_offsets[i]));
            Bytes point = ebml::uint_element(kCueTime, file.clusters[i].timestamp);
            ebml::append(point, ebml::element(kCueTrackPositions, positions));
            ebml::append(cues, ebml::element(kCuePoint, point));
        }
        ebml::append(segment, ebml::element(kCues, cues));
        Bytes simple = ebml::string_element(kTagName, "ENCODER");
        ebml::append(simple, ebml::string_element(kTagString, "mediawrite"));
        ebml::append(segment, ebml::element(kTags, ebml::element(kTag, ebml::element(kSimpleTag, simple))));
    }

    Bytes out = ebml::element(kEbmlHeader, header);
    ebml::append(out, file.unknown_segment_size ? ebml::unknown_size_element(kSegment, segment)
                                                : ebml::element(kSegment, segment));
    return out;
}

WebmFile webm_clip(const Av1Stream& stream, const Av1Clip& pictures, std::span<const OpusTrack> sound,
                   const ClipLayout& layout) {
    WebmFile file;
    // Number, type and codec keep the defaults of WebmTrack. The picture blocks below are filed
    // under track 1, so the default number has to agree with that.
    WebmTrack picture;
    picture.codec_private = pictures.codec_private;
    picture.pixel_width = stream.width;
    picture.pixel_height = stream.height;
    if (layout.default_duration) picture.default_duration = layout.frame_ns;
    file.tracks.push_back(picture);
    for (std::size_t t = 0; t < sound.size(); ++t) {
        WebmTrack track;
        // Sound tracks count from 2, and their blocks below use the same t + 2.
        track.number = t + 2;
        track.type = 2;
        track.codec = "A_OPUS";
        track.codec_private = sound[t].head;
        track.channels = sound[t].head.size() > 9 ? sound[t].head[9] : 1;
        // Turns samples at 48 kHz into nanoseconds, in 64 bits because the product is large: 312
        // samples are 6500000 ns.
        track.codec_delay = std::uint64_t{sound[t].pre_skip} * 1000000000 / 48000;
        track.seek_pre_roll = 80000000;
        file.tracks.push_back(track);
    }

    // Blocks by time in milliseconds, pictures first where times meet.
    struct Timed {
        std::uint64_t ms;
        WebmBlock block;
    };
    std::vector<Timed> timed;
    // Multiplying before dividing keeps the rounding from adding up: picture 30 at 33333333 ns
    // each is at 999 ms, not at 30 * 33 = 990. Only the first picture is marked as a keyframe.
    for (std::size_t f = 0; f < pictures.frames.size(); ++f)
        timed.push_back(
            {f * layout.frame_ns / 1000000, {1, 0, pictures.frames[f], f == 0, false, {}, false}});
    for (std::size_t t = 0; t < sound.size(); ++t) {
        const OpusTrack& track = sound[t];
        for (std::size_t p = 0; p < track.packets.size(); ++p) {
            WebmBlock block{t + 2, 0, track.packets[p], true, false, {}, false};
            // Only a track's last packet carries the padding, which tells players how much of its
            // end to leave out. It also makes cluster_bytes put that block into a group.
            if (p + 1 == track.packets.size() && layout.discard_ns > 0)
                block.discard_padding = layout.discard_ns;
            // 48 samples are one millisecond, so packets of 960 samples lie 20 ms apart.
            timed.push_back({p * track.frame_size / 48, block});
        }
    }
    // The sort must be stable: pictures were added first, then the tracks in order, and blocks of
    // the same millisecond keep that order.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
    // The time one cluster covers, such as 25 pictures of 40 ms for 1000 ms. At least 1, because
    // the loop divides by it.
    const std::uint64_t span_ms = std::max<std::uint64_t>(layout.per_cluster * layout.frame_ns / 1000000, 1);
    for (Timed& t : timed) {
        // Rounds down to a multiple of the span: with 1000 ms, a block at 1234 goes into cluster
        // 1000 with offset 234. Because the blocks are sorted, looking at the last cluster is
        // enough, and a span without blocks gets no cluster.
        const std::uint64_t cluster_ms = t.ms / span_ms * span_ms;
        if (file.clusters.empty() || file.clusters.back().timestamp != cluster_ms)
            file.clusters.push_back({cluster_ms, layout.unknown_cluster_size, {}});
        // The offset is below the span, so it fits the signed 16 bits as long as a cluster covers
        // no more than 32768 ms.
        t.block.timestamp = static_cast<std::int16_t>(t.ms - cluster_ms);
        file.clusters.back().blocks.push_back(std::move(t.block));
    }
    return file;
}

}  // namespace mediawrite
