/*
 * Reads a WebM file down to a list of where its AV1 pictures and Opus packets lie, and starts the
 * AV1 decoder. Both ways of opening fill a Source and call parse, which runs one Parser over it:
 * the EBML header, then the segment with its track list and clusters, in file order. Reader turns
 * offsets into elements, and Parser writes tracks, frames and packets straight into the Webm. The
 * track list must come before the first cluster, since blocks are sorted by the tracks chosen from
 * it. Payloads are recorded by offset and length, not read.
 */
#include "halvkit/video/webm.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "halvkit/video/webm_decoder.h"

namespace halvkit::video {

// The container's walk. Its names stay in a namespace of their own, so they
// meet no other reader's in a batched build.
namespace ebml {
namespace {

using core::Error;
using core::ErrorKind;

// Element IDs as they stand in the file, length marker bits included.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kVideo = 0xE0;
constexpr std::uint32_t kPixelWidth = 0xB0;
constexpr std::uint32_t kPixelHeight = 0xBA;
constexpr std::uint32_t kCodecPrivate = 0x63A2;
constexpr std::uint32_t kContentEncodings = 0x6D80;
constexpr std::uint32_t kDefaultDuration = 0x23E383;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTimestamp = 0xE7;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kBlock = 0xA1;
constexpr std::uint32_t kDiscardPadding = 0x75A2;
// The top-level elements that end a cluster of unknown size.
constexpr std::uint32_t kChapters = 0x1043A770;
constexpr std::uint32_t kTags = 0x1254C367;
constexpr std::uint32_t kAttachments = 0x1941A469;
constexpr std::uint32_t kCues = 0x1C53BB6B;

// Stands in an element's size when the file leaves it open; such an element has no usable end(),
// so unknown() is asked first.
constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();
// Four bytes of ID and eight of size, the longest forms that Reader::element accepts.
constexpr std::size_t kLongestHeader = 12;
constexpr std::uint64_t kLongestString = 1048576;
// Nanoseconds in one timestamp tick, here 1 ms, used until the segment information gives another.
constexpr std::uint64_t kDefaultScale = 1000000;
constexpr std::uint64_t kLargestSide = 4096;
constexpr std::size_t kMostFrames = 1'000'000;
constexpr std::size_t kMostSoundTracks = 8;
constexpr std::uint32_t kMostDiscard = 5760;  // 120 ms at 48 kHz
constexpr std::uint64_t kFallbackFrameUs = 40000;
constexpr unsigned kMostDecoderThreads = 4;
// Equal to 4096 * 4096; the decoder holds it against the size in the AV1 stream itself, which may
// differ from the container's.
constexpr int kMostDecodedPixels = 16777216;
constexpr std::uint8_t kLacing = 0x06;
constexpr std::size_t kOpusHeadSize = 19;

Error damaged(const std::string& text) {
    return Error{ErrorKind::damaged, "WebM: " + text};
}

Error refused(ErrorKind kind, const std::string& text) {
    return Error{kind, "WebM: " + text};
}

// The length of a variable-length number from its first byte (1 to 8), 0 for
// a first byte 0.
std::size_t vint_length(std::uint8_t first) {
    // __builtin_clz is undefined for 0, hence the test. 0x80 has 24 leading zeros as a 32-bit
    // value and gives 1, 0x42 gives 2 and 0x01 gives 8.
    if (first == 0) return 0;
    return static_cast<std::size_t>(__builtin_clz(static_cast<unsigned>(first)) - 23);
}

// Reads element headers and small values from the source, reusing one
// scratch vector.
class Reader {
public:
    // An element's ID and the place of its data, as an absolute offset in the file. With `read`
    // false the other fields mean nothing.
    struct Element {
        std::uint32_t id = 0;
        std::uint64_t data = 0;
        std::uint64_t size = 0;
        bool read = false;

        bool unknown() const { return size == kUnknownSize; }
        std::uint64_t end() const { return data + size; }
    };

