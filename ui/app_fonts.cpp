/*
 * Picks three fonts once and hands out shared pointers to them. Each getter locks one mutex, runs
 * choose(), which returns at once after its first run, and then reads the shared Chosen record.
 * The fonts come from the global widget theme or from a config file, with the default font filling
 * in for entries that cannot be loaded. as_title and as_number use none of this state; they only
 * set a type variation on the widget.
 */
#include "ui/app_fonts.h"

#include <cstdio>
#include <mutex>

#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "engine/font.h"
#include "engine/widgets/widget.h"
#include "engine/widgets/widget_theme.h"

namespace {
struct Chosen {
    bool done = false;
    std::shared_ptr<Font> body, title, number;
    std::string source;
};
Chosen& chosen() {
    static Chosen c;
    return c;
}

// An entry with a slash is used as it stands; a bare name such as "A.ttf" is put under the nanum
// directory. Empty stays empty, which load_entry treats as not found.
std::string font_path(const std::string& entry) {
    if (entry.empty()) return "";
    if (entry.find('/') != std::string::npos) return entry;
    return "/usr/share/fonts/truetype/nanum/" + entry;
}

std::shared_ptr<Font> load_entry(const std::string& entry, const std::string& name) {
    std::string path = font_path(entry);
    if (path.empty() || !Paths::exists(path)) {
        std::printf("[글꼴] 테마 글꼴을 찾지 못했어요: %s (%s) - 기본 글꼴로 대신해요\n", name.c_str(),
                    entry.empty() ? "지정 없음" : path.c_str());
        std::fflush(stdout);
        return Font::default_font();
    }
    auto f = Font::with_fallbacks(path, name);
    return f ? f : Font::default_font();
}

void choose() {
    Chosen& c = chosen();
    if (c.done) return;
    // Set before the work, so a failed load is neither tried nor reported again until _reset().
    c.done = true;
    if (WidgetTheme::global_configured()) {
        auto g = WidgetTheme::global();
        if (g && g->font) {
            c.body = g->font;
            c.title = g->font_ptr_for(AppFonts::TITLE);
            c.number = g->font_ptr_for(AppFonts::NUMBER);
            c.source = "project";
            return;
        }
    }
    std::string path = Paths::app_file(AppFonts::THEME_FILE);
    ConfigFile cfg;
    c.source = path;
    // A failed load alone does not end the attempt: a config that still has a "default" section is
    // used.
    if (!cfg.load(path) && !cfg.has_section("default")) {
        std::printf("[글꼴] 테마 파일을 읽지 못해 기본 글꼴로 그려요: %s\n", path.c_str());
        std::fflush(stdout);
        c.body = c.title = c.number = Font::default_font();
        return;
    }
    c.body = load_entry(cfg.get_string("default", "font", ""), "body");
    c.title = load_entry(cfg.get_string(AppFonts::TITLE, "font", ""), AppFonts::TITLE);
    c.number = load_entry(cfg.get_string(AppFonts::NUMBER, "font", ""), AppFonts::NUMBER);
}

// std::mutex is not recursive, so code run under this lock, choose() included, must not call the
// locking AppFonts methods.
std::mutex& mu() {
    static std::mutex m;
    return m;
}
}  // namespace

std::shared_ptr<Font> AppFonts::body() {
    std::lock_guard<std::mutex> lk(mu());
    choose();
    return chosen().body;
}
std::shared_ptr<Font> AppFonts::title() {
    std::lock_guard<std::mutex> lk(mu());
    choose();
    return chosen().title;
}
std::shared_ptr<Font> AppFonts::number() {
    std::lock_guard<std::mutex> lk(mu());
    choose();
    return chosen().number;
}
std::string AppFonts::theme_source() {
    std::lock_guard<std::mutex> lk(mu());
    choose();
    return chosen().source;
}
void AppFonts::_reset() {
    std::lock_guard<std::mutex> lk(mu());
    chosen() = Chosen{};
}

void AppFonts::as_title(Widget& w) { w.set_type_variation(TITLE); }
void AppFonts::as_number(Widget& w) { w.set_type_variation(NUMBER); }
