/*
 * Tracks two separate things: the renderer running now, kept in a process-wide flag, and the
 * choice for the next start, kept as the presence of the override file. startup() has to run
 * before resolve, label and wants_simple, which read the flag; until then it is false.
 */
#include "render/render_compat.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/core/config_file.h"
#include "engine/core/paths.h"

namespace {
std::atomic<bool> g_running_gl{false};
constexpr const char* VALUE = "gl_compatibility";
}  // namespace

std::string RenderCompat::override_path() { return Paths::user_file(OVERRIDE_NAME); }

bool RenderCompat::startup(bool mobile) {
    bool on = false;
    const std::string path = override_path();
    if (Paths::exists(path)) {
        ConfigFile f;
        // Damaged lines are skipped (only the renderer key matters), and the file says so once.
        if (!f.load(path)) {
            std::printf("[그래픽] %s 파일을 다 읽지 못했어요: %s\n", OVERRIDE_NAME, f.error().c_str());
            std::fflush(stdout);
        }
        const char* key = mobile ? "renderer/rendering_method.mobile" : "renderer/rendering_method";
        on = f.get_string("rendering", key, "") == VALUE;
    }
    _set_running_gl(on);
    return on;
}

bool RenderCompat::running_gl() { return g_running_gl.load(); }
void RenderCompat::_set_running_gl(bool on) { g_running_gl.store(on); }

bool RenderCompat::gl_on_next_start() { return Paths::exists(override_path()); }

bool RenderCompat::set_gl_on_next_start(bool on) {
    const std::string path = override_path();
    if (on) return Paths::atomic_write(path, OVERRIDE_TEXT);
    // No file already means off; std::remove would report failure here.
    if (!Paths::exists(path)) return true;
    return std::remove(path.c_str()) == 0;
}

int RenderCompat::resolve(int saved_mode) {
    // GL is decided by the file or the running renderer, not by the saved number: a saved 2 with
    // neither becomes SIMPLE.
    if (gl_on_next_start() || running_gl()) return GL;
    return std::clamp(saved_mode, static_cast<int>(NORMAL), static_cast<int>(SIMPLE));
}

std::string RenderCompat::label(int mode) {
    const int m = std::clamp(mode, 0, 2);
    const bool gl = running_gl();
    // Wanted and running renderer differ, so the label becomes a restart hint. Both non-GL modes
    // then show the default renderer's name.
    if ((m == GL && !gl) || (m != GL && gl))
        return std::string(RESTART_PREFIX) + (m == GL ? NAMES[GL] : DEFAULT_RENDERER);
    return NAMES[m];
}

bool RenderCompat::wants_simple(int mode) { return mode != NORMAL || running_gl(); }

// The second + 3 and % 3 handle negative remainders: mode 0, step -1 gives -1, then 2.
int RenderCompat::step(int mode, int step) { return ((std::clamp(mode, 0, 2) + step) % 3 + 3) % 3; }
