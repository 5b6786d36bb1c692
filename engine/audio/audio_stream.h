#pragma once
// Playable sounds: in-memory PCM data and Ogg Vorbis files. A stream is shared (shared_ptr) between
// the players that play it and is not changed once handed to a player; a player copies the loop
// settings when it starts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioStream {
public:
    enum Kind { PCM, VORBIS };
    virtual ~AudioStream() = default;
    virtual Kind kind() const = 0;
    // Seconds of one pass through the sound.
    virtual double length() const = 0;
};

class PcmStream : public AudioStream {
public:
    enum Format { FORMAT_8_BITS, FORMAT_16_BITS };
    enum LoopMode { LOOP_DISABLED, LOOP_FORWARD };

    Format format = FORMAT_16_BITS;
    int mix_rate = 44100;
    bool stereo = false;
    LoopMode loop_mode = LOOP_DISABLED;
    int loop_begin = 0;  // first frame of the loop
    int loop_end = 0;    // frame after the loop's last; <= loop_begin means the end of the data
    // Signed samples, little-endian for 16 bits, interleaved left/right when stereo.
    std::vector<uint8_t> data;

    Kind kind() const override { return PCM; }
    double length() const override;
    int frame_count() const;
    int channels() const { return stereo ? 2 : 1; }
    // Sample c (0 left, 1 right; mono ignores c) of frame i as -1..1 (value / 32768).
    float sample(int i, int c) const;
    // The loop end actually used (the data's end when loop_end is unset).
    int effective_loop_end() const;

    // A 16-bit stream from interleaved samples.
    static std::shared_ptr<PcmStream> from_int16(const std::vector<int16_t>& samples, int rate, bool stereo);
    // The samples of a 16-bit stream (interleaved), empty for 8-bit data.
    std::vector<int16_t> to_int16() const;
};

// Sequential decoder over the bytes of an Ogg Vorbis file (one per playing voice).
class VorbisDecoder {
public:
    VorbisDecoder();
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // The bytes must outlive the decoder. False when they are not Ogg Vorbis.
    bool open(const std::vector<uint8_t>* bytes);
    void close();
    bool is_open() const { return _open; }
    int channels() const { return _channels; }
    int rate() const { return _rate; }
    int64_t frame_count() const { return _frames; }
    // Decodes up to max_frames stereo frames (mono duplicated) into out; 0 at the end of the data.
    int read(float* out, int max_frames);
    bool rewind();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _open = false;
    int _channels = 0;
    int _rate = 0;
    int64_t _frames = 0;
};

class VorbisStream : public AudioStream {
public:
    // Whether a player loops the whole file; read when a player starts.
    bool loop = false;

    // The file read whole into memory and checked; null when missing or not Ogg Vorbis (err says why).
    static std::shared_ptr<VorbisStream> load(const std::string& path, std::string* err = nullptr);
    static std::shared_ptr<VorbisStream> from_bytes(std::vector<uint8_t> bytes, std::string* err = nullptr);

    Kind kind() const override { return VORBIS; }
    double length() const override;
    int channels() const { return _channels; }
    int rate() const { return _rate; }
    int64_t frame_count() const { return _frames; }
    const std::vector<uint8_t>& bytes() const { return _bytes; }
    // Every frame decoded, interleaved stereo (tests and tools).
    std::vector<float> decode_all() const;

private:
    std::vector<uint8_t> _bytes;
    int _channels = 0;
    int _rate = 0;
    int64_t _frames = 0;
};

// Encodes float samples (interleaved, -1..1) as an Ogg Vorbis file in memory; used to make test tones.
class VorbisEncoder {
public:
    static bool encode(const std::vector<float>& samples, int channels, int rate, std::vector<uint8_t>& out,
                       float quality = 0.4f);
};