    explicit Reader(Webm::Source& source) : source_(&source) {}

    // The element whose header starts at `offset`, inside a parent ending at
    // `end`; `read` stays false when there is none (cut off, running past
    // the parent, or a bad header).
    Element element(std::uint64_t offset, std::uint64_t end) {
        const std::uint64_t available = end > offset ? end - offset : 0;
        // A header needs at least one byte of ID and one of size.
        if (available < 2) return {};
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(available, kLongestHeader));
        if (!source_->read(offset, count, scratch_)) return {};
        const std::size_t id_length = vint_length(scratch_[0]);
        if (id_length == 0 || id_length > count || id_length > 4) return {};
        std::uint32_t id = 0;
        for (std::size_t i = 0; i < id_length; ++i) id = id << 8 | scratch_[i];
        const std::size_t size_length = id_length < count ? vint_length(scratch_[id_length]) : 0;
        if (size_length == 0 || id_length + size_length > count) return {};
        // The size loses its marker bit: 0x81 gives 1, and 0x40 0x7F gives 127. A size whose value
        // bits are all ones, such as 0xFF, means unknown.
        std::uint64_t size = scratch_[id_length] & (0xFFu >> size_length);
        std::uint64_t all_ones = 0xFFu >> size_length;
        for (std::size_t i = 1; i < size_length; ++i) {
            size = size << 8 | scratch_[id_length + i];
            all_ones = all_ones << 8 | 0xFF;
        }
        if (size == all_ones) size = kUnknownSize;
        Element e{id, offset + id_length + size_length, size, true};
        // Written as a difference because data + size could wrap for a huge size. An unknown size
        // passes and is left to the caller.
        if (!e.unknown() && (e.data > end || e.size > end - e.data)) return {};
        return e;
    }

    std::optional<std::string> string(const Element& e) {
        if (e.size > kLongestString || !source_->read(e.data, e.size, scratch_)) return std::nullopt;
        // Text may be padded with zero bytes; what follows the first one is dropped.
        const auto zero = std::find(scratch_.begin(), scratch_.end(), std::uint8_t{0});
        return std::string(scratch_.begin(), zero);
    }

    std::optional<std::uint64_t> uint(const Element& e) {
        if (e.size > 8 || !source_->read(e.data, e.size, scratch_)) return std::nullopt;
        std::uint64_t v = 0;
        // Big-endian, up to 8 bytes. An empty element gives 0, which differs from the nullopt of
        // an unreadable one.
        for (const std::uint8_t b : scratch_) v = v << 8 | b;
        return v;
    }

    // An unsigned value of the track entries, picture settings and clusters:
    // 0 when it is too long, unreadable or empty.
    std::uint64_t value(const Element& e) { return uint(e).value_or(0); }

    // The element's bytes, when it is at most `most` bytes long and readable;
    // else nothing (an empty vector).
    std::vector<std::uint8_t> bytes(const Element& e, std::uint64_t most) {
        // Uses its own vector, as the result outlives the next read, which overwrites scratch_.
        std::vector<std::uint8_t> out;
        if (e.size <= most && !source_->read(e.data, e.size, out)) out.clear();
        return out;
    }

