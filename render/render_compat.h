#pragma once
// The three ways to draw and the start-up override file that selects the compatibility renderer for the
// next start. The compatibility renderer is our one OpenGL path with 8-bit targets and the effects off; the
// default renderer draws with float targets and every effect.
#include <string>

struct RenderCompat {
    enum Mode { NORMAL = 0, SIMPLE = 1, GL = 2 };
    static constexpr const char* NAMES[3] = {"기본", "효과 끔", "OpenGL"};
    static constexpr const char* OVERRIDE_NAME = "render_override.cfg";
    static constexpr const char* RESTART_PREFIX = "껐다 켜면 ";
    // What the restart hint names for the default renderer.
    static constexpr const char* DEFAULT_RENDERER = "기본";
    static constexpr const char* OVERRIDE_TEXT =
        "[rendering]\n"
        "\n"
        "renderer/rendering_method=\"gl_compatibility\"\n"
        "renderer/rendering_method.mobile=\"gl_compatibility\"\n";

    // The override file's path in the user data directory.
    static std::string override_path();

    // The program's start-up: reads the override file (its known keys only) and decides whether this run
    // uses the compatibility renderer. mobile picks the ".mobile" key. Returns the decision.
    static bool startup(bool mobile = false);
    // The renderer running now is the compatibility renderer.
    static bool running_gl();
    // Sets what is running (start-up and tests).
    static void _set_running_gl(bool on);

    static bool gl_on_next_start();
    // On writes the override text (atomically; false when it cannot be written, nothing changed), off deletes
    // the file when it exists.
    static bool set_gl_on_next_start(bool on);
    static int resolve(int saved_mode);
    static std::string label(int mode);
    static bool wants_simple(int mode);
    // The settings row's step: (mode + step) modulo 3.
    static int step(int mode, int step);
};
