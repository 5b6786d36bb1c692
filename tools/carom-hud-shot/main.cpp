// carom-hud-shot: draws the playing screen's HUD headless over a plain cloth colour and writes a PNG.
//
//   carom-hud-shot --shot FILE [--size WxH] [--menu] [--exit] [--band TEXT --kind info|score|daruv|warn]
//                  [--suggest]
//
// The size is the window's in pixels; the canvas follows the game's content-scale policy (1920 x 864
// widened to a landscape window, letterboxed in a portrait one).
// Values may follow their key as the next argument or after "=". A relative FILE is written under the
// working directory. Exit status: 0 written, 1 drawing or writing failed, 2 bad arguments.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas_item.h"
#include "engine/core/clock.h"
#include "engine/core/usage.h"
#include "engine/image.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/hud/hud.h"
#include "rules/match_state.h"
#include "shot/shot_input.h"
#include "ui/app_colors.h"
#include "ui/screen_shape.h"

namespace {

const char* TAG = "[HUD 사진]";
const Usage USAGE(
    "사용법: carom-hud-shot --shot 파일 [--size WxH] [--menu] [--exit] [--band 글 --kind "
    "info|score|daruv|warn]\n"
    "                      [--suggest]\n"
    "경기 화면의 HUD를 화면 없이 천 색 위에 그려 PNG로 써요. 크기는 창의 픽셀 (320x240 ~ 8192x8192,\n"
    "기본 1920x864); --menu 는 메뉴를, --exit 는 나가기 확인을, --band 는 알림 띠를, --suggest 는 권장 샷\n"
    "판을 열어 둬요. 값은 \"=\" 뒤로도 줄 수 있어요.\n");

void say(const std::string& s) {
    std::printf("%s %s\n", TAG, s.c_str());
    std::fflush(stdout);
}

// The plain cloth under the HUD.
class Cloth : public CanvasItem {
public:
    explicit Cloth(Vec2f size) : CanvasItem("Cloth"), _size(size) {}
    void draw(Canvas& c) override { c.draw_rect({0, 0, _size.x, _size.y}, AppColors::CLOTH); }

private:
    Vec2f _size;
};

bool parse_size(const std::string& s, int& w, int& h) {
    const auto x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    try {
        std::size_t a = 0, b = 0;
        const std::string ws = s.substr(0, x), hs = s.substr(x + 1);
        w = std::stoi(ws, &a);
        h = std::stoi(hs, &b);
        if (a != ws.size() || b != hs.size()) return false;
    } catch (...) {
        return false;
    }
    return w >= 320 && h >= 240 && w <= 8192 && h <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) return USAGE.help();
    // Flags without a value and options that take one.
    const std::vector<std::string> flags = {"menu", "exit", "suggest"};
    const std::vector<std::string> options = {"shot", "size", "band", "kind"};
    std::map<std::string, std::string> opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) return USAGE.refuse(std::string(TAG) + " 알 수 없는 인자예요: " + a);
        a = a.substr(2);
        std::string key = a, value;
        const auto eq = a.find('=');
        if (eq != std::string::npos) key = a.substr(0, eq), value = a.substr(eq + 1);
        bool is_flag = false, is_opt = false;
        for (auto& f : flags) is_flag = is_flag || f == key;
        for (auto& o : options) is_opt = is_opt || o == key;
        if (!is_flag && !is_opt) return USAGE.refuse(std::string(TAG) + " 알 수 없는 인자예요: --" + key);
        if (is_opt && eq == std::string::npos) {
            if (i + 1 >= argc) {
                say("--" + key + " 뒤에 값이 없어요");
                return 2;
            }
            value = argv[++i];
        }
        opt[key] = is_flag && eq == std::string::npos ? "1" : value;
    }
    if (opt["shot"].empty()) {
        say("쓸 파일을 --shot FILE 로 주세요");
        return 2;
    }
    int w = 1920, h = 864;
    if (opt.count("size") && !parse_size(opt["size"], w, h)) {
        say("크기는 --size 1920x864 처럼 주세요 (320x240 ~ 8192x8192): " + opt["size"]);
        return 2;
    }
    const std::string kind = opt.count("kind") ? opt["kind"] : "info";
    if (kind != "info" && kind != "score" && kind != "daruv" && kind != "warn") {
        say("--kind 는 info, score, daruv, warn 가운데 하나예요: " + kind);
        return 2;
    }
    if (opt.count("kind") && !opt.count("band")) {
        say("--kind 는 --band TEXT 와 함께 주세요");
        return 2;
    }

    PlatformOptions po;
    po.window_size = {static_cast<float>(w), static_cast<float>(h)};
    po.gl = true;
    po.fixed_step = true;
    HeadlessPlatform platform;
    if (!platform.init(po)) {
        say("화면 없이 그릴 GL 문맥을 만들지 못했어요");
        return 1;
    }
    // The window's content scale as the game applies it: the canvas widens to a landscape window's aspect
    // and is letterboxed in a portrait one.
    ScreenShape::fit(platform.window());
    SceneTree tree;
    platform.attach(tree);
    const Vec2f canvas = tree.canvas_size();

    // A match in progress with both object balls on the table.
    ShotInput input;
    input.set_aim_deg(37.4);
    input.set_tip(0.22, -0.18);
    input.set_elevation(6.5);
    input.set_power(0.62);
    MatchState match = MatchState::create(10, {"플레이어 1", "노란 공"}, {0, 1});
    match.scores = {3, 5};

    auto root = std::make_unique<Node>("HudShot");
    root->add(std::make_unique<Cloth>(canvas));
    Hud* hud = root->add(std::make_unique<Hud>());
    hud->set_size(canvas);
    hud->input = &input;
    hud->match_state = &match;
    hud->target_balls = {1, 2};
    hud->target_sel = 1;
    hud->time_total = 40;
    hud->time_left = 23.4;
    tree.set_current_scene(std::move(root));

    if (opt.count("suggest")) {
        hud->suggest_open = true;
        const Color c1{1.0f, 0.8f, 0.25f}, c2{0.5f, 1.0f, 0.55f}, c3{1.0f, 0.5f, 0.9f};
        hud->set_suggest("권장 샷 3개 · 샷 412번 미리 쳐 봄 · 2.4초",
                         {{{"두께 1/2 왼쪽 · 힘 62% · 당점 오른쪽 위", "쿠션 3번 · 안전하게"}, c1},
                          {{"두께 3/4 오른쪽 · 힘 70% · 당점 가운데", "쿠션 4번 · 길게 돌기"}, c2},
                          {{"두께 정면 · 힘 55% · 당점 아래", "쿠션 3번"}, c3}});
    }
    if (opt.count("band")) hud->show_band(opt["band"], 3.0, kind);
    if (opt.count("menu")) hud->open_menu();
    if (opt.count("exit")) hud->open_exit_confirm("경기를 끝내고 나갈까요?", "이번 판은 기록되지 않아요");

    platform.frame(tree);
    Image img = platform.read_pixels();
    if (img.empty()) {
        say("그린 화면을 읽어 오지 못했어요");
        return 1;
    }
    std::string err;
    if (!img.write_png(opt["shot"], &err)) {
        say("PNG를 쓰지 못했어요: " + opt["shot"] + " (" + err + ")");
        return 1;
    }
    say(opt["shot"] + " 에 " + std::to_string(img.width()) + "x" + std::to_string(img.height()) +
        " 로 썼어요");
    return 0;
}