    // The first `count` bytes of an element (count no more than its size).
    const std::vector<std::uint8_t>* head(const Element& e, std::size_t count) {
        if (!source_->read(e.data, count, scratch_)) return nullptr;
        // Valid until the next call that reads into scratch_.
        return &scratch_;
    }

private:
    Webm::Source* source_;
    std::vector<std::uint8_t> scratch_;
};

using Element = Reader::Element;

// Fields that the file leaves out stay 0 or empty, and choose_track decides on them. Type 1 is a
// picture, type 2 sound.
struct TrackEntry {
    std::uint64_t number = 0;
    std::uint64_t type = 0;
    std::string codec;
    std::vector<std::uint8_t> codec_private;
    std::uint64_t default_duration = 0;
    std::uint64_t pixel_width = 0;
    std::uint64_t pixel_height = 0;
    bool encoded = false;
};

bool ends_unknown_cluster(std::uint32_t id) {
    return id == kChapters || id == kTags || id == kSegment || id == kAttachments || id == kCues ||
           id == kCluster;
}

std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

// DiscardPadding in nanoseconds as samples at 48 kHz, at most 120 ms. From
// 120 ms on the answer is the limit, which keeps the product in range.
std::uint32_t discard_samples(std::uint64_t nanoseconds) {
    const std::uint64_t us = nanoseconds / 1000;
    if (us >= 120000) return kMostDiscard;
    // 6,500,000 ns are 6500 us and give 312 samples.
    return static_cast<std::uint32_t>(us * 48000 / 1000000);
}

// One walk over the file, filling the Webm as it goes.
class Parser {
public:
    explicit Parser(Webm& webm) : webm_(webm), reader_(*webm.source), size_(webm.source->size) {}

    // The order matters: frame_duration uses picture_, whose presence count_frames has made sure
    // of, and the decoder comes last so that a refused file does not start one.
    core::Result<core::Ok> run() {
        HALVKIT_TRY(const std::uint64_t after_header, read_ebml_header());
        HALVKIT_TRY(const Element segment, find_segment(after_header));
        // A segment of unknown size reaches to the end of the file.
        segment_end_ = segment.unknown() ? size_ : segment.end();
        HALVKIT_TRY(std::ignore, walk_segment(segment));
        HALVKIT_TRY(std::ignore, count_frames());
        webm_.frame_us = frame_duration();
        return start_decoder();
    }

private:
    // Steps 1 and 2: the EBML header and its document type.
    core::Result<std::uint64_t> read_ebml_header() {
        const Element header = reader_.element(0, size_);
        if (!header.read || header.id != kEbmlHeader || header.unknown()) return damaged("not an EBML file");
        std::string type;
        for (std::uint64_t at = header.data; at < header.end();) {
            const Element child = reader_.element(at, header.end());
            if (!child.read || child.unknown()) return damaged("damaged EBML header");
            if (child.id == kDocType) type = reader_.string(child).value_or("");
            at = child.end();
        }
        if (type != "webm" && type != "matroska")
            return refused(ErrorKind::unsupported, "document type '" + type + "' is not WebM");
        return header.end();
    }

    // Step 3: the first Segment after the header.
    core::Result<Element> find_segment(std::uint64_t from) {
        for (std::uint64_t at = from; at < size_;) {
            const Element e = reader_.element(at, size_);
            if (!e.read) break;
            if (e.id == kSegment) return e;
            // Without a size there is no way to step over the element.
            if (e.unknown()) break;
            at = e.end();
        }
        return damaged("no segment");
    }

    // Step 5: the segment's children, until its end or the first element
    // that cannot be read (a truncated file keeps what was read).
    core::Result<core::Ok> walk_segment(const Element& segment) {
        for (std::uint64_t at = segment.data; at < segment_end_;) {
            const Element e = reader_.element(at, segment_end_);
            if (!e.read) break;
            if (e.id == kCluster) {
                // add_block dereferences picture_ and compares track numbers, so the tracks must
                // be known by now.
                if (!tracks_read_) return damaged("a cluster before the track list");
                // read_cluster gives the next offset itself, as a cluster of unknown size has no
                // end to compute. It lies beyond the cluster's header, so the walk moves on.
                HALVKIT_TRY(at, read_cluster(e));
                continue;
            }
            if (e.unknown()) return damaged("an element of unknown size in the segment");
            if (e.id == kTracks) {
                HALVKIT_TRY(std::ignore, read_tracks(e));
            } else if (e.id == kInfo) {
                HALVKIT_TRY(std::ignore, read_info(e));
            }
            at = e.end();
        }
        return core::Ok{};
    }

