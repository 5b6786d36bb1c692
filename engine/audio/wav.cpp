/*
 * Turns 16-bit PCM WAV bytes into WavData and back, and converts WavData to and from streams and
 * floats. Reading loads the whole file and hands it to parse(), which walks the chunks, insists on
 * a valid fmt before data, and stops at the first data chunk. Writing builds the complete file in
 * memory with encode() before anything goes to disk. The output is filled after the checks have
 * passed, so a refused file leaves the caller's WavData as it was.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>

#include "engine/core/paths.h"

namespace {
// Each byte goes through uint8_t first: where char is signed, 0x80 and above would otherwise
// extend its sign over the higher bytes. The caller must make sure that four bytes exist at this
// offset.
uint32_t u32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8));
}
// Returns false so that a check can report and leave in one statement; a null err just drops the
// reason.
bool fail(std::string* err, const std::string& why) {
    if (err) *err = why;
    return false;
}
}  // namespace

bool Wav::read(const std::string& path, WavData& out, std::string* err) {
    std::string bytes;
    if (!Paths::read_file(path, bytes)) return fail(err, "cannot read " + path);
    return parse(bytes, out, err);
}

bool Wav::parse(const std::string& b, WavData& out, std::string* err) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return fail(err, "not a RIFF/WAVE file");
    // The RIFF size may not promise more than the file holds (a short trailing pad is tolerated).
    const uint64_t riff_end = 8ull + u32(b, 4);
    // The sum is held in 64 bits, so a declared size near 4 GiB cannot wrap round and pass. One
    // byte too many is let through, and end is then cut back to the real size.
    if (riff_end > b.size() + 1) return fail(err, "RIFF size runs past the end of the file");
    const size_t end = static_cast<size_t>(std::min<uint64_t>(riff_end, b.size()));
    bool have_fmt = false;
    int channels = 0, rate = 0, bits = 0;
    size_t at = 12;
    // A chunk header takes 8 bytes; a shorter remainder is ignored.
    while (at + 8 <= end) {
        const std::string id = b.substr(at, 4);
        const uint64_t size = u32(b, at + 4);
        const size_t body = at + 8;
        // This bound covers the reads below, which index the bytes without checks of their own.
        if (body + size > end) return fail(err, "chunk '" + id + "' runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16) return fail(err, "fmt chunk too short");
            uint16_t tag = u16(b, body);
            channels = u16(b, body + 2);
            rate = static_cast<int>(u32(b, body + 4));
            const uint16_t align = u16(b, body + 12);
            bits = u16(b, body + 14);
            // The sub-format sits 24 bytes into the body, so it is read just when the chunk is
            // long enough to hold it.
            if (tag == 0xFFFE && size >= 40) tag = u16(b, body + 24);  // extensible: the sub-format's tag
            if (tag != 1) return fail(err, "not PCM");
            if (bits != 16) return fail(err, "not 16-bit");
            if (channels < 1 || channels > 2) return fail(err, "unsupported channel count");
            if (rate <= 0 || rate > 384000) return fail(err, "bad sample rate");
            if (align != channels * 2) return fail(err, "bad block alignment");
            have_fmt = true;
        } else if (id == "data") {
            // The frame size below depends on the channel count from fmt, which is still zero at
            // this point if no fmt came first.
            if (!have_fmt) return fail(err, "data chunk before fmt chunk");
            const size_t frame_bytes = static_cast<size_t>(channels) * 2;
            // Dividing first drops an incomplete last frame: 10 bytes of stereo make 2 frames of 4
            // bytes, so 4 samples are read and 2 bytes are left.
            const size_t n = static_cast<size_t>(size) / frame_bytes * static_cast<size_t>(channels);
            out.rate = rate;
            out.channels = channels;
            out.samples.resize(n);
            for (size_t i = 0; i < n; ++i) out.samples[i] = static_cast<int16_t>(u16(b, body + 2 * i));
            return true;
        }
        // A chunk of size 3 is followed by one pad byte, so the next header starts 4 bytes after
        // the body does.
        at = body + static_cast<size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    return fail(err, have_fmt ? "no data chunk" : "no fmt chunk");
}

std::string Wav::encode(const WavData& w) {
    const int ch = std::clamp(w.channels, 1, 2);
    const uint32_t data_bytes = static_cast<uint32_t>(w.samples.size() * 2);
    std::string b;
    b.reserve(44 + data_bytes);
    b += "RIFF";
    // The header is 44 bytes long, and the RIFF size leaves out its own first 8, hence 36 plus the
    // data.
    put32(b, 36 + data_bytes);
    b += "WAVE";
    b += "fmt ";
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<uint16_t>(ch));
    put32(b, static_cast<uint32_t>(w.rate));
    put32(b, static_cast<uint32_t>(w.rate * ch * 2));
    put16(b, static_cast<uint16_t>(ch * 2));
    put16(b, 16);
    b += "data";
    put32(b, data_bytes);
    for (int16_t s : w.samples) put16(b, static_cast<uint16_t>(s));
    if (data_bytes & 1) b.push_back('\0');
    return b;
}

bool Wav::write(const std::string& path, const WavData& w, std::string* err) {
    return Paths::atomic_write(path, encode(w), err);
}

int16_t Wav::to_int16(float x) {
    // NaN would pass through the clamp, and converting it to an integer is undefined. Infinities
    // become silence here too, not full scale.
    if (!std::isfinite(x)) x = 0.0f;
    const double v = std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0;
    return static_cast<int16_t>(std::trunc(v));
}

WavData Wav::from_floats(const std::vector<float>& samples, int rate, int channels) {
    WavData w;
    w.rate = rate;
    w.channels = channels;
    w.samples.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) w.samples[i] = to_int16(samples[i]);
    return w;
}

// Two channels make a stereo stream; any other count is taken as mono.
std::shared_ptr<PcmStream> Wav::to_stream(const WavData& w) {
    return PcmStream::from_int16(w.samples, w.rate, w.channels == 2);
}

bool Wav::from_stream(const PcmStream& s, WavData& out) {
    // Leaves out untouched when the stream is not 16-bit.
    if (s.format != PcmStream::FORMAT_16_BITS) return false;
    out.rate = s.mix_rate;
    out.channels = s.channels();
    out.samples = s.to_int16();
    return true;
}
