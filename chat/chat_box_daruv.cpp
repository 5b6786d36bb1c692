// The companion half of the chat box: the compact head with zu's face, the quick questions, typed
// questions, the waiting row, the companion's answers and status, and the operator's mode and persona.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "ai/ai_players.h"
#include "ai/daruv_lines.h"
#include "ai/daruv_skill.h"
#include "chat/chat_box.h"
#include "chat/chat_text.h"
#include "chat/daruv_persona.h"
#include "engine/canvas.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/modal.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/text_edit.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "shot/shot_input.h"
#include "ui/ai_face.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

namespace {
constexpr const char* OWNER_LINE = "주인 모드 — zu는 주인님과만 이야기해요 (주인용 모델을 올리는 중…)";
constexpr const char* NORMAL_LINE = "일반 모드 — zu가 모두와 평소처럼 (페르소나·귓속말 없음)";
}  // namespace

// ---------------------------------------------------------------------------------------------
// The face

ChatBox::DaruvFace::DaruvFace(std::string id) : Control("DaruvFace"), ai_id(std::move(id)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

// Setting the state it already has returns early, so repeated calls leave a running pulse alone. A
// real change resets the time, and the redraw is needed in both directions: once the glow is off,
// process asks for no more frames, so this call is what wipes the last glowing one.
void ChatBox::DaruvFace::set_glow(bool on) {
    if (on == _glow) return;
    _glow = on;
    _t = 0.0;
    queue_redraw();
}

void ChatBox::DaruvFace::process(double dt) {
    if (!_glow) return;
    _t += dt;
    queue_redraw();
}

void ChatBox::DaruvFace::draw(Canvas& c) {
    const Vec2f s = size();
    // The 6 px margin leaves room for the glow around the face. The 80 × 80 head control gives r =
    // 34, and a control 12 px or less on its shorter side gives no positive radius and draws
    // nothing.
    const float r = std::min(s.x, s.y) / 2 - 6;
    if (r <= 0) return;
    const Vec2f ctr{s.x / 2, s.y / 2};
    if (_glow) {
        // A 2 s pulse that starts dark.
        const float k = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * _t / 2));
        // Four stacked discs fade outwards. At full pulse (k = 1) the first has opacity 0.32 and
        // radius r + 4, the last about 0.11 and radius r + 8.8. The face is painted after them, so
        // only their rims show as a halo.
        for (int i = 0; i < 4; ++i)
            c.draw_circle(ctr, r + 2 + 1.6f * i + 2 * k,
                          AppColors::a(AppColors::DARUV, (0.1f + 0.22f * k) * (1 - 0.22f * i)));
        c.draw_arc(ctr, r + 1.5f, 0, 2 * static_cast<float>(std::numbers::pi),
                   AppColors::a(AppColors::DARUV, 0.6f + 0.4f * k), 3);
    }
    AiFace::draw_face(c, ctr, r, ai_id, 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Head, title and the quick questions

void ChatBox::_build_daruv_head(VBox* col) {
    HBox* head = col->add(std::make_unique<HBox>("Head"));
    head->set_gap(16);
    _face =
        head->add(std::make_unique<DaruvFace>(voice_id.empty() ? std::string(AiPlayers::DEFAULT) : voice_id));
    _face->set_custom_minimum_size({80, 80});
    // The head can be built again while an answer is pending, so a new face takes its glow from
    // the current waiting state.
    _face->set_glow(_waiting);
    VBox* names = head->add(std::make_unique<VBox>("Names"));
    names->set_gap(2);
    names->set_h_expand(true);
    names->set_alignment(BoxAlign::CENTER);
    _head_name = names->add(std::make_unique<Label>("", "Name"));
    _head_name->set_font(AppFonts::title());
    _head_name->set_font_size(32);
    _head_name->set_cut(true);
    _head_sub = names->add(std::make_unique<Label>("", "Subtitle"));
    _head_sub->set_color(AppColors::MUTED);
    _head_sub->set_font_size(24);
    _head_sub->set_cut(true);
    _close_btn = head->add(std::make_unique<Button>("✕", "CloseButton"));
    _close_btn->set_custom_minimum_size({BUTTON_H, BUTTON_H});
    _close_btn->set_tooltip("닫기");
    style_button(*_close_btn);
    // A listener on close_requested takes over the closing completely. Without one, the walk goes
    // up the parents and stops at the first host whose chat_toggle returns true; hosts that answer
    // false are passed over.
    _close_btn->pressed.connect(this, [this] {
        if (!_press()) return;
        if (close_requested.count() > 0) {
            close_requested.emit();
            return;
        }
        for (Node* n = parent(); n; n = n->parent())
            if (auto* h = dynamic_cast<ChatBoxHost*>(n); h && h->chat_toggle()) return;
    });
}

void ChatBox::_build_quick_grid(VBox* col) {
    _quick = col->add(std::make_unique<GridContainer>(2, "Quick"));
    _quick->set_gaps(12, 12);
    // k is both the position in HELPER_QUICK and the number _ask_quick receives, so the order of
    // that table decides what each button asks.
    for (int k = 0; k < static_cast<int>(NetProtocol::HELPER_QUICK.size()); ++k) {
        Button* b = _quick->add(std::make_unique<Button>(NetProtocol::HELPER_QUICK[static_cast<size_t>(k)],
                                                         "Quick" + std::to_string(k)));
        b->set_custom_minimum_size({0, BUTTON_H});
        b->set_h_expand(true);
        b->set_font_size(26);
        auto look = [](bool pressed, bool enabled) {
            auto s = AppButtons::style("daruv", false, pressed, enabled);
            s->base = AppColors::SURFACE_2;
            return s;
        };
        b->set_look(ButtonState::NORMAL, look(false, true));
        b->set_look(ButtonState::HOVER, look(false, true));
        b->set_look(ButtonState::PRESSED, look(true, true));
        b->set_look(ButtonState::HOVER_PRESSED, look(true, true));
        b->set_look(ButtonState::DISABLED, look(false, false));
        b->set_focus_look(AppButtons::focus_ring());
        b->set_text_color_all(AppColors::DARUV);
        b->pressed.connect(this, [this, k] {
            if (_press()) _ask_quick(k);
        });
        _quick_btns.push_back(b);
    }
    _fit_quick_columns();
}

void ChatBox::_fit_quick_columns() {
    // _grid_w starts at -1, which no real width equals, so the first call sets the columns. After
    // that only a changed width does: 999 gives two columns, 1000 gives four.
    if (!_quick || size().x == _grid_w) return;
    _grid_w = size().x;
    _quick->set_columns(size().x >= 1000 ? 4 : 2);
}

std::string ChatBox::title_text() const { return _title ? AppFonts::plain(_title->text()) : ""; }
std::string ChatBox::head_name() const { return _head_name ? _head_name->text() : ""; }
std::string ChatBox::head_subtitle() const { return _head_sub ? _head_sub->text() : ""; }

// Each part is checked on its own, because the full form has the title and the compact form has
// the head. It has to run again whenever scope, voice_id or _resting changes, since the labels
// hold finished text.
void ChatBox::_update_title() {
    if (_title) {
        // Any scope other than "lobby" and "room", so also "match", gets the plain title.
        std::string t = scope == "lobby" ? "로비 채팅" : scope == "room" ? "방 채팅" : "채팅";
        if (_resting) t += " · zu는 쉬는 중";
        _title->set_text(AppFonts::keep_all(t));
    }
    if (_head_name) {
        const AiPersona p = AiPlayers::get_by_id(voice_id);
        std::string name = p.empty() ? std::string(DaruvSkill::NAME) : AiPlayers::shown(p.name);
        if (_resting) name += " (쉬는 중)";
        _head_name->set_text(name);
        _head_name->set_color(p.empty() ? AppColors::DARUV : AppColors::ai(p.id));
    }
    if (_head_sub) {
        const AiPersona p = AiPlayers::get_by_id(voice_id);
        const std::string skill = p.empty() ? "실력 맞춤" : "실력 " + p.skill;
        // The + binds tighter than the ?:, so skill belongs to the first text only. Against an AI
        // with no persona found for voice_id, the line ends in "실력 맞춤"; with one found, it ends in
        // that persona's own skill.
        _head_sub->set_text(_vs_daruv() || !p.empty() ? "AI 선수 · 이번 판 상대 · " + skill
                                                      : "AI 선수 · 실력 맞춤");
    }
    if (_face) _face->ai_id = voice_id.empty() ? std::string(AiPlayers::DEFAULT) : voice_id;
}

// ---------------------------------------------------------------------------------------------
// Questions

bool ChatBox::_persona_goes() const {
    return is_operator && persona_on() && daruv_mode() == DaruvPersona::OWNER;
}

// Three routes in order of preference: the server when the connection is open, then local_ask,
// then a fixed line saying there is no information. A k outside the table is ignored.
void ChatBox::_ask_quick(int k) {
    if (k < 0 || k >= static_cast<int>(NetProtocol::HELPER_QUICK.size())) return;
    const std::string question = NetProtocol::HELPER_QUICK[static_cast<size_t>(k)];
    if (client && client->is_open()) {
        // Left unset, the persona is absent from the question, which differs from an operator's
        // persona that is switched on but empty.
        std::optional<std::string> p;
        if (_persona_goes()) p = persona();
        _send(NetMessages::helper_ask_quick(k, ShotInput::linear.load(), p));
        // In a room the server's "helper_thinking" brings the question back to everyone.
        if (!in_room_like()) add_line(my_login, question, "me");
        return;
    }
    if (local_ask) {
        // The order matters: local_ask may answer at once through say_daruv, which replaces the
        // waiting row. The question and that row must therefore already be in the log, or the
        // answer would come first and the waiting would start after it.
        add_line("나", question, "me");
        _start_waiting();
        local_ask(k);
        return;
    }
    add_line(DaruvSkill::NAME, DaruvLines::NO_INFO, "daruv");
}

void ChatBox::ask_daruv(const std::string& text) { _ask_text(text); }

void ChatBox::_ask_text(const std::string& text) {
    // A text that is empty after this step is dropped before the field is cleared, so the field
    // changes only when a question is really asked.
    const std::string t = ChatText::outgoing(text, NetProtocol::HELPER_TEXT_MAX);
    if (t.empty()) return;
    if (_field) _field->set_text("");
    if (client && client->is_open()) {
        std::optional<std::string> p;
        if (_persona_goes()) p = persona();
        _send(NetMessages::helper_ask_chat(t, p));
        if (!in_room_like()) add_line(my_login, t, "me");
        return;
    }
    add_line("나", t, "me");
    // Counting up before each use makes successive offline questions ask for successive fallback
    // lines, starting with 1. Typed questions do not go to local_ask, which only takes quick
    // question numbers.
    ++_pick;
    say_daruv(DaruvLines::chat_fallback(_pick));
}

void ChatBox::say_daruv(const std::string& text) {
    // The row is added before the signal, so listeners of daruv_said already find the answer in
    // the log.
    _daruv_line(DaruvSkill::NAME, text);
    daruv_said.emit(text);
}

// ---------------------------------------------------------------------------------------------
// The operator's mode and persona

void ChatBox::_refresh_operator_row() {
    if (!_op_row) return;
    // The old controls are only queued for deletion, so they are hidden first; otherwise they
    // would show beside the new ones added below. Deferring also keeps the child list intact
    // during this loop, and keeps a button alive while its own press is still being handled.
    for (Node* n : _op_row->children()) {
        if (auto* c = dynamic_cast<Control*>(n)) c->hide();
        n->queue_free();
    }
    const bool shown = is_operator && client;
    _op_row->set_visible(shown);
    if (!shown) return;
    const float fs = compact ? COMPACT_FS - 2 : FULL_FS - 2;
    auto button = [&](const std::string& text, const char* name) {
        Button* b = _op_row->add(std::make_unique<Button>(text, name));
        b->set_custom_minimum_size({0, BUTTON_H});
        b->set_font_size(fs);
        style_button(*b, AppColors::DARUV, AppColors::DARUV);
        return b;
    };
    const bool owner = daruv_mode() == DaruvPersona::OWNER;
    Button* mode = button(std::string("zu 모드: ") + (owner ? "주인" : "일반"), "Mode");
    // The button holds the mode as it was when the row was built and switches to the other one.
    // The row must therefore be built again after each change, or a second press would ask for the
    // same mode.
    mode->pressed.connect(this, [this, owner] {
        if (_press()) set_daruv_mode(owner ? DaruvPersona::NORMAL : DaruvPersona::OWNER);
    });
    // The persona controls appear only in owner mode, the one mode in which _persona_goes lets the
    // persona be sent.
    if (!owner) return;
    const bool on = persona_on();
    Button* sw = button(std::string("페르소나 ") + (on ? "켜짐" : "꺼짐"), "Persona");
    sw->pressed.connect(this, [this, on] {
        if (_press()) set_persona_on(!on);
    });
    Button* edit = button("고치기", "EditPersona");
    edit->pressed.connect(this, [this] {
        if (_press()) _edit_persona();
    });
    if (persona().empty()) {
        Label* note =
            _op_row->add(std::make_unique<Label>(AppFonts::keep_all(" (아직 비어 있어요)"), "Empty"));
        note->set_color(AppColors::MUTED);
        note->set_font_size(fs);
    }
}

void ChatBox::set_daruv_mode(const std::string& m) {
    const bool saved = DaruvPersona::set_mode(m);
    // Anything other than OWNER counts as NORMAL for the server and the notice.
    const std::string mode = m == DaruvPersona::OWNER ? DaruvPersona::OWNER : DaruvPersona::NORMAL;
    if (client) {
        // A value that is not a JSON object cannot take a named field, so it is replaced first.
        // The mode is recorded here even while the connection is closed; the message itself goes
        // out only on an open one.
        if (!client->resume_extra.is_object()) client->resume_extra = Json::Value::object();
        client->resume_extra["helper_mode"] = mode;
        if (client->is_open()) _send(NetMessages::helper_mode(mode));
    }
    add_line("", std::string("zu 모드: ") + (mode == DaruvPersona::OWNER ? OWNER_LINE : NORMAL_LINE), "sys");
    // A failed save does not undo the steps above: the server has been told and the notice stands,
    // and only the storing on this device is reported as failed.
    if (!saved) show_error("zu 모드를 이 기기에 저장하지 못했어요");
    _refresh_rows();
}

void ChatBox::set_persona_on(bool on) {
    if (!DaruvPersona::set_persona_on(on)) show_error("페르소나 설정을 이 기기에 저장하지 못했어요");
    _refresh_rows();
}

// _editor is a plain pointer that is not reset when the dialog goes away. The life token expires
// with the dialog, so test through this method before using the pointer.
ModalOverlay* ChatBox::persona_editor() const { return _editor_life.expired() ? nullptr : _editor; }

void ChatBox::_edit_persona() {
    // One editor at a time: a further request while the dialog still exists does nothing.
    if (persona_editor()) return;
    auto dlg = std::make_unique<ModalOverlay>("PersonaEditor");
    dlg->set_card_width(1000);
    dlg->card()->set_look(box_style(AppColors::SURFACE, AppColors::DARUV, 18, 2, 32));
    VBox* body = dlg->body();
    Label* title =
        body->add(std::make_unique<Label>(AppFonts::keep_all("내 zu 페르소나 (이 기기에만 저장)"), "Title"));
    title->set_font(AppFonts::title());
    title->set_font_size(34);
    title->set_color(AppColors::DARUV);
    TextEdit* field = body->add(std::make_unique<TextEdit>("Text"));
    field->set_custom_minimum_size({0, 360});
    field->set_font_size(26);
    field->set_wrap(true);
    field->set_text(persona());
    Button* save = body->add(std::make_unique<Button>("저장", "Save"));
    save->set_custom_minimum_size({0, BUTTON_H});
    AppButtons::apply(*save, "daruv");
    ModalOverlay* d = dlg.get();
    // d and field are captured as plain pointers. The dialog owns the field as well as this
    // button, so both exist whenever the button can be pressed.
    save->pressed.connect(this, [this, d, field] {
        if (!DaruvPersona::save_persona(field->text())) show_error("페르소나를 이 기기에 저장하지 못했어요");
        // The operator row shows a note while the persona is empty, so it has to follow the text
        // just saved.
        _refresh_rows();
        d->close();
    });
    // The box takes ownership here, which is why d was fetched before the move. The token is taken
    // before opening, so persona_editor already reports the dialog once it is open.
    _editor = add(std::move(dlg));
    _editor_life = _editor->life_token();
    _editor->open();
}