    core::Result<core::Ok> read_info(const Element& info) {
        for (std::uint64_t at = info.data; at < info.end();) {
            const Element child = reader_.element(at, info.end());
            if (!child.read || child.unknown()) return damaged("damaged segment information");
            if (child.id == kTimestampScale) {
                const std::optional<std::uint64_t> v = reader_.uint(child);
                if (!v) {
                    scale_ = kDefaultScale;
                } else {
                    // A scale of 0 would turn any span into 0, so it counts as 1. The value is
                    // used after the whole walk, so this element may also follow the clusters.
                    scale_ = std::max<std::uint64_t>(*v, 1);
                }
            }
            at = child.end();
        }
        return core::Ok{};
    }

    // The track list: its entries read, then examined in order.
    core::Result<core::Ok> read_tracks(const Element& tracks) {
        std::vector<TrackEntry> entries;
        for (std::uint64_t at = tracks.data; at < tracks.end();) {
            const Element child = reader_.element(at, tracks.end());
            if (!child.read || child.unknown()) return damaged("damaged track list");
            if (child.id == kTrackEntry) {
                HALVKIT_TRY(TrackEntry entry, read_track_entry(child));
                entries.push_back(std::move(entry));
            }
            at = child.end();
        }
        for (TrackEntry& entry : entries) {
            HALVKIT_TRY(std::ignore, choose_track(entry));
        }
        if (!picture_) return refused(ErrorKind::unsupported, "no picture track");
        webm_.width = static_cast<std::uint32_t>(picture_->pixel_width);
        webm_.height = static_cast<std::uint32_t>(picture_->pixel_height);
        tracks_read_ = true;
        return core::Ok{};
    }

    core::Result<TrackEntry> read_track_entry(const Element& entry) {
        TrackEntry track;
        // The children may come in any order, so nothing is judged until the entry is complete.
        for (std::uint64_t at = entry.data; at < entry.end();) {
            const Element child = reader_.element(at, entry.end());
            if (!child.read || child.unknown()) return damaged("damaged track entry");
            switch (child.id) {
                case kTrackType:
                    track.type = reader_.value(child);
                    break;
                case kTrackNumber:
                    track.number = reader_.value(child);
                    break;
                case kDefaultDuration:
                    track.default_duration = reader_.value(child);
                    break;
                case kCodecId:
                    track.codec = reader_.string(child).value_or("");
                    break;
                case kCodecPrivate:
                    // Too long or unreadable data becomes empty, which choose_track refuses for an
                    // Opus track.
                    track.codec_private = reader_.bytes(child, kLongestString);
                    break;
                case kContentEncodings:
                    track.encoded = true;
                    break;
                case kVideo: {
                    HALVKIT_TRY(std::ignore, read_video(child, track));
                    break;
                }
                default:
                    break;
            }
            at = child.end();
        }
        return track;
    }

    core::Result<core::Ok> read_video(const Element& video, TrackEntry& track) {
        for (std::uint64_t at = video.data; at < video.end();) {
            const Element child = reader_.element(at, video.end());
            if (!child.read || child.unknown()) return damaged("damaged video settings");
            // A missing or unreadable width or height is 0, which choose_track refuses for the
            // picture.
            if (child.id == kPixelWidth) track.pixel_width = reader_.value(child);
            if (child.id == kPixelHeight) track.pixel_height = reader_.value(child);
            at = child.end();
        }
        return core::Ok{};
    }

