// WAV reading and writing: round trips, and damaged files refused with a reason.
#include "engine/audio/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {
// Writes the low byte first, the byte order of RIFF numbers, whatever the host's own order is.
void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8));
}
// Builds a fmt chunk whose byte rate and block alignment follow from the other values: mono at 16
// bits gives an alignment of 2. A size above 16 is filled up with zeros.
std::string fmt_chunk(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits, uint32_t size = 16) {
    std::string b = "fmt ";
    put32(b, size);
    put16(b, tag);
    put16(b, ch);
    put32(b, rate);
    put32(b, rate * ch * bits / 8);
    put16(b, static_cast<uint16_t>(ch * bits / 8));
    put16(b, bits);
    for (uint32_t i = 16; i < size; ++i) b.push_back('\0');
    return b;
}
// The declared size is separate from the body so that a test can state a false one. No pad byte is
// added; a body of odd size must bring its own.
std::string chunk(const std::string& id, const std::string& body, uint32_t declared) {
    std::string b = id;
    put32(b, declared);
    return b + body;
}
// By default the size counts the four bytes of WAVE plus the body, as RIFF demands; a value of 0
// or more is written as given.
std::string riff(const std::string& body, int64_t declared = -1) {
    std::string b = "RIFF";
    put32(b, declared < 0 ? static_cast<uint32_t>(4 + body.size()) : static_cast<uint32_t>(declared));
    return b + "WAVE" + body;
}
// The length is passed because the literal holds zero bytes, at the first of which the string
// would otherwise end.
const std::string FOUR_SAMPLES("\x01\x00\xff\x7f\x00\x80\x10\x00", 8);
}  // namespace

// Both ends of the 16-bit range are among the samples, so a sign lost while bytes are split and
// joined would show. Eight samples in two channels make four frames.
TEST(Wav, RoundTripThroughAFileKeepsEverySample) {
    WavData w;
    w.rate = 22050;
    w.channels = 2;
    w.samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    const std::string path = (std::filesystem::temp_directory_path() / "carom_wav_round.wav").string();
    ASSERT_TRUE(Wav::write(path, w));
    WavData r;
    std::string err;
    ASSERT_TRUE(Wav::read(path, r, &err)) << err;
    EXPECT_EQ(r.rate, 22050);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.samples, w.samples);
    EXPECT_EQ(r.frame_count(), 4);
    std::filesystem::remove(path);
}

// 0.5 * 32767 is 16383.5 and is cut to 16383; its negative gives -16383, where rounding down would
// give -16384. Full scale is symmetric, so -1.0 becomes -32767.
TEST(Wav, FloatConversionClampsAndCutsTowardZero) {
    struct Case {
        float x;
        int16_t want;
    };
    for (const Case& c : std::vector<Case>{{1.0f, 32767},
                                           {-1.0f, -32767},
                                           {2.0f, 32767},
                                           {-3.0f, -32767},
                                           {0.5f, 16383},
                                           {-0.5f, -16383},
                                           {0.0f, 0}})
        EXPECT_EQ(Wav::to_int16(c.x), c.want) << c.x;
}

// LIST declares 3 bytes but takes up 4. A reader that ignored the pad would look for the next
// chunk one byte early and miss the data.
TEST(Wav, ParsesExtraChunksAndOddPadding) {
    // A LIST chunk of odd size (padded) before the data, then an extensible fmt.
    const std::string body = fmt_chunk(1, 1, 44100, 16) + chunk("LIST", std::string("abc") + '\0', 3) +
                             chunk("data", FOUR_SAMPLES, 8);
    WavData w;
    std::string err;
    ASSERT_TRUE(Wav::parse(riff(body), w, &err)) << err;
    EXPECT_EQ(w.samples, (std::vector<int16_t>{1, 32767, -32768, 16}));
}

TEST(Wav, RefusesDamagedFiles) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Most cases reuse this valid chunk, so the one thing they damage is what gets them refused.
    const std::string good_fmt = fmt_chunk(1, 1, 44100, 16);
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not riff", std::string("RIFX") + std::string(40, '\0')},
        {"riff size past end", riff(good_fmt + chunk("data", FOUR_SAMPLES, 8), 4000)},
        {"data size past end", riff(good_fmt + chunk("data", FOUR_SAMPLES, 800))},
        {"fmt chunk too short",
         riff(fmt_chunk(1, 1, 44100, 16, 16).substr(0, 4) + std::string("\x0c\0\0\0", 4) +
              std::string(12, '\0') + chunk("data", FOUR_SAMPLES, 8))},
        {"8-bit", riff(fmt_chunk(1, 1, 44100, 8) + chunk("data", FOUR_SAMPLES, 8))},
        {"float", riff(fmt_chunk(3, 1, 44100, 16) + chunk("data", FOUR_SAMPLES, 8))},
        {"three channels", riff(fmt_chunk(1, 3, 44100, 16) + chunk("data", std::string(12, '\0'), 12))},
        {"zero rate", riff(fmt_chunk(1, 1, 0, 16) + chunk("data", FOUR_SAMPLES, 8))},
        {"data before fmt", riff(chunk("data", FOUR_SAMPLES, 8) + good_fmt)},
        {"no data", riff(good_fmt)},
    };
    for (const Case& c : cases) {
        WavData w;
        std::string err;
        EXPECT_FALSE(Wav::parse(c.bytes, w, &err)) << c.name;
        // A refusal must also give its reason, since callers show that text.
        EXPECT_FALSE(err.empty()) << c.name;
    }
    WavData w;
    // The call passes no error string, which must be accepted on the failing path as well.
    EXPECT_FALSE(Wav::read("/nonexistent/dir/x.wav", w));
}

TEST(Wav, StreamConversionKeepsFormat) {
    WavData w;
    w.rate = 32000;
    w.channels = 1;
    w.samples = {5, -5, 100};
    auto s = Wav::to_stream(w);
    EXPECT_EQ(s->mix_rate, 32000);
    EXPECT_FALSE(s->stereo);
    EXPECT_EQ(s->frame_count(), 3);
    WavData back;
    ASSERT_TRUE(Wav::from_stream(*s, back));
    EXPECT_EQ(back.samples, w.samples);
    // The 8-bit stream is empty, since its format alone must be enough to have it refused.
    PcmStream eight;
    eight.format = PcmStream::FORMAT_8_BITS;
    EXPECT_FALSE(Wav::from_stream(eight, back));
}
