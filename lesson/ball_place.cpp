/*
 * Turns pointer events into ball moves, button commands and dialog changes on a shared table of
 * button rectangles keyed by id. A press refreshes the table, then arms a button of the topmost
 * layer or grabs a ball; motion writes the ball's spot straight into the game's record; release
 * fires the armed button or settles the ball. Commands go through press_button(), which calls the
 * game and the layout store and, unless the editor is finishing, rebuilds the table. The id
 * prefixes "l:", "c:" and "r:" tie buttons to the list, delete and rename layers, so ids and layer
 * flags must stay in step.
 */
#include "lesson/ball_place.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/font.h"
#include "engine/input_event.h"
#include "engine/widgets/line_edit.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "render/table_view.h"
#include "ui/app_fonts.h"

namespace {

// Searching backwards from position 0 can match only at the front, so this is a prefix test.
bool begins(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Puts the name in place of the first "%s" by cutting the string, not by printf, so a percent sign
// inside a player's layout name is copied as it stands. A format without "%s" comes back
// unchanged.
std::string fmt_name(const char* f, const std::string& name) {
    std::string out;
    const std::string fs = f;
    const size_t at = fs.find("%s");
    if (at == std::string::npos) return fs;
    return fs.substr(0, at) + name + fs.substr(at + 2);
}

}  // namespace

BallPlaceEditor::BallPlaceEditor() { set_mouse_filter(MouseFilter::STOP); }

// Fills only what is still unset, so values assigned beforehand win. It runs again on each frame
// and draw, which lets a parent found later still supply the game and HUD; the store, once made,
// keeps the path it was made with.
void BallPlaceEditor::_ensure_parts() {
    if (!game) game = dynamic_cast<GameMain*>(parent());
    if (game && !hud) hud = game->hud;
    if (!store)
        store = std::make_shared<LayoutStore>(
            game && !game->layout_store_path.empty() ? game->layout_store_path : LayoutStore::PATH());
}

void BallPlaceEditor::enter_tree() {
    _ensure_parts();
    if (!name_field) {
        auto f = std::make_unique<LineEdit>("LayoutName");
        f->set_font_size(32);
        f->set_max_length(LayoutStore::NAME_LIMIT);
        // The renaming check makes a submit that arrives after the dialog has closed do nothing.
        f->text_submitted.connect(this, [this](const std::string&) {
            if (renaming) do_rename();
        });
        name_field = add(std::move(f));
        name_field->hide();
    }
    set_rect({{0, 0}, _size()});
    rebuild();
}

Vec2f BallPlaceEditor::_size() const {
    if (hud) return hud->size();
    if (game) return game->size();
    return {1920, 864};
}

// ---- Layers and buttons ----------------------------------------------------------------------

std::string BallPlaceEditor::_layer_prefix() const {
    if (renaming) return "r:";
    if (confirm_delete) return "c:";
    if (list_open) return "l:";
    return "";
}

// Rounds up: 8 layouts give (8 + 7) / 8 = 1 page, 9 give 2, and none gives 0, which is why callers
// clamp the last page index to at least 0.
int BallPlaceEditor::pages() const {
    const int n = store ? store->count() : 0;
    return (n + PAGE - 1) / PAGE;
}

// On a 1920 x 864 screen this is 1360 x 760 at (280, 52); a smaller screen keeps margins of 32 at
// the sides and 24 above and below.
Rect2f BallPlaceEditor::list_box() const {
    const Vec2f s = _size();
    const float w = std::min(1360.0f, s.x - 64), h = std::min(760.0f, s.y - 48);
    return {std::floor((s.x - w) / 2), std::floor((s.y - h) / 2), w, h};
}

Rect2f BallPlaceEditor::dialog_box() const {
    const Vec2f s = _size();
    const float w = std::min(820.0f, s.x - 64), h = 380;
    return {std::floor((s.x - w) / 2), std::floor((s.y - h) / 2), w, h};
}

// k is the slot on the page, 0 to 7, not the layout index: four columns by two rows. In a 1360 x
// 760 box a card is 312 x 260, and slot 5 (column 1, row 1) starts 360 right and 372 down from the
// box corner.
Rect2f BallPlaceEditor::card_rect(int k) const {
    const Rect2f box = list_box();
    constexpr float PAD = 32, GAP = 16, TOP = 96, BOTTOM = 128;
    const float cw = (box.w - 2 * PAD - 3 * GAP) / 4;
    const float ch = (box.h - TOP - BOTTOM - GAP) / 2;
    const int col = k % 4, row = k / 4;
    return {std::floor(box.x + PAD + col * (cw + GAP)), std::floor(box.y + TOP + row * (ch + GAP)),
            std::floor(cw), std::floor(ch)};
}

// The table holds the buttons of the open layers and those beneath them; on_press() does the
// filtering by layer. Call this after changing a dialog flag, the page or the store, since hit
// tests and drawing both look rectangles up here.
void BallPlaceEditor::rebuild() {
    _buttons.clear();
    const int np = pages();
    // Deleting can empty the last page: with 9 layouts on page index 1, removing one leaves a
    // single page and the index falls back to 0.
    list_page = std::clamp(list_page, 0, std::max(np - 1, 0));
    if (hud) {
        const Rect2f menu = hud->button_rect("menu");
        float x = menu.x + menu.w + 16;
        const float y = menu.y, h = menu.h > 0 ? menu.h : 96;
        const Font* f = AppFonts::body().get();
        // Must use the same text and size as the label drawn in _draw_toolbar(), or the buttons
        // would run into it.
        const float label_w = f ? f->measure("수구", 30) : 64;
        x += label_w + 16;
        auto put = [&](const char* id, float w) {
            _buttons.emplace_back(id, Rect2f{x, y, w, h});
            x += w + 16;
        };
        put("cue:0", 160);
        put("cue:1", 176);
        x += 2 + 16;  // the divider
        put("reset", 230);
        put("save", 160);
        put("load", 200);
        // The play button takes over the rectangle of the HUD's fire button, so it is absent when
        // the HUD shows none.
        const Rect2f fire = hud->button_rect("fire");
        if (fire.w > 0) _buttons.emplace_back("play", fire);
    }
    if (list_open) {
        const Rect2f box = list_box();
        _buttons.emplace_back("l:close", Rect2f{box.right() - 32 - 64, box.y + 16, 64, 64});
        const int n = store ? store->count() : 0;
        for (int k = 0; k < PAGE; ++k) {
            const int i = list_page * PAGE + k;
            if (i >= n) break;
            // The id carries the index into the whole store, page offset included, so
            // press_button() can select the layout without knowing the page.
            _buttons.emplace_back("l:card:" + std::to_string(i), card_rect(k));
        }
        const float by = box.bottom() - 32 - 80;
        if (np > 1) {
            // Centred between the note on the left and the three buttons on the right.
            const float cx = std::floor((box.x + 32 + 300 + box.right() - 32 - 612) / 2);
            // The two arrows leave a gap of 140 around cx, where the page number is drawn. The 612
            // in cx is the three right-hand buttons with their two gaps: 200 + 160 + 220 + 32.
            _buttons.emplace_back("l:prev", Rect2f{cx - 150, by, 80, 80});
            _buttons.emplace_back("l:next", Rect2f{cx + 70, by, 80, 80});
        }
        if (n > 0) {
            float rx = box.right() - 32;
            auto put_r = [&](const char* id, float w) {
                rx -= w;
                _buttons.emplace_back(id, Rect2f{rx, by, w, 80});
                rx -= 16;
            };
            // Right to left, so they read "이름 바꾸기", "지우기", "불러오기".
            put_r("l:load", 200);
            put_r("l:delete", 160);
            put_r("l:rename", 220);
        }
    }
    // Both dialogs share one box and one pair of slots; in an 820 wide box each button is (820 -
    // 64 - 24) / 2 = 366 wide.
    if (confirm_delete || renaming) {
        const Rect2f d = dialog_box();
        const float by = d.bottom() - 32 - 88, bw = (d.w - 64 - 24) / 2;
        const char* left = renaming ? "r:cancel" : "c:no";
        const char* right = renaming ? "r:ok" : "c:yes";
        _buttons.emplace_back(left, Rect2f{d.x + 32, by, bw, 88});
        _buttons.emplace_back(right, Rect2f{d.x + 32 + bw + 24, by, bw, 88});
    }
}

// An unknown id yields a zero rectangle, which the drawing code tests by its width to skip the
// button.
Rect2f BallPlaceEditor::button_rect(const std::string& id) const {
    for (const auto& [bid, r] : _buttons)
        if (bid == id) return r;
    return {0, 0, 0, 0};
}

// ---- Frame -------------------------------------------------------------------------------------

void BallPlaceEditor::process(double dt) {
    _ensure_parts();
    const Vec2f s = _size();
    if (size().x != s.x || size().y != s.y) set_rect({{0, 0}, s});
    // Only the lift value grows here. The ball itself rises at the next motion event, when
    // on_motion() applies it.
    if (drag_id >= 0) lift = std::min(1.0, lift + dt / LIFT_SEC);
    if (snap_t > 0) {
        // Clamping at 0 makes the timer land exactly on zero, so the comparison below is sure to
        // release snap_id.
        snap_t = std::max(0.0, snap_t - dt);
        if (snap_t == 0) snap_id = -1;
    }
    if (name_field && renaming) {
        const Rect2f d = dialog_box();
        name_field->set_rect({d.x + 32, d.y + 120, d.w - 64, 80});
    }
    rebuild();
}

// ---- Pointer -----------------------------------------------------------------------------------

bool BallPlaceEditor::has_point(Vec2f local) const {
    if (hud && hud->modal_open()) return false;
    if (list_open || confirm_delete || renaming) return true;
    if (hud && hud->button_rect("menu").has_point(local)) return false;
    return true;
}

void BallPlaceEditor::gui_input(InputEvent& ev) {
    if (hud && hud->modal_open()) return;
    if (ev.type == InputType::MOUSE_BUTTON) {
        if (ev.button == MouseButton::LEFT) {
            if (ev.pressed) on_press(ev.pos);
            else on_release(ev.pos);
        }
        ev.handled = true;
    } else if (ev.type == InputType::MOUSE_MOTION) {
        if (_down) on_motion(ev.pos);
        ev.handled = true;
    } else if (ev.is_pointer()) {
        // Touches arrive as emulated mouse events as well; the raw ones and gestures stop here.
        ev.handled = true;
    }
}

void BallPlaceEditor::on_press(Vec2f p) {
    rebuild();
    _down = true;
    _pressed.clear();
    const std::string layer = _layer_prefix();
    // With a layer open only ids with its prefix count. With none open, ids without a colon count,
    // plus the "cue:" pair, which has a colon but belongs to the toolbar.
    for (const auto& [id, r] : _buttons) {
        const bool in_layer = layer.empty() ? (id.find(':') == std::string::npos || begins(id, "cue:"))
                                            : begins(id, layer.c_str());
        if (in_layer && r.has_point(p)) {
            _pressed = id;
            return;
        }
    }
    // An open dialog swallows presses that miss its buttons, so balls behind it cannot be grabbed.
    if (!layer.empty()) return;
    const int id = pick_ball(p);
    if (id < 0) return;
    const BallState* b = game ? game->ball_by_id(id) : nullptr;
    if (!b) return;
    drag_id = id;
    // Keeps the spot to return to if the drop is refused. The fault is cleared too, so a tap
    // without motion counts as a valid drop.
    drag_from = b->pos;
    lift = 0;
    last_pt = p;
    fault.clear();
}

void BallPlaceEditor::on_motion(Vec2f p) {
    if (drag_id < 0 || !game) return;
    last_pt = p;
    // Screen y grows downwards, so subtracting holds the ball above the finger, where it stays
    // visible. At lift 0.5 the offset is 32 pixels, at 1 the full 64.
    const Vec2f target{p.x, p.y - LIFT * static_cast<float>(lift)};
    Vec2 m = game->meters_at(target);
    const double lx = GameMain::HALF.x + OUT_MARGIN, ly = GameMain::HALF.y + OUT_MARGIN;
    m.x = std::clamp(m.x, -lx, lx);
    m.y = std::clamp(m.y, -ly, ly);
    move_to(drag_id, m);
}

// A ball drag ends in drop() and never fires a button. Otherwise the button fires only if the
// pointer is still on it, so sliding off cancels. The id is copied before _pressed is cleared.
void BallPlaceEditor::on_release(Vec2f p) {
    _down = false;
    if (drag_id >= 0) {
        drop();
        return;
    }
    const std::string id = _pressed;
    _pressed.clear();
    if (!id.empty() && button_rect(id).has_point(p)) press_button(id);
}

int BallPlaceEditor::pick_ball(Vec2f p) const {
    if (!game) return -1;
    // The grab radius is 2.5 ball radii but at least 48 pixels: a 12 pixel ball gives 30, raised
    // to 48, while a 24 pixel ball gives 60.
    const float reach = std::max(2.5f * (hud ? hud->ball_r_px : 12.0f), PICK_MIN);
    int best = -1;
    float best_d = 0;
    for (const BallState& b : game->balls) {
        const float d = game->screen_of(b.pos).distance_to(p);
        if (d > reach) continue;
        // The nearest ball wins; on an exact tie the later one in the list does.
        if (best < 0 || d <= best_d) {
            best = b.id;
            best_d = d;
        }
    }
    return best;
}

// Gives the reason a ball may not rest at m, in table units, or an empty text if it may. drop()
// compares the overlap text literally, so change both together.
std::string BallPlaceEditor::why_bad(int id, Vec2 m) const {
    const double R = GameMain::R;
    // The ball's centre must stay one radius inside the cushion line. The tiny tolerance lets a
    // ball resting against the cushion pass despite rounding.
    if (std::fabs(m.x) > GameMain::HALF.x - R + 0.000001 || std::fabs(m.y) > GameMain::HALF.y - R + 0.000001)
        return "쿠션 밖";
    if (game)
        for (const BallState& b : game->balls) {
            if (b.id == id) continue;
            const double dx = b.pos.x - m.x, dy = b.pos.y - m.y;
            // Balls need a gap of at least EPS beyond two radii, so an exact touch is refused as
            // well.
            if (std::sqrt(dx * dx + dy * dy) < 2 * R + EPS) return "겹침";
        }
    return "";
}

// Writes the spot even when it is not allowed, so the ball follows the finger and the fault only
// colours the ring. The decision falls in drop().
void BallPlaceEditor::move_to(int id, Vec2 m) {
    if (!game) return;
    BallState* b = game->ball_by_id(id);
    if (!b) return;
    b->pos = m;
    b->vel = {0, 0};
    fault = why_bad(id, m);
    if (game->view) game->view->set_balls(game->balls);
}

void BallPlaceEditor::drop() {
    const int id = drag_id;
    // The drag is ended before anything else, so the early return below cannot leave a ball held.
    drag_id = -1;
    _pressed.clear();
    if (!game || id < 0) return;
    BallState* b = game->ball_by_id(id);
    if (!fault.empty()) {
        if (b) b->pos = drag_from;
        _band(std::string(fault == "겹침" ? "공끼리 겹쳐요" : "쿠션 밖이에요") + " — 원래 자리로 돌아갔어요",
              1.5, "warn");
    } else {
        snap_id = id;
        snap_t = SNAP_SEC;
        game->sound_tick();
    }
    fault.clear();
    if (game->view) game->view->set_balls(game->balls);
    // Told after accepted and refused drops alike, once the final position is in the record.
    game->place_changed();
}

// ---- Commands ----------------------------------------------------------------------------------

void BallPlaceEditor::_band(const std::string& text, double sec, const std::string& kind) {
    if (hud) hud->show_band(text, sec, kind);
}

void BallPlaceEditor::_write_failed() {
    _band("배치 파일을 저장하지 못했어요 — 이번 실행 동안만 남아요", 2.5, "warn");
}

bool BallPlaceEditor::save_current() {
    if (!store || !game) return false;
    // Checked before adding so the player learns why nothing was saved.
    if (store->full()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%d개까지 저장돼요 — 불러오기에서 하나를 지워 주세요",
                      LayoutStore::MAX);
        _band(buf, 2.5, "warn");
        return false;
    }
    std::array<Vec2, 3> pos{};
    // The array index is the ball id, which the thumbnails rely on as well. A ball that is not
    // found leaves its slot at the origin.
    for (int i = 0; i < 3; ++i)
        if (const BallState* b = game->ball_by_id(i)) pos[i] = b->pos;
    const auto rec = store->add(pos, game->cue_id());
    if (!rec) return false;
    // Set before the write check, so after a failed write the hint already names the new layout
    // although the function returns false.
    cur_name = rec->name;
    if (!store->last_write_ok) {
        _write_failed();
        return false;
    }
    _band(fmt_name("'%s'(으)로 저장했어요 · 이름은 불러오기에서 바꿔요", rec->name), 2.0, "score");
    return true;
}