    core::Result<core::Ok> choose_track(TrackEntry& entry) {
        // Sound in another codec, encoded sound and Opus tracks beyond the eighth are passed over
        // without an error.
        if (entry.type == 2 && entry.codec == "A_OPUS" && !entry.encoded &&
            webm_.audio_tracks.size() < kMostSoundTracks) {
            const std::vector<std::uint8_t>& head = entry.codec_private;
            // The size is tested first, as it makes the magic text and the channel count in byte 9
            // readable.
            if (head.size() < kOpusHeadSize || std::memcmp(head.data(), "OpusHead", 8) != 0 || head[9] == 0)
                return damaged("damaged Opus header");
            // audio_tracks and packets grow together, so one index serves both. `head` refers to
            // the vector that the next line moves away, so the channel count has to be taken
            // first.
            webm_.audio_tracks.push_back({entry.number, head[9]});
            webm_.packets.push_back({std::move(entry.codec_private), {}, {}});
        } else if (entry.type == 1 && !picture_) {
            // The first picture track settles the matter: another codec there refuses the file,
            // and later picture tracks are ignored.
            if (entry.codec != "V_AV1")
                return refused(ErrorKind::unsupported, "the picture is " + entry.codec + ", not AV1");
            if (entry.encoded) return refused(ErrorKind::unsupported, "compressed or encrypted pictures");
            const auto fits = [](std::uint64_t side) { return side >= 1 && side <= kLargestSide; };
            if (!fits(entry.pixel_width) || !fits(entry.pixel_height))
                return refused(ErrorKind::limit, "the picture must be 1 to 4096 pixels wide and high");
            picture_ = std::move(entry);
        }
        return core::Ok{};
    }

    // A cluster's children; the answer is where the segment's walk goes on.
    core::Result<std::uint64_t> read_cluster(const Element& cluster) {
        const std::uint64_t end = cluster.unknown() ? segment_end_ : cluster.end();
        // Timestamps do not carry over: blocks before this cluster's own timestamp count from 0.
        cluster_timestamp_ = 0;
        std::uint64_t at = cluster.data;
        while (at < end) {
            const Element child = reader_.element(at, end);
            // The walk of the segment then tries the same offset, bounded by the segment, and ends
            // if nothing can be read there.
            if (!child.read) break;
            // `at` still points at the element that ended the cluster, so walk_segment reads it
            // again as its own child.
            if (cluster.unknown() && ends_unknown_cluster(child.id)) break;
            if (child.unknown()) return damaged("an element of unknown size in a cluster");
            if (child.id == kTimestamp) {
                cluster_timestamp_ = reader_.value(child);
            } else if (child.id == kSimpleBlock) {
                HALVKIT_TRY(std::ignore, add_block(child, 0));
            } else if (child.id == kBlockGroup) {
                HALVKIT_TRY(std::ignore, read_block_group(child));
            }
            at = child.end();
        }
        return at;
    }

    core::Result<core::Ok> read_block_group(const Element& group) {
        // Held back until the group is read, as the padding may follow the block. With several
        // blocks the last one counts.
        std::optional<Element> block;
        std::uint32_t discard = 0;
        for (std::uint64_t at = group.data; at < group.end();) {
            const Element child = reader_.element(at, group.end());
            if (!child.read || child.unknown()) return damaged("damaged block group");
            if (child.id == kBlock) {
                block = child;
            } else if (child.id == kDiscardPadding && child.size >= 1 && child.size <= 8) {
                // The size of 1 to 8 keeps the shift below in range: for 2 bytes the sign is bit
                // 15.
                const std::optional<std::uint64_t> v = reader_.uint(child);
                // A negative padding (its top bit set) is ignored.
                if (v && (*v >> (8 * child.size - 1)) == 0) discard = discard_samples(*v);
            }
            at = child.end();
        }
        if (block) return add_block(*block, discard);
        return core::Ok{};
    }

