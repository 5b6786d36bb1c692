#pragma once
// Runs one scene on the platform the arguments choose (a window, or --headless [--headless-gl]) and
// answers the exit status.
//   [--headless [--headless-gl]] [--size=WxH] [--fixed-step] [--quit-after-frames=N] [scene keys]
#include <functional>
#include <memory>

#include "engine/core/args.h"
#include "engine/node.h"

int run_render_scene(const Args& args, const char* title, const std::function<std::unique_ptr<Node>()>& make);