void BallPlaceEditor::load_item(int i) {
    if (!store || !game || !store->valid_index(i)) return;
    // Works on a copy, so the record used here does not depend on the store's list while the game
    // applies it.
    const LayoutRecord r = store->items[i].copy();
    game->place_apply(r.pos, r.cue);
    cur_name = r.name;
    list_open = false;
    _band(fmt_name("'%s' 불러왔어요", r.name), 1.5, "info");
}

void BallPlaceEditor::_open_rename() {
    if (!store || !store->valid_index(list_sel) || !name_field) return;
    renaming = true;
    const Rect2f d = dialog_box();
    // Placed at once instead of waiting for the next process() call, which keeps the field aligned
    // afterwards.
    name_field->set_rect({d.x + 32, d.y + 120, d.w - 64, 80});
    name_field->set_text(store->items[list_sel].name);
    name_field->show();
    name_field->grab_focus();
    // With the old name selected, typing replaces it.
    name_field->core().select_all();
}

void BallPlaceEditor::_close_rename() {
    renaming = false;
    if (name_field) {
        name_field->release_focus();
        name_field->hide();
    }
}

void BallPlaceEditor::do_rename() {
    if (store) {
        // Read before renaming, because the stored name is overwritten. If it was the current
        // layout's name, the hint takes the new one from the store rather than from the typed
        // text.
        const std::string old = store->valid_index(list_sel) ? store->items[list_sel].name : std::string();
        const std::string text = name_field ? name_field->text() : std::string();
        if (store->rename(list_sel, text)) {
            if (!cur_name.empty() && old == cur_name) cur_name = store->items[list_sel].name;
            if (!store->last_write_ok) _write_failed();
        }
    }
    // The dialog closes even when the store turns the new name down.
    _close_rename();
}

