#pragma once
// A stream layer right under the WebSocket of one connection (above TLS, so it sees the frames in
// clear). Reading: once counting has started (after the opening handshake), every frame the peer sends
// takes one token from a bucket of `burst` tokens refilled at `rate` per second, whatever its kind: data,
// continuation, ping, pong or close, empty or not. A peer that empties the bucket has its read fail and
// is marked flooded. Writing: a write of several buffers (a frame's header and its payload) can go out as
// one, through a buffer held only while the write runs, so a TLS stream below makes one record of it and
// an idle connection keeps no write buffer.
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// Finds the frame headers in the bytes a WebSocket peer sends, fed in pieces of any size.
class FrameCounter {
public:
    // The number of frame headers that these bytes complete.
    int feed(const unsigned char* p, size_t n);

private:
    unsigned char _head[14] = {};
    size_t _have = 0, _need = 2;
    uint64_t _skip = 0;  // payload bytes of the current frame still to come
};

// Tokens refilled at a steady rate up to a burst.
class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;
    void start(double rate, double burst, Clock::time_point now);
    // Takes n tokens; false (and none taken) when fewer are left.
    bool take(int n, Clock::time_point now);

private:
    double _rate = 0.0, _burst = 0.0, _tokens = 0.0;
    Clock::time_point _last;
};

template <class Next>
class FrameMeter {
public:
    using next_layer_type = Next;
    using executor_type = typename Next::executor_type;

    template <class... A>
    explicit FrameMeter(A&&... a) : _next(std::forward<A>(a)...) {}

    next_layer_type& next_layer() { return _next; }
    const next_layer_type& next_layer() const { return _next; }
    executor_type get_executor() noexcept { return _next.get_executor(); }

    // Counts every frame read from now on.
    void start_counting(double rate, double burst) {
        _counting = true;
        _bucket.start(rate, burst, TokenBucket::Clock::now());
    }
    bool flooded() const { return _flooded; }
    // Writes of several buffers go out as one (for a TLS stream below).
    void join_writes(bool on) { _join = on; }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_compose<Token, void(boost::system::error_code, size_t)>(
            ReadOp<Buffers>{*this, buffers, false}, token, _next);
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_compose<Token, void(boost::system::error_code, size_t)>(
            WriteOp<Buffers>{*this, buffers, nullptr, false}, token, _next);
    }

private:
    // The largest write that is joined into one buffer (a TLS record holds 16 KiB).
    static constexpr size_t JOIN_MAX = 16384;

    // Counts the frames in what was read; false when the peer has sent too many.
    template <class Buffers>
    bool _count(const Buffers& buffers, size_t n) {
        if (!_counting || _flooded) return !_flooded;
        int frames = 0;
        const auto got = boost::beast::buffers_prefix(n, buffers);
        for (auto it = boost::asio::buffer_sequence_begin(got); it != boost::asio::buffer_sequence_end(got);
             ++it) {
            const boost::asio::const_buffer b = *it;
            frames += _frames.feed(static_cast<const unsigned char*>(b.data()), b.size());
        }
        if (frames > 0 && !_bucket.take(frames, TokenBucket::Clock::now())) _flooded = true;
        return !_flooded;
    }

    template <class Buffers>
    struct ReadOp {
        FrameMeter& m;
        Buffers buffers;
        bool started = false;
        template <class Self>
        void operator()(Self& self, boost::system::error_code ec = {}, size_t n = 0) {
            if (!started) {
                started = true;
                const Buffers b = buffers;
                return m._next.async_read_some(b, std::move(self));
            }
            if (!ec && !m._count(buffers, n)) ec = boost::asio::error::connection_aborted;
            self.complete(ec, n);
        }
    };

    template <class Buffers>
    struct WriteOp {
        FrameMeter& m;
        Buffers buffers;
        std::unique_ptr<unsigned char[]> joined;
        bool started = false;
        template <class Self>
        void operator()(Self& self, boost::system::error_code ec = {}, size_t n = 0) {
            if (started) return self.complete(ec, n);
            started = true;
            auto first = boost::asio::buffer_sequence_begin(buffers);
            const auto last = boost::asio::buffer_sequence_end(buffers);
            const bool several = first != last && std::next(first) != last;
            if (!m._join || !several) {
                const Buffers b = buffers;
                return m._next.async_write_some(b, std::move(self));
            }
            const size_t size = std::min(boost::asio::buffer_size(buffers), JOIN_MAX);
            joined.reset(new unsigned char[size]);
            boost::asio::buffer_copy(boost::asio::buffer(joined.get(), size), buffers, size);
            const auto out = boost::asio::buffer(joined.get(), size);
            m._next.async_write_some(out, std::move(self));
        }
    };

    Next _next;
    FrameCounter _frames;
    TokenBucket _bucket;
    bool _counting = false, _flooded = false, _join = false;
};

// The WebSocket's closing ends the layer below.
template <class Next>
void teardown(boost::beast::role_type role, FrameMeter<Next>& s, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, s.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, FrameMeter<Next>& s, Handler&& handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}
