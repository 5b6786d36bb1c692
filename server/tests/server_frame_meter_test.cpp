// The frame counter under every connection: frames of every header form are found however the bytes
// are cut into reads, and a frame rate bucket refills at its rate up to its burst.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/frame_meter.h"

namespace {

// A frame with this header form: the payload length in 7, 16 or 64 bits, masked or not.
std::string frame(unsigned opcode, size_t n, bool masked, int length_bytes) {
    std::string f;
    f += static_cast<char>(0x80 | opcode);
    const char mask = masked ? char(0x80) : char(0);
    if (length_bytes == 0) {
        f += static_cast<char>(mask | static_cast<char>(n));
    } else {
        f += static_cast<char>(mask | (length_bytes == 2 ? 126 : 127));
        for (int i = length_bytes - 1; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xff);
    }
    if (masked) f += std::string("\x11\x22\x33\x44", 4);
    f += std::string(n, 'x');
    return f;
}

TEST(FrameCounter, FindsEveryFrameHoweverTheBytesAreCut) {
    struct Case {
        const char* name;
        std::string bytes;
        int frames;
    };
    const Case cases[] = {
        {"empty frames", frame(0x0, 0, true, 0) + frame(0x9, 0, true, 0) + frame(0xA, 0, false, 0), 3},
        {"7-bit lengths", frame(0x1, 125, true, 0) + frame(0x1, 1, true, 0), 2},
        {"16-bit length", frame(0x1, 300, true, 2) + frame(0x9, 4, true, 0), 2},
        {"64-bit length", frame(0x2, 70000, true, 8) + frame(0x0, 0, true, 0), 2},
        {"header bytes that look like a header inside a payload",
         frame(0x1, 20, true, 0).substr(0, 6) + std::string(20, '\x81') + frame(0x8, 2, true, 0), 2},
    };
    for (const Case& c : cases) {
        FrameCounter whole;
        EXPECT_EQ(whole.feed(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  c.frames)
            << c.name;
        for (size_t step : {size_t(1), size_t(3), size_t(7), size_t(1000)}) {
            FrameCounter cut;
            int found = 0;
            for (size_t at = 0; at < c.bytes.size(); at += step) {
                const size_t n = std::min(step, c.bytes.size() - at);
                found += cut.feed(reinterpret_cast<const unsigned char*>(c.bytes.data() + at), n);
            }
            EXPECT_EQ(found, c.frames) << c.name << ", pieces of " << step;
        }
    }
}

TEST(TokenBucket, TakesTheBurstThenRefillsAtTheRate) {
    using C = TokenBucket::Clock;
    const C::time_point t0 = C::now();
    TokenBucket b;
    b.start(10.0, 30.0, t0);
    EXPECT_TRUE(b.take(30, t0));
    EXPECT_FALSE(b.take(1, t0));
    EXPECT_TRUE(b.take(5, t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(b.take(1, t0 + std::chrono::milliseconds(500)));
    // Never more than the burst, however long it rested.
    EXPECT_FALSE(b.take(31, t0 + std::chrono::hours(1)));
    EXPECT_TRUE(b.take(30, t0 + std::chrono::hours(1)));
}

}  // namespace
