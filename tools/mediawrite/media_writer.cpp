/*
 * Encodes samples in memory into complete Ogg Vorbis and FLAC files, and can afterwards make the
 * header claim another sample rate than the one encoded. Both functions check the channel count,
 * set up the library's encoder, feed it blocks of interleaved frames, finish the stream and return
 * the bytes. Vorbis packets pass through an Ogg stream and are collected page by page; FLAC calls
 * back into a small seekable buffer. The false rate goes into the Vorbis header before it is
 * packed into a page, but into the FLAC header only after the encoder has finished with it.
 */
#include "tools/mediawrite/media_writer.h"

#include <FLAC/stream_encoder.h>
#include <vorbis/vorbisenc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace mediawrite {

using halvkit::core::Error;
using halvkit::core::ErrorKind;
using halvkit::core::Result;

namespace {

// Frames handed to either encoder at once, a frame being one sample for each channel. It sets the
// size of the input pieces, not of the encoded blocks.
constexpr std::size_t kFramesPerBlock = 1024;

Error failed(const std::string& what) {
    return Error{ErrorKind::platform, what};
}

// The encoder's state, cleared however encoding ends.
struct VorbisEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state ogg{};
    // Set once dsp, block and ogg are all set up. An earlier return leaves it false, and the
    // destructor then clears just what the constructor prepared.
    bool analysing = false;
    Bytes out;

    VorbisEncoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisEncoder() {
        if (analysing) {
            // Taken down in the reverse order of setting up: the block refers to the dsp state,
            // and that to the info.
            ogg_stream_clear(&ogg);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // A copy would hold the same library pointers and clear them a second time.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // The page points into the Ogg stream's own memory, which later calls reuse, so its bytes are
    // copied out at once.
    void append(const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    // Flushing makes a page of whatever is waiting, while the pageout call in drain waits until a
    // page is reasonably full.
    void flush_pages() {
        ogg_page page;
        while (ogg_stream_flush(&ogg, &page) != 0) append(page);
    }
    // Every block the analysis has ready, as packets on pages.
    void drain() {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is asked for here because the bitrate manager hands them out: each block
            // goes in first, then its packets are fetched.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&ogg, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&ogg, &page) != 0) append(page);
            }
        }
    }
};

// The identification header with another rate: the rate follows the packet
// type, "vorbis", the version and the channel count.
Bytes with_rate(const ogg_packet& header, std::uint32_t rate) {
    // Works on a copy of the same length, since the packet's memory belongs to the library. The
    // rate stands at bytes 12 to 15, lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00. A
    // shorter packet comes back unchanged.
    Bytes bytes(header.packet, header.packet + header.bytes);
    if (bytes.size() >= 16) {
        for (int i = 0; i < 4; ++i)
            bytes[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rate >> (8 * i));
    }
    return bytes;
}

// The encoder writes into memory and comes back to STREAMINFO at the end.
struct FlacOutput {
    Bytes bytes;
    std::size_t position = 0;
};

FLAC__StreamEncoderWriteStatus write_flac(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                          std::size_t bytes, std::uint32_t, std::uint32_t, void* client) {
    auto& out = *static_cast<FlacOutput*>(client);
    // Writes at the current position and grows the buffer only past its end. After a seek back,
    // the encoder therefore overwrites its header and the frames behind it stay.
    if (out.bytes.size() < out.position + bytes) out.bytes.resize(out.position + bytes);
    std::memcpy(out.bytes.data() + out.position, buffer, bytes);
    out.position += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus seek_flac(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
    auto& out = *static_cast<FlacOutput*>(client);
    // The end itself is a valid target, where the next write appends; anything beyond is refused.
    if (offset > out.bytes.size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    out.position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus tell_flac(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
    *offset = static_cast<const FlacOutput*>(client)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

struct DeleteEncoder {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

// STREAMINFO's 20-bit rate lies after "fLaC", the block header and the
// block and frame sizes (10 bytes).
void patch_streaminfo_rate(Bytes& bytes, std::uint32_t rate) {
    // The rate fills bytes 18 and 19 and the upper half of byte 20, whose lower half belongs to
    // the next fields and is kept. 44100, or 0x0AC44, gives 0A, C4 and 4 in that upper half. Bits
    // above the twentieth are lost.
    if (bytes.size() < 21) return;
    bytes[18] = static_cast<std::uint8_t>(rate >> 12);
    bytes[19] = static_cast<std::uint8_t>(rate >> 4);
    bytes[20] = static_cast<std::uint8_t>((bytes[20] & 0x0Fu) | ((rate & 0x0Fu) << 4));
}

}  // namespace

Result<Bytes> vorbis_file(const VorbisStream& stream, std::span<const float> samples) {
    if (stream.channels == 0) return failed("vorbis: no channels");
    VorbisEncoder e;
#if defined(__SANITIZE_ADDRESS__)
    // libvorbisenc 1.3.7 sets up one residue twice for more than two
    // channels and loses the first; that is not ours to report.
    __lsan::ScopedDisabler the_encoder_loses_a_residue;
#endif
    if (vorbis_encode_init_vbr(&e.info, stream.channels, static_cast<long>(stream.rate), stream.quality) !=
        0) {
        return failed("vorbis: the encoder refuses " + std::to_string(stream.channels) + " channels at " +
                      std::to_string(stream.rate) + " Hz");
    }
    vorbis_comment_add_tag(&e.comment, "ENCODER", "mediawrite");
    if (vorbis_analysis_init(&e.dsp, &e.info) != 0) return failed("vorbis: analysis");
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.ogg, stream.serial);
    // From here on the destructor has all three states to clear.
    e.analysing = true;

    ogg_packet header;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
    Bytes patched;
    if (stream.header_rate) {
        patched = with_rate(header, *stream.header_rate);
        // The length in the packet still holds, as the patched copy is just as long. The copy has
        // to live until the packet is handed to the Ogg stream below.
        header.packet = patched.data();
    }
    ogg_stream_packetin(&e.ogg, &header);
    ogg_stream_packetin(&e.ogg, &comments);
    ogg_stream_packetin(&e.ogg, &codebooks);
    // The headers stand on pages of their own, before any sound.
    e.flush_pages();

    // Samples that do not fill a last frame are left out.
    const std::size_t frames = samples.size() / stream.channels;
    for (std::size_t at = 0; at < frames; at += kFramesPerBlock) {
        const std::size_t n = std::min(kFramesPerBlock, frames - at);
        // The library wants one array per channel, so the interleaved samples are spread out. 2500
        // frames go in as 1024, 1024 and 452.
        float** planes = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < stream.channels; ++c)
                planes[c][i] = samples[(at + i) * stream.channels + c];
        }
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
        e.drain();
    }
    // Zero frames mark the end of the sound. The analysis then releases its last blocks, and the
    // flush writes out the page still being filled.
    vorbis_analysis_wrote(&e.dsp, 0);
    e.drain();
    e.flush_pages();
    return std::move(e.out);
}

Result<Bytes> flac_file(const FlacStream& stream, std::span<const std::int32_t> samples) {
    if (stream.channels == 0) return failed("flac: no channels");
    const std::unique_ptr<FLAC__StreamEncoder, DeleteEncoder> encoder(FLAC__stream_encoder_new());
    if (!encoder) return failed("flac: no encoder");
    FLAC__StreamEncoder* e = encoder.get();
    const std::size_t frames = samples.size() / stream.channels;
    // The settings have to be made before the stream is initialised; the encoder takes none
    // afterwards.
    FLAC__stream_encoder_set_channels(e, stream.channels);
    FLAC__stream_encoder_set_bits_per_sample(e, stream.bits);
    FLAC__stream_encoder_set_sample_rate(e, stream.rate);
    FLAC__stream_encoder_set_compression_level(e, 5);
    // Rates such as 1000 Hz lie outside the streamable subset.
    FLAC__stream_encoder_set_streamable_subset(e, false);
    FLAC__stream_encoder_set_total_samples_estimate(e, frames);
    FlacOutput out;
    // Initialising already writes the stream's start through write_flac, so the output buffer must
    // exist by now.
    if (FLAC__stream_encoder_init_stream(e, write_flac, seek_flac, tell_flac, nullptr, &out) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        return failed("flac: the encoder refuses " + std::to_string(stream.channels) + " channels of " +
                      std::to_string(stream.bits) + " bits at " + std::to_string(stream.rate) + " Hz");
    }
    for (std::size_t at = 0; at < frames; at += kFramesPerBlock) {
        const std::size_t n = std::min(kFramesPerBlock, frames - at);
        // The pointer moves by samples, but the count passed is in frames.
        if (!FLAC__stream_encoder_process_interleaved(e, samples.data() + at * stream.channels,
                                                      static_cast<std::uint32_t>(n))) {
            return failed("flac: encoding failed");
        }
    }
    // Finishing encodes what is still buffered and seeks back to complete STREAMINFO. Patching the
    // rate any earlier would be overwritten by that.
    if (!FLAC__stream_encoder_finish(e)) return failed("flac: finishing failed");
    if (stream.streaminfo_rate) patch_streaminfo_rate(out.bytes, *stream.streaminfo_rate);
    return std::move(out.bytes);
}

}  // namespace mediawrite