    // A SimpleBlock or Block: its track, relative timestamp and flags, and
    // where its payload lies.
    core::Result<core::Ok> add_block(const Element& block, std::uint32_t discard) {
        // The shortest head takes one byte of track number, two of timestamp and one of flags; a
        // payload of 0 bytes passes.
        if (block.size <= 3) return damaged("damaged block");
        // Eight bytes of track number and three behind it are the longest head.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size, 11));
        const std::vector<std::uint8_t>* head = reader_.head(block, count);
        if (head == nullptr) return damaged("damaged block");
        const std::vector<std::uint8_t>& b = *head;
        const std::size_t length = vint_length(b[0]);
        if (length == 0 || length + 3 > count) return damaged("damaged block");
        // Taken like an element's size: 0x81 is track 1. All ones become the largest value, so
        // that 0xFF does not match a track 127.
        std::uint64_t track = b[0] & (0xFFu >> length);
        std::uint64_t all_ones = 0xFFu >> length;
        for (std::size_t i = 1; i < length; ++i) {
            track = track << 8 | b[i];
            all_ones = all_ones << 8 | 0xFF;
        }
        if (track == all_ones) track = std::numeric_limits<std::uint64_t>::max();
        // Signed and big-endian: 0xFF 0xF6 is -10, for a block that lies before its cluster's
        // timestamp.
        const auto relative = static_cast<std::int16_t>(b[length] << 8 | b[length + 1]);
        const bool laced = (b[length + 2] & kLacing) != 0;
        const std::uint64_t payload = block.data + length + 3;
        const std::uint64_t payload_size = block.size - length - 3;
        if (payload_size > std::numeric_limits<std::uint32_t>::max()) return damaged("block too large");
        const Webm::Frame frame{payload, static_cast<std::uint32_t>(payload_size)};

        if (track == picture_->number) {
            if (laced) return refused(ErrorKind::unsupported, "laced pictures");
            if (webm_.frames.size() >= kMostFrames)
                return refused(ErrorKind::limit, "more than 1,000,000 frames");
            note_timestamp(relative);
            webm_.frames.push_back(frame);
            return core::Ok{};
        }
        if (webm_.audio_tracks.empty()) return core::Ok{};
        // frames and discards grow in step, one discard for one packet. Blocks of tracks that were
        // not chosen fall through, laced or not.
        for (std::size_t i = 0; i < webm_.audio_tracks.size(); ++i) {
            if (webm_.audio_tracks[i].number != track) continue;
            if (laced) return refused(ErrorKind::unsupported, "laced sound packets");
            webm_.packets[i].frames.push_back(frame);
            webm_.packets[i].discards.push_back(discard);
        }
        return core::Ok{};
    }

    // The picture's timestamp, the cluster's plus the block's (0 below 1);
    // only the smallest, the largest and their count matter.
    void note_timestamp(std::int16_t relative) {
        std::uint64_t t = 0;
        if (relative >= 0) {
            if (__builtin_add_overflow(cluster_timestamp_, static_cast<std::uint64_t>(relative), &t))
                t = std::numeric_limits<std::uint64_t>::max();
        } else {
            // Negated in 32 bits, as 32768 does not fit into 16.
            const auto back = static_cast<std::uint64_t>(-static_cast<std::int32_t>(relative));
            // Cluster 1000 with -10 gives 990, and cluster 5 with -10 gives 0 instead of wrapping.
            t = cluster_timestamp_ > back ? cluster_timestamp_ - back : 0;
        }
        // The first picture sets both bounds. Blocks may be stored out of display order, so the
        // bounds cannot be taken from the first and last block.
        smallest_ = timestamps_ == 0 ? t : std::min(smallest_, t);
        largest_ = timestamps_ == 0 ? t : std::max(largest_, t);
        ++timestamps_;
    }

    // Step 6.
    core::Result<core::Ok> count_frames() {
        if (!tracks_read_) return damaged("no track list");
        if (webm_.frames.empty()) return damaged("no pictures");
        webm_.frame_count = static_cast<std::uint32_t>(webm_.frames.size());
        return core::Ok{};
    }

    // Step 7: DefaultDuration, else the timestamps' spread, else 25 frames a
    // second. The span times the scale stops at the largest value, so a
    // crafted file gives a long still picture rather than a wrapped one.
    std::uint64_t frame_duration() const {
        // Nanoseconds to microseconds: 33,333,333 gives 33,333.
        if (picture_->default_duration != 0) return picture_->default_duration / 1000;
        std::uint64_t us = 0;
        // 100 pictures from 0 to 3960 at the default scale span 3,960,000 us, and 99 gaps give
        // 40,000 each. A single picture has no gap to divide by; it takes the fallback, as do
        // pictures that share one timestamp.
        if (timestamps_ >= 2) us = saturated_product(largest_ - smallest_, scale_) / 1000 / (timestamps_ - 1);
        return us == 0 ? kFallbackFrameUs : us;
    }

