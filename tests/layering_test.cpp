// The include lines follow the layers: every `#include "folder/..."` under the source root points to a
// folder that the including folder may use, and test fixtures are only included by tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders that are layers of their own, and the folders each may include directly. What a folder may
// use, it may include: the allowed set is the closure over these edges. Every folder may include
// engine/core; app, tools and bench may include any library folder, and a tool's folder is included only
// from within that tool's folder (a tool never links another tool, a benchmark or the program never a
// tool).
const std::map<std::string, std::vector<std::string>> EDGES{
    {"engine/core", {}},
    {"physics", {}},
    {"rules", {"shot", "physics"}},
    {"shot", {"physics"}},
    {"ai", {"rules", "shot", "physics"}},
    {"net", {"rules", "shot", "physics"}},
    {"server", {"net", "ai", "rules", "shot", "physics"}},
    {"engine", {}},
    {"ui", {"engine", "ai"}},
    {"render", {"ui", "engine", "rules", "physics"}},
    {"audio", {"engine", "physics"}},
    {"chat", {"net", "ui", "ai", "engine"}},
    {"game/hud", {"ui", "engine", "rules", "shot"}},
    {"game", {"game/hud", "chat", "render", "audio", "ui", "engine", "ai", "rules", "shot", "net"}},
    {"lesson", {"game"}},
    {"online", {"game"}},
    {"selfcheck", {"game"}},
    {"app", {}},
    {"tools", {}},
    {"bench", {}},
    {"tests", {}},
};
// Folders that may include every library folder.
const std::set<std::string> LEAVES{"app", "tools", "bench"};
// Folders that are never scanned, besides hidden ones and "build-*".
const std::set<std::string> SKIPPED{"build", "cmake", "out"};

// Whether an include names one of our folders (not a library's header written with quotes).
bool ours(const std::string& target) {
    const std::string top = target.substr(0, target.find('/'));
    for (const auto& [name, _] : EDGES)
        if (name.substr(0, name.find('/')) == top) return true;
    return false;
}

// The layer a path belongs to: the longest layer name that is a prefix of it, or "" for none.
std::string layer_of(const std::string& path) {
    std::string best;
    for (const auto& [name, _] : EDGES) {
        if ((path == name || path.rfind(name + "/", 0) == 0) && name.size() > best.size()) best = name;
    }
    return best;
}

std::set<std::string> allowed_from(const std::string& from) {
    std::set<std::string> seen{from, "engine/core"};
    std::vector<std::string> todo{from};
    while (!todo.empty()) {
        const std::string l = todo.back();
        todo.pop_back();
        for (const std::string& to : EDGES.at(l))
            if (seen.insert(to).second) todo.push_back(to);
    }
    return seen;
}

// Whether a path lies in a folder named `part` directly below its layer's folder or any folder under it
// ("game/tests/x.h", "engine/testing/x.h", "game/hud/tests/x.cpp").
bool in_part(const std::string& path, const std::string& part) {
    return path.find("/" + part + "/") != std::string::npos;
}

// The folder holding a path's tests/ folder ("game/hud/tests/x.cpp" -> "game/hud"), or "".
std::string tests_owner(const std::string& path) {
    const size_t at = path.find("/tests/");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

// The tool's own folder of a path under tools/ ("tools/carom-sim/tests/x.cpp" -> "tools/carom-sim"), or "".
std::string tool_folder(const std::string& path) {
    if (path.rfind("tools/", 0) != 0) return "";
    const size_t end = path.find('/', 6);
    return end == std::string::npos ? std::string() : path.substr(0, end);
}

// Why the include of `target` by the file `source` breaks the layers, or "" when it is allowed. Both are
// paths below the source root.
std::string violation(const std::string& source, const std::string& target) {
    const std::string from = layer_of(source), to = layer_of(target);
    if (from.empty()) return "";  // a file outside the layers (none is expected)
    if (to.empty()) return "a folder that is not in the layer table";
    if (in_part(target, "tests") && tests_owner(target) != tests_owner(source))
        return "another folder's tests";
    if (in_part(target, "testing") && !in_part(source, "tests") && !in_part(source, "testing"))
        return "a test fixture outside a test";
    const std::string tool = tool_folder(target);
    if (!tool.empty() && tool != tool_folder(source)) return "another tool's folder (" + tool + ")";
    if (LEAVES.count(from)) return "";
    if (LEAVES.count(to) || to == "tests") return "a tool, benchmark or program";
    if (!allowed_from(from).count(to)) return "a folder that " + from + " may not use (" + to + ")";
    return "";
}

struct Include {
    std::string file;
    int line;
    std::string target;
};

// Every quoted include with a folder part in the source files below root.
std::vector<Include> includes_under(const fs::path& root) {
    static const std::regex INC(R"(^\s*#\s*include\s*"([^"]+/[^"]+)\")");
    std::vector<Include> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // Hidden folders, build folders and the CMake helpers hold no sources of a layer.
            if (name.empty() || name[0] == '.' || SKIPPED.count(name) || name.rfind("build-", 0) == 0)
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc") continue;
        const std::string rel = fs::relative(it->path(), root).generic_string();
        std::ifstream in(it->path());
        std::string text;
        int n = 0;
        std::smatch m;
        while (std::getline(in, text)) {
            ++n;
            if (std::regex_search(text, m, INC) && ours(m[1])) out.push_back({rel, n, m[1]});
        }
    }
    return out;
}