void BallPlaceEditor::press_button(const std::string& id) {
    if (!game) return;
    if (begins(id, "cue:")) {
        game->set_place_cue(id == "cue:1" ? 1 : 0);
    } else if (id == "reset") {
        game->place_reset();
        cur_name.clear();
        _band("처음 배치로 돌렸어요", 1.2, "info");
    } else if (id == "save") {
        save_current();
    } else if (id == "load") {
        // Reloaded whenever the list opens, with selection and page starting at the front.
        if (store) store->load_all();
        list_open = true;
        list_sel = 0;
        list_page = 0;
    } else if (id == "play") {
        finished.emit(true);
        // Leaves without rebuilding, so the editor does no further work once listeners have been
        // told.
        return;
    } else if (id == "l:close") {
        list_open = false;
    } else if (begins(id, "l:card:")) {
        // Skips the 7 characters of "l:card:", so "l:card:12" gives 12; the store then checks the
        // index.
        const int i = std::atoi(id.c_str() + 7);
        if (store && store->valid_index(i)) list_sel = i;
    } else if (id == "l:prev") {
        list_page = std::max(0, list_page - 1);
    } else if (id == "l:next") {
        list_page = std::min(std::max(pages() - 1, 0), list_page + 1);
    } else if (id == "l:load") {
        load_item(list_sel);
    } else if (id == "l:delete") {
        if (store && store->valid_index(list_sel)) confirm_delete = true;
    } else if (id == "l:rename") {
        _open_rename();
    } else if (id == "c:no") {
        confirm_delete = false;
    } else if (id == "c:yes") {
        confirm_delete = false;
        if (store) {
            store->remove(list_sel);
            if (!store->last_write_ok) _write_failed();
            // Keeps the selection on a layout that exists: deleting the last of three moves it
            // from 2 to 1, and an empty list leaves 0, which the valid_index() checks cover.
            list_sel = std::clamp(list_sel, 0, std::max(store->count() - 1, 0));
        }
    } else if (id == "r:cancel") {
        _close_rename();
    } else if (id == "r:ok") {
        do_rename();
    }
    rebuild();
}

// Closes one layer per call, topmost first, in the order of _layer_prefix(). With nothing open it
// ends the editor, passing false where the play button passes true.
void BallPlaceEditor::back() {
    if (renaming) _close_rename();
    else if (confirm_delete) confirm_delete = false;
    else if (list_open) list_open = false;
    else {
        finished.emit(false);
        return;
    }
    rebuild();
}

std::string BallPlaceEditor::hint_text() const {
    if (hud && hud->band_t > 0) return "";
    // The name stays while balls are dragged; of the commands here, only the reset clears it.
    if (!cur_name.empty()) return fmt_name("%s · 공을 끌어서 옮겨요", cur_name);
    return "공을 끌어서 옮겨요 · 빨간 고리는 못 놓는 자리";
}
