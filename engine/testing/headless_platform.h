#pragma once
// The headless platform as the tests run the screens: every frame exactly 1/60 s and the design window
// size, with the recording canvas or an offscreen GL context.
#include <memory>

#include "engine/platform.h"

namespace engine_testing {

// The platform started with these settings, or null when it cannot start (no offscreen GL context).
inline std::unique_ptr<HeadlessPlatform> start_headless(bool gl, Vec2f window_size = {1920, 864}) {
    auto platform = std::make_unique<HeadlessPlatform>();
    PlatformOptions opt;
    opt.gl = gl;
    opt.fixed_step = true;
    opt.window_size = window_size;
    if (!platform->init(opt)) return nullptr;
    return platform;
}

}  // namespace engine_testing