    // Step 8.
    core::Result<core::Ok> start_decoder() {
        Dav1dSettings settings;
        dav1d_default_settings(&settings);
        // hardware_concurrency may give 0 when the number is not known; the clamp makes that one
        // thread.
        settings.n_threads =
            static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostDecoderThreads));
        // Keeps the decoder from working on several frames at once, so a picture need not wait for
        // the data of later ones.
        settings.max_frame_delay = 1;
        settings.frame_size_limit = kMostDecodedPixels;
        if (dav1d_open(&webm_.decoder->context, &settings) < 0 || webm_.decoder->context == nullptr) {
            webm_.decoder->context = nullptr;
            return refused(ErrorKind::platform, "the AV1 decoder could not be started");
        }
        return core::Ok{};
    }

    Webm& webm_;
    Reader reader_;
    std::uint64_t size_;
    // Set by run; read_cluster also uses it as the bound of a cluster of unknown size.
    std::uint64_t segment_end_ = 0;
    std::uint64_t scale_ = kDefaultScale;
    bool tracks_read_ = false;
    // Set once by choose_track; add_block and frame_duration dereference it, relying on the checks
    // of tracks_read_ before them.
    std::optional<TrackEntry> picture_;
    std::uint64_t cluster_timestamp_ = 0;
    std::uint64_t smallest_ = 0;
    std::uint64_t largest_ = 0;
    // Zero marks the two bounds as unset; afterwards one less is the number of gaps.
    std::uint64_t timestamps_ = 0;
};

}  // namespace
}  // namespace ebml

bool Webm::Source::read(std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& out) {
    // Tested in this order so that size - offset cannot wrap.
    if (offset > size || size - offset < count) return false;
    out.resize(static_cast<std::size_t>(count));
    if (count == 0) return true;
    if (!bytes.empty() || !file.is_open()) {
        std::memcpy(out.data(), bytes.data() + offset, static_cast<std::size_t>(count));
        return true;
    }
    // A failed read would otherwise make the seeks after it fail as well.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
    // A short read sets failbit, so a file cut since it was opened gives false.
    return !file.fail() && !file.bad();
}

// Both objects live on the heap, so their addresses hold when the Webm is moved out of open or
// open_file.
Webm::Webm() : source(std::make_unique<Source>()), decoder(std::make_unique<Decoder>()) {}
// The moves and the destructor are defined here, where Decoder is a complete type.
Webm::Webm(Webm&& other) noexcept = default;
Webm& Webm::operator=(Webm&& other) noexcept = default;
Webm::~Webm() = default;

core::Result<Webm> Webm::open_file(const std::filesystem::path& path) {
    Webm webm;
    webm.source->file.open(path, std::ios::binary);
    if (!webm.source->file.is_open())
        return core::Error{core::ErrorKind::not_found, "WebM: cannot open " + path.filename().string()};
    webm.source->file.seekg(0, std::ios::end);
    const std::streamoff size = webm.source->file.tellg();
    if (!webm.source->file || size < 0)
        return core::Error{core::ErrorKind::io, "WebM: cannot determine the file size"};
    webm.source->size = static_cast<std::uint64_t>(size);
    HALVKIT_TRY(std::ignore, webm.parse());
    return webm;
}

core::Result<Webm> Webm::open(std::vector<std::uint8_t> bytes) {
    Webm webm;
    // Taken before the move, after which the parameter's size no longer holds.
    webm.source->size = bytes.size();
    webm.source->bytes = std::move(bytes);
    HALVKIT_TRY(std::ignore, webm.parse());
    return webm;
}

core::Result<core::Ok> Webm::parse() {
    // run appends to the lists of tracks, packets and frames, so it expects a fresh Webm, as open
    // and open_file provide.
    return ebml::Parser(*this).run();
}

}  // namespace halvkit::video
