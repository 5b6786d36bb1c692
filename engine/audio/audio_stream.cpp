/*
 * Turns stored sound bytes into samples: PCM data is read in place, Ogg Vorbis data is decoded
 * through libvorbisfile from a buffer in memory. A Vorbis stream keeps just the encoded bytes and
 * what a trial open found out about them; whoever wants samples opens a decoder of their own over
 * those bytes, so several can read one stream at different positions. The encoder goes the other
 * way, from float samples to a complete file in memory.
 */
#include "engine/audio/audio_stream.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

// ---- PcmStream ----

int PcmStream::frame_count() const {
    // A frame is one sample per channel, so 16-bit stereo takes 4 bytes; the division drops an
    // incomplete last frame, and 10 bytes count as 2 frames.
    const int bytes_per_frame = (format == FORMAT_16_BITS ? 2 : 1) * channels();
    return static_cast<int>(data.size() / static_cast<size_t>(bytes_per_frame));
}

double PcmStream::length() const {
    return mix_rate > 0 ? static_cast<double>(frame_count()) / mix_rate : 0.0;
}

float PcmStream::sample(int i, int c) const {
    const int ch = stereo ? std::clamp(c, 0, 1) : 0;
    const size_t idx = static_cast<size_t>(i) * static_cast<size_t>(channels()) + static_cast<size_t>(ch);
    if (format == FORMAT_16_BITS) {
        const size_t b = idx * 2;
        if (b + 1 >= data.size()) return 0.0f;
        // The bytes are joined unsigned and only then taken as signed: 0x00 0x80 becomes 0x8000,
        // which is -32768 and so exactly -1.0, while the highest value stays just under 1.
        const int16_t v =
            static_cast<int16_t>(static_cast<uint16_t>(data[b]) | (static_cast<uint16_t>(data[b + 1]) << 8));
        return static_cast<float>(v) / 32768.0f;
    }
    if (idx >= data.size()) return 0.0f;
    return static_cast<float>(static_cast<int8_t>(data[idx])) / 128.0f;
}

int PcmStream::effective_loop_end() const {
    const int n = frame_count();
    // With 1000 frames and a loop starting at 100, an end of 600 is kept, while 0 or 1200 gives
    // 1000.
    if (loop_end <= loop_begin || loop_end > n) return n;
    return loop_end;
}

std::shared_ptr<PcmStream> PcmStream::from_int16(const std::vector<int16_t>& samples, int rate,
                                                 bool stereo_) {
    auto s = std::make_shared<PcmStream>();
    s->format = FORMAT_16_BITS;
    s->mix_rate = rate;
    s->stereo = stereo_;
    s->data.resize(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint16_t u = static_cast<uint16_t>(samples[i]);
        s->data[2 * i] = static_cast<uint8_t>(u & 0xff);
        s->data[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    return s;
}

std::vector<int16_t> PcmStream::to_int16() const {
    std::vector<int16_t> out;
    if (format != FORMAT_16_BITS) return out;
    out.resize(data.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i]) |
                                      (static_cast<uint16_t>(data[2 * i + 1]) << 8));
    return out;
}

// ---- VorbisDecoder ----

