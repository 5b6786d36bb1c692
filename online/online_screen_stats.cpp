// The stats page: an account's server record in tiles, the local record against the companion, the
// recent games, and for the player's own record the local block list and the account actions.
#include <cstdio>

#include "ai/ai_players.h"
#include "chat/chat_box.h"
#include "engine/canvas.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "game/offline/ai_records.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/shown_text.h"
#include "ui/app_fonts.h"

namespace {

// Gives three decimals in every case, so 0.5 becomes "0.500" and averages line up in the list.
std::string fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// A thin separator line of the recent games.
class Rule : public Widget {
public:
    // The minimum width is 0 because the containing column sets the width; the height of 2 matches
    // the box drawn below, and the two must change together.
    explicit Rule(Color c) : Widget("Rule"), _c(c) {
        set_mouse_filter(MouseFilter::IGNORE);
        set_custom_minimum_size({0, 2});
    }

protected:
    void draw_widget(Canvas& canvas) override { canvas.draw_box({0, 0, size().x, 2}, BoxStyle::filled(_c)); }

private:
    Color _c;
};

}  // namespace

// A null parent puts the tile straight on _root. The returned panel belongs to its parent and is
// handed back so that a caller can add to it, as the companion tile does with its tooltip.
PanelContainer* OnlineScreen::_tile(Node* parent, const std::string& name, const std::string& caption,
                                    const std::string& value, Color value_col, Color border) {
    auto p = std::make_unique<PanelContainer>(name);
    p->set_look(ChatBox::box_style(AppColors::SURFACE, border, 16, 2, AppSpace::PAD));
    p->set_h_expand(true);
    PanelContainer* tile = (parent ? parent : _root)->add(std::move(p));
    VBox* col = tile->add_new<VBox>();
    col->set_gap(AppSpace::TIGHT);
    // A border other than the default LINE also colours the caption. All four components are
    // compared, so even a different alpha counts as an own border.
    const bool own_border = !(border.r == AppColors::LINE.r && border.g == AppColors::LINE.g &&
                              border.b == AppColors::LINE.b && border.a == AppColors::LINE.a);
    Label* cap = col->add_new<Label>(caption, "Caption");
    cap->set_font_size(26);
    cap->set_color(own_border ? border : DIM);
    cap->set_align(HAlign::CENTER);
    Label* val = col->add_new<Label>(value, "Value");
    val->set_font_size(64);
    AppFonts::as_number(*val);
    val->set_color(value_col);
    val->set_align(HAlign::CENTER);
    return tile;
}

void OnlineScreen::_on_stats(const Value& m) {
    stats_view = _object_at(m, "stats");
    // A message without "mine" counts as the player's own record and therefore replaces the
    // profile too.
    _mine = Json::boolean(m, "mine", true);
    if (_mine) {
        // The room page reads its average from this profile, so another account's record must not
        // reach it.
        profile = stats_view;
        _note(profile);
    }
    // During a match the data is stored but the page is left alone.
    if (!game) _show_stats();
}

