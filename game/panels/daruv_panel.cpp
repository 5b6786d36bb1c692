/*
 * Drives the companion corner once per frame: process() decides what is visible, lays it out, runs
 * the timers and then looks for a finished shot and a finished search. Spoken lines enter through
 * companion_line(), which queues them in _pending while a shot runs and otherwise hands them to
 * _show_bubble(); draw() paints what these left behind. Without a client, _local_ask() starts a
 * search on a worker thread from copies of the table, and _poll_worker() collects it on the main
 * thread and answers in the chat box. The worker and the main thread share the brain's cancel flag
 * and the plan, and the plan is read only after the join. Tearing down has to cancel first and
 * join second.
 */
#include "game/panels/daruv_panel.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_brain.h"
#include "ai/ai_players.h"
#include "ai/daruv_lines.h"
#include "ai/daruv_skill.h"
#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/input_event.h"
#include "engine/widgets/code_points.h"
#include "engine/widgets/widget.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/lesson_parts.h"
#include "game/offline/ai_player.h"
#include "game/online_driver.h"
#include "game/panels/settings_panel.h"
#include "net/online_client.h"
#include "shot/shot_input.h"
#include "ui/ai_face.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

namespace {

constexpr float BUBBLE_PAD_X = 18;  // text inset of the bubble (36 in all)
constexpr float BUBBLE_PAD_Y = 10;

// A release and the other mouse buttons give false, so one click or tap counts once.
bool is_press(const InputEvent& ev) {
    return (ev.type == InputType::MOUSE_BUTTON && ev.pressed && ev.button == MouseButton::LEFT) ||
           (ev.type == InputType::TOUCH && ev.pressed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The face button: a flat control on the HUD's companion slot that draws the face and opens the popup.

class DaruvPanel::FaceButton : public Widget {
public:
    explicit FaceButton(DaruvPanel* p) : Widget("DaruvFace"), panel(p) {
        set_focus_mode(FocusMode::NONE);
        set_focus_ring_shown(false);
    }
    DaruvPanel* panel;
    void gui_input(InputEvent& ev) override {
        if (ev.type == InputType::MOUSE_BUTTON || ev.type == InputType::TOUCH) {
            // Releases and other mouse buttons are marked handled too, although just the press
            // toggles the popup.
            ev.handled = true;
            if (is_press(ev)) panel->toggle();
        }
    }
    void draw(Canvas& c) override {
        const Vec2f s = size();
        const Vec2f ctr{s.x / 2, s.y / 2};
        // The radius shrinks with a low slot: 60 high gives min(44, 28) = 28. A slot 4 high or
        // less leaves nothing to draw.
        const float r = std::min(FACE_R, s.y / 2 - 2);
        if (r <= 0) return;
        const std::string id =
            panel->opponent_ai().empty() ? std::string(AiPlayers::DEFAULT) : panel->opponent_ai();
        const Color col = AppColors::ai(id);
        if (panel->glowing()) {
            // k swings between 0 and 1 once in two seconds of _anim. At k = 1 the four discs reach
            // 4, 8.8, 13.6 and 18.4 beyond the face.
            const float k = 0.5f + 0.5f * std::sin(static_cast<float>(panel->_anim * M_PI));
            for (int i = 0; i < 4; ++i)
                c.draw_circle(ctr, r + 4 + i * 3 * (0.6f + k), AppColors::a(col, 0.1f + 0.08f * k));
            c.draw_arc(ctr, r + 3, 0, 2 * static_cast<float>(M_PI), AppColors::a(col, 0.6f + 0.4f * k), 3);
        }
        AiFace::draw_face(c, ctr, r, id, 3.0f);
    }
};

// ---------------------------------------------------------------------------------------------
// The corner

DaruvPanel::DaruvPanel() : Control("DaruvPanel") { set_mouse_filter(MouseFilter::IGNORE); }

DaruvPanel::~DaruvPanel() {
    // Covers destruction without a preceding exit_tree(); after one, both pointers are already
    // empty and nothing happens here. The flag goes up before the join, or the join would wait for
    // the whole search.
    if (_brain) _brain->cancel.store(true);
    if (_worker) _worker->join();
}

void DaruvPanel::ready() {
    hide_bubbles = SettingsPanel::read_hide_bubbles();
    OnlineDriver* driver = game ? game->online : nullptr;
    // A null client is the mark of offline play from here on: it selects the local answers below
    // and the local shot comments in _watch_shots().
    client = driver ? driver->client : nullptr;
    _face = add(std::make_unique<FaceButton>(this));
    auto b = std::make_unique<ChatBox>();
    b->set_name("DaruvChat");
    b->compact = true;
    b->client = client;
    if (client) {
        // The client came from the driver, so the driver is not null in this branch.
        const Json::Value& snap = driver->snap;
        b->voice_id = Json::boolean(snap, "vs_ai", false) ? Json::str(snap, "ai_id", "") : "";
        b->my_login = !driver->my_nick.empty() ? driver->my_nick : client->login;
        b->guest = driver->guest;
        b->is_operator = driver->is_operator;
        b->scope = "match";
        b->chat_enabled = Json::boolean(Json::get(snap, "settings"), "chat", true);
    } else {
        b->local_ask = [this](int q) { _local_ask(q); };
    }
    box = add(std::move(b));
    box->hide();
    box->daruv_said.connect(this, [this](const std::string& t) { companion_line(t); });
    box->close_requested.connect(this, [this] { toggle(); });
    box->chat_said.connect(this, [this](const std::string& who, const std::string& text) {
        // A match chat overlay shows the room's lines itself.
        if (game && game->online && game->online->chat) return;
        // Room chat goes straight to the bubble and skips _pending, so unlike a companion line it
        // can appear while the balls are rolling.
        _show_bubble(who + ": " + text);
    });
    // Has to come after client is set, because opponent_ai() returns "" without one.
    const std::string opp = opponent_ai();
    if (!opp.empty()) face_hover = AiPlayers::name_of(opp);
    _face->set_tooltip(face_hover);
    call_deferred([this] { _announce(); });
}

// Two sources: the local AI's flag, and the match snapshot when playing online.
bool DaruvPanel::chat_vs_ai() const {
    if (!game) return false;
    if (game->ai && game->ai->vs_ai) return true;
    return game->online && Json::boolean(game->online->snap, "vs_ai", false);
}

bool DaruvPanel::chat_toggle() {
    toggle();
    return true;
}

void DaruvPanel::exit_tree() {
    // A running advice search is told to stop and joined, so no thread outlives the screen.
    if (_brain) _brain->cancel.store(true);
    if (_worker) _worker->join();
    // Freed only after the join. With _worker empty, a later _poll_worker() returns at once and
    // thinking() no longer counts a search.
    _worker.reset();
    _brain.reset();
}

// Reads the snapshot anew on each call, so the drawn face follows a change of opponent without any
// cached id.
std::string DaruvPanel::opponent_ai() const {
    if (!game || !game->online || !client) return "";
    const Json::Value& snap = game->online->snap;
    if (!Json::boolean(snap, "vs_ai", false)) return "";
    return Json::str(snap, "ai_id", "");
}

void DaruvPanel::_announce() {
    const std::string id = opponent_ai();
    const AiPersona p = AiPlayers::get_by_id(id);
    if (p.empty() || !game || !game->hud) return;
    const std::string text = AiPlayers::with_wa(AiPlayers::shown(p.name)) + " 경기 · 실력 " + p.skill;
    game->hud->show_band(text, 3.0, "daruv");
}

void DaruvPanel::toggle() {
    if (!box) return;
    if (box->visible()) {
        box->hide();
    } else {
        box->show();
        // The bubble is dropped for good when the popup opens, and _show_bubble() refuses new ones
        // until it closes. While the corner is blocked, the next process() hides the popup again.
        _bubble_on = false;
        _bubble_t = 0;
    }
}

bool DaruvPanel::_toggle_hide() {
    hide_bubbles = !hide_bubbles;
    const bool saved = SettingsPanel::write_hide_bubbles(hide_bubbles);
    if (box && !saved) box->add_line("", SAVE_FAILED_TEXT, "sys");
    return saved;
}

bool DaruvPanel::popup_open() const { return box && box->visible(); }
bool DaruvPanel::face_shown() const { return _face && _face->visible(); }
Rect2f DaruvPanel::face_rect() const { return _face ? _face->rect() : Rect2f{0, 0, 0, 0}; }
Rect2f DaruvPanel::popup_rect() const { return box ? box->rect() : Rect2f{0, 0, 0, 0}; }

// Covers both ways of waiting: the corner's own search and a reply the chat box is waiting for.
bool DaruvPanel::thinking() const { return _worker != nullptr || (box && box->waiting()); }

// A missing game counts as blocked. Each condition is something that covers the table or ends the
// match, and process() asks again on each frame.
bool DaruvPanel::blocked() const {
    if (!game) return true;
    if (game->settings_panel && game->settings_panel->visible()) return true;
    if (game->pro_replay && game->pro_replay->visible()) return true;
    if (game->ai && game->ai->dialog_open) return true;
    if (game->hud && game->hud->modal_open()) return true;
    return game->match_state.over;
}

bool DaruvPanel::_shot_running() const {
    if (!game) return false;
    const int s = game->state;
    // Defined by exclusion: any state other than these three counts as a running shot, PRACTICE
    // included. A new GameMain state would hold back companion lines until it is added here.
    return s != GameMain::AIM && s != GameMain::OVER && s != GameMain::LOADING;
}

int DaruvPanel::_bubble_lines() const {
    if (!game || !game->hud) return BUBBLE_LINES;
    // A slot lower than 80 has room for a single line.
    return game->hud->daruv_bubble_rect.h < 80 ? 1 : BUBBLE_LINES;
}

std::string DaruvPanel::fit_text(const Font& font, const std::string& text, float text_w, int lines) {
    // The same floor of 100 is used in _place() and draw(), so that all three wrap the text into
    // the same rows.
    text_w = std::max(text_w, 100.0f);
    const float lh = font.line_height(BUBBLE_FS);
    // The extra 1 absorbs float rounding. With a line height of 30 and two lines the limit is 61:
    // two rows (60) fit, three (90) do not.
    const float allowed = lh * static_cast<float>(lines) + 1;
    auto fits = [&](const std::string& t) {
        return static_cast<float>(font.wrap(t, BUBBLE_FS, text_w).size()) * lh <= allowed;
    };
    if (fits(text)) return text;
    // Cutting by code point keeps a multi-byte UTF-8 character from being split.
    const std::vector<char32_t> cps = CodePoints::decode(text);
    // Walks back from the end, so the longest prefix that fits wins: "ab cd ef" tries "ab cd …"
    // and then "ab …". Index 0 is left out, which avoids an empty prefix, and an empty text skips
    // the loop.
    for (size_t i = cps.size(); i-- > 1;) {
        if (cps[i] != U' ') continue;
        const std::string cut = CodePoints::encode(cps.data(), i) + " …";
        if (fits(cut)) return cut;
    }
    return CodePoints::encode(cps.data(), std::min<size_t>(20, cps.size())) + "…";
}

void DaruvPanel::_show_bubble(const std::string& text) {
    // A line refused here is dropped, not kept for later.
    if (hide_bubbles || popup_open()) return;
    std::string t = text;
    // Removes the four bytes of a leading "zu: ", so "zu: hi" becomes "hi"; the same text further
    // in stays.
    if (t.rfind("zu: ", 0) == 0) t = t.substr(4);
    _bubble_full = t;
    // Before the first _place() the rect has width 0 and the minimum is used. _fit_w remembers
    // that width, and _place() fits the full text again once the real one differs.
    const float w = std::max(_bubble_rect.w, BUBBLE_MIN_W);
    auto f = AppFonts::body();
    _bubble_fit = f ? fit_text(*f, AppFonts::keep_all(t), w - 2 * BUBBLE_PAD_X, _bubble_lines()) : t;
    _fit_w = w;
    // 3.0 + 0.6 = 3.6 seconds in all: 3 at full strength, then the fade.
    _bubble_t = BUBBLE_SEC + BUBBLE_FADE;
    _bubble_alpha = 1.0f;
    _bubble_on = true;
}

void DaruvPanel::companion_line(const std::string& text) {
    // The flash marks a line that ends a wait, so the test has to come before _think_t is cleared.
    if (_think_t > 0 || thinking()) _arrival_t = ARRIVAL_SEC;
    _think_t = 0;
    const std::string voice =
        box && !box->last_voice_id().empty() ? box->last_voice_id() : std::string(AiPlayers::DEFAULT);
    const std::string line = AiPlayers::shown_of(voice) + " · " + text;
    if (_shot_running()) _pending.push_back(line);
    else _show_bubble(line);
}

void DaruvPanel::_place() {
    Hud* hud = game ? game->hud : nullptr;
    if (!hud) return;
    if (auto* p = dynamic_cast<Control*>(parent())) set_rect({0, 0, p->size().x, p->size().y});
    if (_face) _face->set_rect(hud->daruv_rect);
    const Rect2f slot = hud->daruv_bubble_rect;
    const float w = std::max(slot.w, BUBBLE_MIN_W);
    // _fit_w is the width of the last fit. Starting from _bubble_full and not from the cut text
    // lets words return when the slot grows.
    if (w != _fit_w && !_bubble_full.empty()) {
        auto f = AppFonts::body();
        if (f)
            _bubble_fit =
                fit_text(*f, AppFonts::keep_all(_bubble_full), w - 2 * BUBBLE_PAD_X, _bubble_lines());
        _fit_w = w;
    }
    float need = 48;
    if (auto f = AppFonts::body(); f && !_bubble_fit.empty()) {
        const size_t n = f->wrap(_bubble_fit, BUBBLE_FS, std::max(w - 2 * BUBBLE_PAD_X, 100.0f)).size();
        need = static_cast<float>(n) * f->line_height(BUBBLE_FS) + 2 * BUBBLE_PAD_Y;
    }
    // The height limit follows the slot between 48 and 104: a slot of 120 gives 104, one of 30
    // gives 48.
    const float cap = std::max(48.0f, std::min(slot.h, 104.0f));
    const float h = std::min(need, cap);
    // Centred on the slot: y 900 and height 104 with a bubble 80 high puts its top at 900 + 52 -
    // 40 = 912.
    _bubble_rect = {slot.x, slot.y + slot.h / 2 - h / 2, w, h};
    if (box) {
        const Vec2f scr = size();
        // On a 1920 x 1080 screen this gives the full 1100 x 700; smaller screens keep a margin of
        // 16 at the sides and 24 above and below.
        const float pw = std::min(scr.x - 32, 1100.0f), ph = std::min(scr.y - 48, 700.0f);
        const Vec2f tc = hud->table_area.center();
        Rect2f r{tc.x - pw / 2, std::max(16.0f, tc.y - ph / 2), pw, ph};
        // The table area starts lower while the match chat's strip shows: the popup still ends above the
        // bottom row, where the face that closes it sits.
        const float row_top = hud->row_rect.y - 16;
        // Moves the popup up without resizing it: with the row at 1000 the limit is 984, so a
        // popup from 300 to 1000 starts at 284. The top stops at 16.
        if (hud->row_rect.h > 0 && r.y + r.h > row_top) r.y = std::max(16.0f, row_top - r.h);
        // The match chat's input strip is drawn above the corner: the popup starts below it, keeping its
        // bottom edge, so that its head and close button stay in sight.
        const Rect2f strip = hud->chat_input_rect;
        // Runs after the row check, so the strip has the last word on the top edge. A strip from 0
        // to 50 turns a popup from 20 to 720 into one from 58 to 720, 662 high.
        if (strip.w > 0 && strip.h > 0 && r.y < strip.y + strip.h + 8) {
            const float top = strip.y + strip.h + 8;
            r.h = std::max(0.0f, r.y + r.h - top);
            r.y = top;
        }
        box->set_rect(r);
    }
}

void DaruvPanel::process(double dt) {
    if (!game) return;
    _anim += dt;
    // 1. Blocked: no face, popup or bubble.
    const bool block = blocked();
    if (_face) _face->set_visible(!block);
    if (block) {
        // The popup is closed, not suspended: when the block ends it stays hidden until toggle()
        // is called.
        if (box) box->hide();
        _bubble_on = false;
    }
    // 2. Places.
    _place();
    // 3. Thinking indicator, at most THINK_MAX in one stretch.
    if (thinking()) {
        // The timer stops just past THINK_MAX, which keeps the indicator off for the rest of this
        // wait. Only the end of the wait resets it. Blocked time is not counted.
        if (!block && _think_t <= THINK_MAX) _think_t += dt;
        _indicator = !block && _think_t <= THINK_MAX;
    } else {
        _think_t = 0;
        _indicator = false;
    }
    // The dots and the bubble share one place, so a running wait takes it from the bubble.
    if (_indicator && !hide_bubbles) _bubble_on = false;
    // 4. Arrival flash.
    _arrival_t = std::max(0.0, _arrival_t - dt);
    // 5. Bubble timing.
    if (_bubble_on) {
        // Above BUBBLE_FADE the quotient is clamped to 1; with 0.3 seconds left the alpha is 0.5.
        _bubble_alpha = static_cast<float>(std::clamp(_bubble_t / BUBBLE_FADE, 0.0, 1.0));
        _bubble_t -= dt;
        if (_bubble_t <= 0) {
            _bubble_t = 0;
            _bubble_on = false;
        }
    }
    // 6. Lines that arrived during the shot: the most recent one.
    if (!_shot_running() && !_pending.empty()) {
        const std::string last = _pending.back();
        _pending.clear();
        _show_bubble(last);
    }
    // 7. Shots, then the advice search.
    _watch_shots();
    _poll_worker();
}

void DaruvPanel::_watch_shots() {
    const int s = game->state;
    // Acts on state changes only, which keeps a shot from being commented on again in each frame.
    if (s == _prev_state) return;
    const int prev = _prev_state;
    _prev_state = s;
    if (prev == GameMain::AIM && _shot_running()) {
        // The shooter is stored as the shot starts, so the comment at the verdict does not depend
        // on whom current names by then.
        _shooter = std::clamp(game->match_state.current, 0, 1);
        return;
    }
    if ((s == GameMain::AIM || s == GameMain::OVER) && _shooter >= 0) {
        if (!game->has_verdict) return;
        const int who = _shooter;
        std::string name = game->match_state.player_names[static_cast<size_t>(who)];
        for (size_t at; (at = name.find(" (나)")) != std::string::npos;) name.erase(at, 5);
        // True when the shooter's cue ball is the local AI's own, so that the line can speak of
        // its own shot.
        const bool mine = game->ai && game->ai->vs_ai &&
                          game->match_state.cue_ball_ids[static_cast<size_t>(who)] == game->ai->ai_cue_id();
        Json::Value rec = Json::Value::object();
        rec["verdict"] = {{"scored", game->last_verdict.scored}, {"reason", game->last_verdict.reason}};
        rec["mine"] = mine;
        // Recorded online and offline alike, for a later question about the last shot; the spoken
        // comment below is for offline only.
        _last_shot = rec;
        if (!client) {
            ++_pick;
            const bool miscue = game->res && game->res->miscue;
            const std::string line =
                DaruvLines::cheer(name, game->last_verdict.scored, game->last_verdict.reason,
                                  game->match_state.run[static_cast<size_t>(who)], miscue, _pick, mine);
            if (box) box->add_line(DaruvSkill::NAME, line, "daruv");
            // The state is AIM or OVER here, so the line goes straight to the bubble and does not
            // wait in _pending.
            companion_line(line);
        }
        // Cleared so that one shot yields one comment.
        _shooter = -1;
    }
}

void DaruvPanel::_local_ask(int q) {
    if (!game || !box) return;
    // Answered at once from the stored record, even while a search is running.
    if (q == DaruvLines::LAST_SHOT) {
        ++_pick;
        box->say_daruv(DaruvLines::quick_answer(q, Json::Value::object(), _last_shot, _pick));
        return;
    }
    // One search at a time: a second question gets the waiting line and is not queued.
    if (_worker) {
        box->add_line("", THINKING_LINE, "sys");
        return;
    }
    _question = q;
    _balls.clear();
    // The search works on copies, as the table may change meanwhile. They are also kept for
    // _poll_worker(), so that the answer describes the table as it was when asked.
    for (const BallState& b : game->balls) _balls.push_back(b.duplicate_state());
    _cue = game->cue_id();
    const bool brk = game->is_break_shot();
    std::shared_ptr<const PhysicsParams> params = game->sim.params;
    // A new holder for each search. The worker writes it, and the main thread reads it only after
    // the join.
    _plan = std::make_shared<std::optional<ShotPlan>>();
    _brain = std::make_shared<AiBrain>(AiBrain::INTERMEDIATE, 777);
    _brain->break_shot = brk;
    _worker = std::make_unique<Worker>();
    // The lambda captures shared pointers and copies but not this, so the thread touches no panel
    // member.
    _worker->start([brain = _brain, plan = _plan, balls = _balls, cue = _cue, params] {
        *plan = brain->think(balls, cue, params);
    });
}

void DaruvPanel::_poll_worker() {
    // Returns while the search runs, so the join below meets a finished thread and does not stall
    // the frame.
    if (!_worker || _worker->is_alive()) return;
    _worker->join();
    _worker.reset();
    // Has to be read before the brain is released. A cancelled search may leave a plan, which is
    // then ignored.
    const bool cancelled = _brain && _brain->cancel.load();
    _brain.reset();
    // Stays empty when there is no usable plan; the question is still answered below, from an
    // empty record.
    Json::Value rec = Json::Value::object();
    if (_plan && _plan->has_value() && !cancelled) {
        const ShotPlan& p = **_plan;
        rec = DaruvLines::rec_info(p.first_id, p.aim_deg, _balls, _cue, p.side, p.vert,
                                   ShotInput::plan_to_bar(p.power), p.cushions, p.scored);
    }
    _plan.reset();
    ++_pick;
    if (box) box->say_daruv(DaruvLines::quick_answer(_question, rec, _last_shot, _pick));
}

void DaruvPanel::draw(Canvas& c) {
    auto f = AppFonts::body();
    const Rect2f slot = game && game->hud ? game->hud->daruv_bubble_rect : Rect2f{0, 0, 0, 0};
    if (dots_shown()) {
        const Rect2f cap{_bubble_rect.x, slot.y + slot.h / 2 - 28, 132, 56};
        c.draw_box(cap, BoxStyle::filled(AppColors::DARUV_BG, 28).set_border(AppColors::DARUV, 2));
        // The lit dot moves on every 0.4 seconds: at 1.0 seconds 2.5 truncates to 2, the third
        // dot.
        const int lit = static_cast<int>(_anim / 0.4) % 3;
        for (int i = 0; i < 3; ++i)
            c.draw_circle({cap.x + 66 + (i - 1) * 28.0f, cap.y + 28}, 7,
                          AppColors::a(AppColors::DARUV, i == lit ? 1.0f : 0.3f));
    }
    if (_bubble_on && f && _bubble_alpha > 0) {
        // The border starts 0.6 lighter when a line ends a wait and returns to normal within
        // ARRIVAL_SEC; halfway the mix is 0.3.
        const float mix = static_cast<float>(_arrival_t / ARRIVAL_SEC) * 0.6f;
        const Color border = AppColors::lighten(AppColors::DARUV, mix);
        // Fades box, tail and text together. The pop at the end of the block is needed, or the
        // fade would carry on into later drawing.
        c.push_modulate({1, 1, 1, _bubble_alpha});
        c.draw_box(_bubble_rect,
                   BoxStyle::filled(AppColors::a(AppColors::DARUV_BG, 0.94f), 18).set_border(border, 2));
        const float cy = _bubble_rect.y + _bubble_rect.h / 2;
        c.draw_polygon({{_bubble_rect.x, cy - 9}, {_bubble_rect.x - 12, cy}, {_bubble_rect.x, cy + 9}},
                       border);
        const std::vector<std::string> rows =
            f->wrap(_bubble_fit, BUBBLE_FS, std::max(_bubble_rect.w - 2 * BUBBLE_PAD_X, 100.0f));
        const float lh = f->line_height(BUBBLE_FS);
        // First baseline of a block centred on cy: with cy 500, two rows of 30 and an ascent of 22
        // it is 500 - 30 + 22 = 492.
        float y = cy - lh * static_cast<float>(rows.size()) / 2 + f->ascent(BUBBLE_FS);
        // _place() caps the height, so rows that do not fit are clipped at the bubble's edge.
        c.push_clip(_bubble_rect);
        for (const std::string& r : rows) {
            c.draw_text(*f, {_bubble_rect.x + BUBBLE_PAD_X, y}, r, BUBBLE_FS, AppColors::FG);
            y += lh;
        }
        c.pop_clip();
        c.pop_modulate();
    }
}