namespace {
// Read position over bytes owned by someone else; mem_read and mem_seek keep pos within 0..size,
// so the subtraction in mem_read cannot wrap.
struct MemSource {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t pos = 0;
};

size_t mem_read(void* ptr, size_t size, size_t nmemb, void* ds) {
    auto* m = static_cast<MemSource*>(ds);
    if (size == 0) return 0;
    const size_t left = m->bytes->size() - m->pos;
    // Counts whole items as fread does: with 10 bytes left and items of 4, two are copied and 2
    // bytes stay unread.
    const size_t n = std::min(nmemb, left / size);
    if (n > 0) std::memcpy(ptr, m->bytes->data() + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int mem_seek(void* ds, ogg_int64_t off, int whence) {
    auto* m = static_cast<MemSource*>(ds);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(m->pos);
    else if (whence == SEEK_END) base = static_cast<int64_t>(m->bytes->size());
    const int64_t np = base + off;
    // The position just past the last byte is allowed, as vorbisfile seeks to the end to learn the
    // length; a target outside the data leaves pos as it was.
    if (np < 0 || np > static_cast<int64_t>(m->bytes->size())) return -1;
    m->pos = static_cast<size_t>(np);
    return 0;
}

long mem_tell(void* ds) { return static_cast<long>(static_cast<MemSource*>(ds)->pos); }
}  // namespace

// vf keeps a pointer to src, so both live in one heap object whose address stays the same until
// close().
struct VorbisDecoder::Impl {
    OggVorbis_File vf;
    MemSource src;
};

VorbisDecoder::VorbisDecoder() = default;
VorbisDecoder::~VorbisDecoder() { close(); }

bool VorbisDecoder::open(const std::vector<uint8_t>* bytes) {
    close();
    if (!bytes || bytes->empty()) return false;
    _impl = std::make_unique<Impl>();
    _impl->src.bytes = bytes;
    ov_callbacks cb{mem_read, mem_seek, nullptr, mem_tell};
    if (ov_open_callbacks(&_impl->src, &_impl->vf, nullptr, 0, cb) != 0) {
        _impl.reset();
        return false;
    }
    vorbis_info* vi = ov_info(&_impl->vf, -1);
    if (!vi || vi->channels < 1 || vi->rate <= 0) {
        // _open is still false here, so close() would skip ov_clear; it has to be called by hand.
        ov_clear(&_impl->vf);
        _impl.reset();
        return false;
    }
    _channels = vi->channels;
    _rate = static_cast<int>(vi->rate);
    const ogg_int64_t total = ov_pcm_total(&_impl->vf, -1);
    // ov_pcm_total reports failure as a negative number, stored here as 0; the mixer does not loop
    // a file with that count.
    _frames = total > 0 ? total : 0;
    _open = true;
    return true;
}

void VorbisDecoder::close() {
    if (_impl && _open) ov_clear(&_impl->vf);
    _impl.reset();
    _open = false;
}

int VorbisDecoder::read(float* out, int max_frames) {
    if (!_open) return 0;
    int done = 0;
    int holes = 0;
    while (done < max_frames) {
        float** pcm = nullptr;
        int bs = 0;
        const long n = ov_read_float(&_impl->vf, &pcm, max_frames - done, &bs);
        if (n == 0) break;
        if (n < 0) {
            // Up to seven gaps are passed over in one call; the eighth ends it, so badly damaged
            // data cannot keep the loop spinning.
            if (n == OV_HOLE && ++holes < 8) continue;  // a gap in the data: skip it
            break;
        }
        // Asked again for each piece, since chained Ogg streams may change the channel count
        // midway; channels after the second are left out.
        const int ch = ov_info(&_impl->vf, -1)->channels;
        for (long i = 0; i < n; ++i) {
            const float l = pcm[0][i];
            const float r = ch > 1 ? pcm[1][i] : l;
            out[2 * (done + i)] = l;
            out[2 * (done + i) + 1] = r;
        }
        done += static_cast<int>(n);
    }
    return done;
}

bool VorbisDecoder::rewind() { return _open && ov_pcm_seek(&_impl->vf, 0) == 0; }

// ---- VorbisStream ----

std::shared_ptr<VorbisStream> VorbisStream::load(const std::string& path, std::string* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (err) *err = "cannot open " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_bytes(std::move(bytes), err);
}

std::shared_ptr<VorbisStream> VorbisStream::from_bytes(std::vector<uint8_t> bytes, std::string* err) {
    auto s = std::make_shared<VorbisStream>();
    // The bytes are moved to their final place before the trial open, because the decoder keeps a
    // pointer to them.
    s->_bytes = std::move(bytes);
    VorbisDecoder d;
    if (!d.open(&s->_bytes)) {
        if (err) *err = "not an Ogg Vorbis stream";
        return nullptr;
    }
    s->_channels = d.channels();
    s->_rate = d.rate();
    s->_frames = d.frame_count();
    return s;
}

double VorbisStream::length() const { return _rate > 0 ? static_cast<double>(_frames) / _rate : 0.0; }

std::vector<float> VorbisStream::decode_all() const {
    std::vector<float> out;
    VorbisDecoder d;
    if (!d.open(&_bytes)) return out;
    std::vector<float> buf(2 * 4096);
    for (;;) {
        const int n = d.read(buf.data(), 4096);
        if (n <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + 2 * n);
    }
    return out;
}

// ---- VorbisEncoder ----

bool VorbisEncoder::encode(const std::vector<float>& samples, int channels, int rate,
                           std::vector<uint8_t>& out, float quality) {
    out.clear();
    if (channels < 1 || channels > 2 || rate <= 0) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5eed);
    // Page memory belongs to libogg and is reused by later calls, so each page is copied out at
    // once.
    auto put = [&](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    // The flush ends the page after the three header packets, as Vorbis wants audio to begin on a
    // fresh page.
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) put(og);

    const size_t frames = samples.size() / static_cast<size_t>(channels);
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024, 452 and then 0; the zero-length write tells libvorbis
        // that the input is over and lets it release the last blocks.
        const size_t chunk = std::min<size_t>(1024, frames - pos);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            for (size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = samples[(pos + i) * channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            pos += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // Writes out what still sits in a part-filled page; eos is set here as well, so the loop
        // ends even if no page carried the end mark.
        if (chunk == 0) {
            while (ogg_stream_flush(&os, &og) != 0) put(og);
            eos = true;
        }
    }
    // Freed in reverse order of dependence: the block and the DSP state refer to vi, which goes
    // last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return !out.empty();
}