// Builds the page from stats_view and _mine without asking the server, which lets the unblock
// buttons call it again to refresh the list.
void OnlineScreen::_show_stats() {
    page = "stats";
    _clear();
    const NetMessages::Profile rec = NetMessages::Profile::from_json(stats_view);
    // Texts from the server are drawn as plain text.
    const std::string nick = ShownText::plain(Json::str(stats_view, "nick", ""));
    _set_top(_mine ? "내 기록" : nick + " 님 기록", "◀ 돌아가기");
    chat->hide();

    // Tiles.
    HBox* tiles = _row();
    tiles->set_name("tiles");
    _tile(tiles, "tile_games", "경기", std::to_string(rec.games));
    std::string wl = std::to_string(rec.wins) + " · " + std::to_string(rec.losses);
    // Draws appear only when there are some: 3 wins, 2 losses and 1 draw read "3 · 2 · 1무",
    // without the draw "3 · 2".
    if (rec.draws > 0) wl += " · " + std::to_string(rec.draws) + "무";
    _tile(tiles, "tile_wl", "승 · 패", wl);
    _tile(tiles, "tile_avg", "애버리지", fixed3(rec.average), GOLD);
    _tile(tiles, "tile_high", "하이런", std::to_string(rec.high_run));
    if (_mine) {
        // This device's record against the companion, read afresh each time the page is built.
        AiRecords records;
        const std::string vs = std::to_string(records.get_value("human_wins")) + " · " +
                               std::to_string(records.get_value("ai_wins"));
        PanelContainer* t = _tile(tiles, "tile_daruv", "zu와", vs, AppColors::FG, AppColors::DARUV);
        t->set_tooltip("zu와 전적: " + records.summary() + " (이 기기에서 친 판)");
    }

    // Recent games.
    VBox* recent = _card(nullptr, 0, AppColors::LINE, 22);
    recent->parent()->set_name("recent");
    // The caption promises the newest game first, yet nothing here sorts: the rows keep the order
    // of the received list, numbered from 1.
    _label(rec.recent.empty() ? "최근 경기" : "최근 경기 (가장 최근부터)", 26, DIM, recent);
    if (rec.recent.empty()) _label("아직 기록된 경기가 없어요.", 28, DIM, recent);
    for (size_t i = 0; i < rec.recent.size(); ++i) {
        const NetMessages::RecentGame& g = rec.recent[i];
        HBox* row = _row(recent);
        row->set_name("recent_" + std::to_string(i));
        Label* no = _line(std::to_string(i + 1), 30, DIM, row);
        no->set_h_expand(false);
        no->set_custom_minimum_size({80, 0});
        _line("애버리지 " + fixed3(g.avg), 30, AppColors::FG, row, HAlign::CENTER);
        if (!g.ai.empty()) {
            // The base name serves twice, for the shown name and for looking up the id that picks
            // the colour, so both refer to the same player.
            const std::string base = AiPlayers::base_name(ShownText::plain(g.ai));
            HBox* box = row->add_new<HBox>("recent_ai_" + std::to_string(i));
            Label* name =
                _line(AiPlayers::shown(base), 28, AppColors::ai(AiPlayers::get_by_name(base).id), box);
            name->set_cut(false);
            name->set_h_expand(false);
        }
        // The colour test uses the result as received, while the drawn text goes through
        // ShownText::plain().
        Label* r = _line(ShownText::plain(g.r), 32, g.r == "승" ? GOLD : DIM, row, HAlign::RIGHT);
        r->set_h_expand(false);
        r->set_cut(false);
        r->set_custom_minimum_size({80, 0});
        recent->add(std::make_unique<Rule>(AppColors::LINE));
    }

    if (_mine) {
        // The record's own login is preferred; without that key the connected client's is used,
        // and without a client the text is empty.
        const std::string login =
            ShownText::plain(Json::has(stats_view, "login") ? rec.login : (client ? client->login : ""));
        const std::string own_nick = Json::has(stats_view, "nick") ? nick : ShownText::plain(my_nick);
        _label("로그인 아이디 " + login + " (나만 보여요 · 남에게는 별명 '" + own_nick + "'만 보여요)", 24,
               DIM)
            ->set_name("login_line");
    }
    _label(
        "기록은 경기 결과 숫자만 저장해요. 상대는 내부 번호로만 이어지고, 아이디 글자는 남기지 않아요. "
        "계정이 지워지면 "
        "그 경기 기록도 지워져요. 3개월 동안 들어오지 않거나 탈퇴하면 계정이 지워져요.",
        24, DIM)
        ->set_name("privacy");
    // Placed before the early return, so that another player's page has a status line as well.
    _status_label();
    if (!_mine) return;

    // The block list of this device.
    const std::vector<std::string> blocked = ChatBox::blocked_list();
    if (!blocked.empty()) {
        _label("차단한 사람 (내 기기에만 저장)", 26, DIM)->set_name("blocked_caption");
        for (size_t i = 0; i < blocked.size(); ++i) {
            // Each handler needs its own copy, since the list is gone by the time of a press. It
            // keeps the stored spelling for unblock(); only the label is converted for display.
            const std::string who = blocked[i];
            HBox* row = _row();
            row->set_name("blocked_" + std::to_string(i));
            _line(ShownText::plain(who), 30, AppColors::FG, row);
            _button(
                "차단 풀기",
                [this, who] {
                    // The order matters: the rebuild runs first so that the row disappears, and
                    // the error is set afterwards so that it lands on the new page's status line.
                    const bool ok = ChatBox::unblock(who);
                    _show_stats();
                    if (!ok) _set_status(UNBLOCK_FAILED, true);
                },
                row, 260)
                ->set_name("unblock_" + std::to_string(i));
        }
    }

    // Account actions.
    HBox* acts = _row();
    acts->set_name("account_row");
    _button(
        "별명 바꾸기 (하루 한 번)", [this] { _show_nick(false); }, acts)
        ->set_name("nick_change");
    _button(
        "로그아웃", [this] { _logout(); }, acts)
        ->set_name("logout");
    // A press only opens the page from _show_delete(); no request to remove the account is sent
    // from here.
    Button* del = _button(
        "탈퇴하기", [this] { _show_delete(); }, acts);
    del->set_name("delete");
    _outline(del, AppColors::a(AppColors::WARN, 0.8f), AppColors::WARN);
}
