// FLAC through libFLAC's stream decoder, fed from memory.
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <memory>
#include <string>

#include "halvkit/audio/memory_source.h"
#include "halvkit/audio/sound_decoding.h"

namespace halvkit::audio {

using core::Error;
using core::ErrorKind;
using core::Result;

namespace {

// Compressed audio holds a frame or two per byte; the stream's own length is
// trusted for the first reservation only up to this many frames a byte.
constexpr std::uint64_t kFlacFramesPerByte = 16;

// What the callbacks share: the bytes, what STREAMINFO said, and the sound.
struct FlacRead {
    MemorySource source;
    // Set by `take_metadata`; without it the fields below hold no facts about the stream.
    bool streaminfo = false;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint64_t length = 0;  // frames, 0 when unknown
    // 1 or 2, set once the metadata is read and before the first frame is decoded, as `take_frame`
    // relies on it.
    unsigned kept_channels = 0;
    std::uint64_t most = 0;  // frames
    // Frames kept so far, never above `most`; `samples` holds `frames * kept_channels` values.
    std::uint64_t frames = 0;
    std::vector<std::int16_t> samples;
};

// `client` is the address of the `FlacRead` that `decode_flac` passes when it sets up the decoder.
FlacRead& state_of(void* client) {
    return *static_cast<FlacRead*>(client);
}

// `*bytes` comes in as the room in `buffer` and goes out as the number of bytes read; reading none
// is reported as the end of the stream.
FLAC__StreamDecoderReadStatus read_bytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                         void* client) {
    *bytes = state_of(client).source.read(buffer, *bytes);
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                       : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seek_to(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client) {
    return state_of(client).source.seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus tell_position(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
    *offset = state_of(client).source.position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus tell_length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client) {
    *length = state_of(client).source.bytes.size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool at_end(const FLAC__StreamDecoder*, void* client) {
    return state_of(client).source.left() == 0;
}

// A sample of b bits as 16: its top 16 bits, so that 24 bits lose their 8
// low bits and 8 bits are shifted up by 8.
inline std::int16_t flac_sample(FLAC__int32 s, unsigned shift) {
    // Shifted as unsigned, then made signed again so that the right shift carries the sign: 24-bit
    // 0x123456 with shift 8 becomes 0x12345600 and then 0x1234; 8-bit -1 with shift 24 becomes
    // -256.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << shift) >> 16);
}

// Keeps the frame's first one or two channels, up to the length cap; once
// the cap is reached the decoder is stopped.
FLAC__StreamDecoderWriteStatus take_frame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* client) {
    FlacRead& read = state_of(client);
    const unsigned bits = frame->header.bits_per_sample;
    // Such a frame is skipped and not counted. Zero bits would mean a shift by 32, which is
    // undefined, and with fewer channels than are kept `buffer[1]` might not exist.
    if (bits == 0 || bits > 32 || frame->header.channels < read.kept_channels) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    const unsigned shift = 32 - bits;
    // Cuts the last block at the cap: with `most` 8000 and 4096 frames kept, a block of 4096 gives
    // 3904. The minimum is taken in 64 bits, before the cast.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(frame->header.blocksize, read.most - read.frames));
    const std::size_t at = read.samples.size();
    read.samples.resize(at + count * read.kept_channels);
    // Taken after the resize, which may move the samples.
    std::int16_t* to = read.samples.data() + at;
    if (read.kept_channels == 1) {
        const FLAC__int32* mono = buffer[0];
        for (std::size_t i = 0; i < count; ++i) to[i] = flac_sample(mono[i], shift);
    } else {
        const FLAC__int32* left = buffer[0];
        const FLAC__int32* right = buffer[1];
        for (std::size_t i = 0; i < count; ++i) {
            to[2 * i] = flac_sample(left[i], shift);
            to[2 * i + 1] = flac_sample(right[i], shift);
        }
    }
    read.frames += count;
    // Aborting leaves the decoder in the state that `decoding_ended` looks for.
    return read.frames >= read.most ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                    : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Runs while `decode_flac` processes the metadata, so the rate, channels and length are known
// before the limits are worked out from them. `total_samples` counts each moment once for all
// channels, which makes it a number of frames.
void take_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    FlacRead& read = state_of(client);
    read.streaminfo = true;
    read.rate = metadata->data.stream_info.sample_rate;
    read.channels = metadata->data.stream_info.channels;
    read.length = metadata->data.stream_info.total_samples;
}

// Lost sync, a bad header or a CRC mismatch: the decoder looks for the next
// frame by itself, and what was decoded stays.
void pass_over_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// Lets the `unique_ptr` free the decoder on every return path of `decode_flac`.
struct DeleteDecoder {
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
using Decoder = std::unique_ptr<FLAC__StreamDecoder, DeleteDecoder>;

Error damaged_stream() {
    return Error{ErrorKind::damaged, "FLAC: damaged or no FLAC stream"};
}

// libFLAC's single step still returns true at the end of the stream, so the decoding loop needs
// this test to finish.
bool decoding_ended(const FLAC__StreamDecoder* decoder) {
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder);
    return state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED;
}

}  // namespace

// Sets up the decoder, reads the metadata, derives the limits from it, then decodes frame by
// frame. Damage after the first kept frame is no error: the caller gets the sound decoded up to
// there.
Result<Pcm> decode_flac(std::span<const std::uint8_t> bytes, std::uint64_t most_seconds) {
    const Decoder decoder(FLAC__stream_decoder_new());
    if (!decoder) return Error{ErrorKind::platform, "FLAC: the decoder cannot be made"};
    // Has to come before the decoder is initialised. The stream's MD5 covers its whole sound,
    // which a decode stopped at the cap does not reach.
    FLAC__stream_decoder_set_md5_checking(decoder.get(), false);
    FlacRead read;
    read.source.bytes = bytes;
    if (FLAC__stream_decoder_init_stream(decoder.get(), read_bytes, seek_to, tell_position, tell_length,
                                         at_end, take_frame, take_metadata, pass_over_error,
                                         &read) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return damaged_stream();
    }
    // The call can also succeed by running into the end of the input with no metadata found, hence
    // the second test.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || !read.streaminfo) {
        return damaged_stream();
    }
    if (read.channels == 0 || read.rate < 1 || read.rate > kHighestRate) {
        return Error{ErrorKind::unsupported, "FLAC: " + std::to_string(read.channels) + " channels at " +
                                                 std::to_string(read.rate) + " Hz"};
    }
    read.kept_channels = std::min(read.channels, 2u);
    // Computed in 64 bits and at least one second long: at 44100 Hz, a `most_seconds` of 0 gives
    // 44100 frames.
    read.most = read.rate * std::clamp<std::uint64_t>(most_seconds, 1, kMostSeconds);
    if (read.length > 0) {
        // Only a reservation: 100 bytes claiming a billion frames at 44100 Hz reserve room for
        // 1600, and a stream that really holds more makes the vector grow.
        const std::uint64_t hint = std::min({read.length, read.most, bytes.size() * kFlacFramesPerByte});
        read.samples.reserve(static_cast<std::size_t>(hint * read.kept_channels));
    }
    // Each step handles one frame, whose samples arrive through `take_frame`. The loop ends at the
    // cap, on a failure the decoder cannot pass over, or at the end of the stream.
    while (read.frames < read.most && FLAC__stream_decoder_process_single(decoder.get()) &&
           !decoding_ended(decoder.get())) {
    }
    if (read.frames == 0) return Error{ErrorKind::damaged, "FLAC: the stream holds no sound"};
    return Pcm{read.rate, static_cast<std::uint8_t>(read.kept_channels), std::move(read.samples)};
}

}  // namespace halvkit::audio
