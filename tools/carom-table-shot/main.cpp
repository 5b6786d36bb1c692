// carom-table-shot: renders the table view without a window and writes PNG pictures.
//
//   carom-table-shot [--bake FILE] [--scene FILE] [--shot FILE --t T [--no-blur]] [--cue-view FILE]
//   [--simple]
//
// --bake writes the baked table image (2688 x 1488); --scene the 1920 x 864 picture of the break layout with
// the cue 0.03 m behind the white ball aiming at the red one, the aim lines and the magnifier; --shot the
// simulated break shot at shot time T with motion blur (--no-blur: off); --cue-view the cue view along
// (1, 0); --simple draws with the effects off. Options take their value as the next argument or after "=".
// The bake's diagnostic line is printed; the exit status is 1 when rendering or writing failed, 2 for bad
// arguments.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/args.h"
#include "engine/core/usage.h"
#include "render/table_shot.h"

namespace {

constexpr const char* TAG = "[표 그림]";
constexpr const char* USAGE =
    "usage: carom-table-shot [--bake FILE] [--scene FILE] [--shot FILE --t T [--no-blur]] [--cue-view FILE] "
    "[--simple]";

bool parse(int argc, char** argv, std::map<std::string, std::string>& out, std::string& why) {
    const std::map<std::string, bool> known = {{"bake", true},   {"scene", true},    {"shot", true},
                                               {"t", true},      {"cue-view", true}, {"no-blur", false},
                                               {"simple", false}};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            why = "알 수 없는 인자: " + a;
            return false;
        }
        a = a.substr(2);
        std::string value;
        const auto eq = a.find('=');
        const bool has_eq = eq != std::string::npos;
        if (has_eq) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        auto k = known.find(a);
        if (k == known.end()) {
            why = "알 수 없는 인자: --" + a;
            return false;
        }
        if (k->second && !has_eq) {
            if (i + 1 >= argc) {
                why = "--" + a + " 뒤에 값이 없어요";
                return false;
            }
            value = argv[++i];
        } else if (!k->second) {
            value = "1";
        }
        if (k->second && value.empty()) {
            why = "--" + a + " 값이 비었어요";
            return false;
        }
        out[a] = value;
    }
    return true;
}

bool write(const Image& img, const std::string& path, const char* what) {
    if (img.empty()) {
        std::printf("%s %s 그림을 읽지 못했어요\n", TAG, what);
        return false;
    }
    std::string err;
    if (!img.write_png(path, &err)) {
        std::printf("%s %s 저장 실패: %s (%s)\n", TAG, what, path.c_str(), err.c_str());
        return false;
    }
    std::printf("%s %s 저장: %s (%dx%d)\n", TAG, what, path.c_str(), img.width(), img.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    std::map<std::string, std::string> a;
    std::string why;
    if (!parse(argc, argv, a, why)) {
        std::printf("%s %s\n%s\n", TAG, why.c_str(), USAGE);
        return 2;
    }
    double t = 0;
    if (a.count("shot")) {
        if (!a.count("t") || !Args::parse_double(a["t"], t) || t < 0) {
            std::printf("%s --shot 에는 0 이상의 --t 초가 필요해요\n%s\n", TAG, USAGE);
            return 2;
        }
    }
    if (!a.count("bake") && !a.count("scene") && !a.count("shot") && !a.count("cue-view")) {
        std::printf("%s 만들 그림이 없어요\n%s\n", TAG, USAGE);
        return 2;
    }

    TableShot shot;
    if (!shot.init({1920, 864}, a.count("simple") != 0, &why)) {
        std::printf("%s %s\n", TAG, why.c_str());
        return 1;
    }
    TableView& v = *shot.view();
    v.debug_bake = true;  // the bake line is always printed here
    if (!shot.wait_baked()) {
        std::printf("%s 표 그림 굽기가 끝나지 않았어요\n", TAG);
        return 1;
    }
    bool ok = true;
    if (v.bake_fell_back()) {
        std::printf("%s 표 그림을 셰이더로 굽지 못해 단색으로 그렸어요\n", TAG);
        ok = false;
    }
    if (a.count("bake")) ok = write(v.baked_image(), a["bake"], "구운 표") && ok;
    if (a.count("scene")) {
        shot.setup_scene();
        ok = write(shot.picture(), a["scene"], "장면") && ok;
    }
    if (a.count("shot")) {
        if (!shot.setup_shot(t, !a.count("no-blur"))) {
            std::printf("%s 샷을 시뮬레이션하지 못했어요\n", TAG);
            ok = false;
        } else {
            ok = write(shot.picture(), a["shot"], "샷") && ok;
        }
    }
    if (a.count("cue-view")) {
        shot.setup_cue_view();
        ok = write(shot.picture(), a["cue-view"], "큐 시점") && ok;
    }
    return ok ? 0 : 1;
}
