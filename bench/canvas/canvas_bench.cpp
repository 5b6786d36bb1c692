// CPU time to build and submit one gallery frame (the UI kit page, and the widgets form): the scene tree
// drawn into the recording canvas (building the commands only) and into the GL canvas on an offscreen
// context (tessellation, glyph lookups, vertex upload and draw calls). Goal: at most 2 ms per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_main.h"
#include "engine/canvas.h"
#include "engine/gl_canvas.h"
#include "engine/gl_render_target.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/widgets/containers.h"
#include "ui/gallery/gallery_scene.h"
#include "ui/ui_theme.h"

namespace {
struct Scene {
    SceneTree tree;
    Widget* page = nullptr;
    explicit Scene(bool widgets) {
        UiTheme::install();
        page = static_cast<Widget*>(
            tree.set_current_scene(widgets ? GalleryScene::widgets_page() : GalleryScene::kit_page()));
        tree.step(1.0 / 60);
        if (widgets) {
            GalleryScene::prime_widgets(tree, *page, 0);
            tree.step(1.0 / 60);
            tree.step(1.0 / 60);
            GalleryScene::prime_widgets(tree, *page, 1);
        }
        tree.step(1.0 / 60);
    }
};

void BM_GalleryFrameRecording(benchmark::State& state) {
    Scene s(state.range(0) != 0);
    RecordingCanvas canvas;
    for (auto _ : state) {
        canvas.clear();
        canvas.begin_frame({1920, 864});
        s.tree.draw(canvas);
        canvas.end_frame();
        benchmark::DoNotOptimize(canvas.commands().data());
    }
    state.counters["commands"] = static_cast<double>(canvas.commands().size());
}
BENCHMARK(BM_GalleryFrameRecording)->Arg(0)->Arg(1)->ArgNames({"widgets"})->Unit(benchmark::kMicrosecond);

void BM_GalleryFrameGl(benchmark::State& state) {
    auto gl = OffscreenGl::create();
    if (!gl) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    GlCanvas canvas;
    RenderTarget rt;
    if (!canvas.init() || !rt.create(1920, 864)) {
        state.SkipWithError("GL canvas or render target failed");
        return;
    }
    Scene s(state.range(0) != 0);
    canvas.set_target(rt);
    // One frame first, so the glyph atlas holds every glyph (the steady state of a running screen).
    canvas.begin_frame({1920, 864});
    s.tree.draw(canvas);
    canvas.end_frame();
    for (auto _ : state) {
        canvas.begin_frame({1920, 864});
        s.tree.draw(canvas);
        canvas.end_frame();
    }
    glFinish();
    state.counters["draw_calls"] = canvas.draw_calls();
    state.counters["vertices"] = canvas.vertices();
    state.counters["missing_glyphs"] = canvas.missing_glyphs();
}
BENCHMARK(BM_GalleryFrameGl)->Arg(0)->Arg(1)->ArgNames({"widgets"})->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, "bench_canvas",
                      "갤러리 한 화면을 만들어 그리기로 넘기는 CPU 시간을 재요 (목표 2 ms 이하).");
}