TEST(Layering, EdgesAllowedAndRefused) {
    struct Case {
        const char* source;
        const char* target;
        bool ok;
    };
    const std::vector<Case> cases{
        {"game/game_main.cpp", "game/hud/hud.h", true},
        {"game/panels/settings_panel.cpp", "physics/cloth_params.h", true},  // through the rules
        {"game/hud/hud.cpp", "game/game_main.h", false},
        {"game/game_main.cpp", "lesson/ball_place.h", false},
        {"game/game_main.cpp", "selfcheck/auto_play.h", false},
        {"game/offline/ai_panel.cpp", "online/online_screen.h", false},
        {"chat/chat_box.cpp", "game/game_main.h", false},
        {"online/online_screen.cpp", "game/panels/daruv_panel.h", true},
        {"lesson/ball_place.cpp", "chat/chat_box.h", true},
        {"selfcheck/auto_play.cpp", "lesson/ball_place.h", false},
        {"ui/ai_face.cpp", "ai/ai_players.h", true},
        {"ui/ai_face.cpp", "render/table_view.h", false},
        {"rules/shot_road.cpp", "shot/stroke_type.h", true},
        {"shot/stroke_type.cpp", "rules/match_state.h", false},
        {"physics/billiard_sim.cpp", "engine/core/json.h", true},
        {"engine/core/json.cpp", "engine/node.h", false},
        {"engine/widgets/label.cpp", "engine/audio/mixer.h", true},
        {"ai/shot_search.cpp", "engine/canvas.h", false},
        {"server/room.cpp", "net/net_protocol.h", true},
        {"server/room.cpp", "engine/scene_tree.h", false},
        {"app/main.cpp", "online/online_screen.h", true},
        {"tools/carom-sim/main.cpp", "game/hud/hud.h", true},
        {"tools/carom-sim/tests/carom_sim_test.cpp", "tools/carom-sim/main.cpp", true},
        {"tools/carom-player-test/player_test.h", "render/scenes/render_scenes.h", true},
        {"tools/carom-player-test/player_test.h", "tools/carom-render-test/render_scenes.h", false},
        {"tools/carom-sound-test/tests/sound_scenes_test.cpp", "tools/carom-sound/sound_tool.h", false},
        {"bench/canvas/canvas_bench.cpp", "tools/carom-gallery/gallery_scene.h", false},
        {"bench/canvas/canvas_bench.cpp", "ui/gallery/gallery_scene.h", true},
        {"bench/canvas/canvas_bench.cpp", "bench/bench_main.h", true},
        {"app/main.cpp", "tools/carom-sim/main.cpp", false},
        {"game/game_main.cpp", "tools/carom-gallery/gallery_scene.h", false},
        {"game/game_main.cpp", "online/other/thing.h", false},
        {"lesson/tests/place_editor_headless_test.cpp", "game/testing/game_fixture.h", true},
        {"lesson/ball_place.cpp", "game/testing/game_fixture.h", false},
        {"lesson/tests/place_editor_headless_test.cpp", "game/tests/x.h", false},
        {"game/hud/tests/hud_draw_headless_test.cpp", "game/hud/tests/hud_test_fixture.h", true},
        {"game/hud/tests/hud_draw_headless_test.cpp", "game/testing/game_fixture.h", false},
        {"bench/physics/bench_physics.cpp", "physics/tests/random_shots.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(violation(c.source, c.target).empty(), c.ok) << c.source << " -> " << c.target;
}

TEST(Layering, EveryIncludeFollowsTheLayers) {
    const fs::path root = CAROM_SOURCE_DIR;
    const std::vector<Include> all = includes_under(root);
    // The scan saw the tree: the game screen's own includes are among the lines read.
    ASSERT_TRUE(std::any_of(
        all.begin(), all.end(),
        [](const Include& i) { return i.file == "game/game_main.cpp" && i.target == "game/game_main.h"; }))
        << "no source files found under " << root;
    std::vector<std::string> bad;
    for (const Include& i : all) {
        const std::string why = violation(i.file, i.target);
        if (!why.empty())
            bad.push_back(i.file + ":" + std::to_string(i.line) + ": \"" + i.target + "\" is " + why);
    }
    EXPECT_TRUE(bad.empty()) << [&] {
        std::string s = std::to_string(bad.size()) + " includes against the layers:";
        for (const std::string& b : bad) s += "\n  " + b;
        return s;
    }();
}

}  // namespace
