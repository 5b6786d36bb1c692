// The message catalogue: every builder writes exactly its keys, in order, with the values the server
// expects; the readers of the server's match messages take their defaults and refuse impossible seats,
// ids and layouts.
#include "net/net_messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using NM = NetMessages;
using V = NetProtocol::Value;
using M = NetProtocol::Message;

// Parses a JSON literal of a test. A typing error in the literal is reported with its text, and
// the test goes on with whatever the parser returned; ASSERT_TRUE cannot be used here because it
// needs a function that returns void.
V js(const std::string& text) {
    bool ok = false;
    V v = Json::parse(text, &ok);
    EXPECT_TRUE(ok) << text;
    return v;
}

// One builder call and the exact text it must encode to; the name only identifies the row when it
// fails.
struct BuildCase {
    const char* name;
    M message;
    std::string text;
};

// Compares whole encoded strings, so a missing key, an extra key, another key order or another
// number format (-90 instead of -90.0) fails the row.
TEST(NetCatalogue, ClientMessagesCarryExactlyTheirFieldsInOrder) {
    // The last argument is the power, which is sent beside the six shot fields. In the two shot
    // rows "t" and "seq" follow these fields, so the expected text does not begin with "t" as the
    // other messages do.
    const M input = NetProtocol::shot_input(
        {.stroke = 2, .aim_deg = -90.0, .speed = 2.5, .side = 0.25, .vert = -0.5, .elevation_deg = 3.0}, 0.5);
    // Written with "pts" before "nums", while the owner view row expects "nums" first: a Value
    // does not keep the order in which its keys were written, a Message does. Only the keys of the
    // outer message are therefore in the builder's order.
    const V lines = js(R"([{"kind":"cue","pts":[[0.1,0.2]],"nums":[]}])");
    // One syllable more than the 20 characters a title may have. Each syllable takes three bytes
    // in UTF-8, so a cut that counted bytes would stop far earlier than the expected text.
    const std::string long_title = "가나다라마바사아자차카타파하가나다라마바사";  // 21 syllables
    // The limits are crossed on purpose: a 70 character code leaves as 64, a 25 character password
    // as 20, chat of 130 as 120, match chat of 90 as 80, a persona of 2100 as 2000 and quick
    // question 9 as 3. Ids, nicks and chat lose their outer blanks, passwords keep them. Text that
    // is blank after trimming gives "{}", the sign that there is nothing to send. At the break a
    // side of -0.3 goes out as -1.0, and without that argument there is no "break_side" key.
    const std::vector<BuildCase> cases = {
        {"resume", NM::resume("tok", "owner"), R"({"t":"resume","token":"tok","helper_mode":"owner"})"},
        {"ping", NM::ping(), R"({"t":"ping"})"},
        {"login strips the id, not the password", NM::login("  zu_01 ", " pw pw ", "normal"),
         R"({"t":"login","login":"zu_01","pw":" pw pw ","helper_mode":"normal"})"},
        {"register", NM::register_account("zu01", "secret1", "owner", " 다루 "),
         R"({"t":"register","login":"zu01","pw":"secret1","helper_mode":"owner","nick":"다루","age14":true})"},
        {"register with codes",
         NM::register_account("zu01", "secret1", "normal", "다루", "INV", std::string(70, 'c')),
         R"({"t":"register","login":"zu01","pw":"secret1","helper_mode":"normal","nick":"다루","age14":true,)"
         R"("invite":"INV","code":")" +
             std::string(64, 'c') + "\"}"},
        {"guest", NM::guest(), R"({"t":"guest","age14":true})"},
        {"logout", NM::logout("tok"), R"({"t":"logout","token":"tok"})"},
        {"set_nick", NM::set_nick(" 새별명\t"), R"({"t":"set_nick","nick":"새별명"})"},
        {"delete_account", NM::delete_account(" x "), R"({"t":"delete_account","pw":" x "})"},
        {"stats", NM::stats(), R"({"t":"stats"})"},
        {"lobby", NM::lobby(), R"({"t":"lobby"})"},
        {"room_create from the page", NM::room_create("즐겜", "", 15, 40, true, false, true),
         R"({"t":"room_create","title":"즐겜","pw":"","settings":{"target":15,"shot_time":40},)"
         R"("aim_line":true,"ghost_ball":false,"assist_line":true})"},
        {"room_create cuts by character",
         NM::room_create(long_title, std::string(25, 'p'), 10, 0, false, false, false),
         R"({"t":"room_create","title":")" + NetProtocol::cut(long_title, 20) + R"(","pw":")" +
             std::string(20, 'p') +
             R"(","settings":{"target":10,"shot_time":0},"aim_line":false,"ghost_ball":false,"assist_line":false})"},
        {"room_create against the companion", NM::room_create_titled(""),
         R"({"t":"room_create","title":""})"},
        {"room_create scripted", NM::room_create_titled("시험 방"),
         R"({"t":"room_create","title":"시험 방"})"},
        {"room_join", NM::room_join(12), R"({"t":"room_join","room":12})"},
        {"room_join with a password", NM::room_join(12, std::string(" 1 ")),
         R"({"t":"room_join","room":12,"pw":" 1 "})"},
        {"room_leave", NM::room_leave(), R"({"t":"room_leave"})"},
        {"room_start", NM::room_start(), R"({"t":"room_start"})"},
        {"room_kick", NM::room_kick("손님12"), R"({"t":"room_kick","nick":"손님12"})"},
        {"invite", NM::invite("친구"), R"({"t":"invite","nick":"친구"})"},
        {"invite_ai", NM::invite_ai("daruv"), R"({"t":"invite_ai","ai":"daruv"})"},
        {"chat lobby", NM::chat("lobby", "  안녕 "), R"({"t":"chat","scope":"lobby","text":"안녕"})"},
        {"chat match goes out as room", NM::chat("match", "굿샷"),
         R"({"t":"chat","scope":"room","text":"굿샷"})"},
        {"chat cut to 120 characters", NM::chat("room", std::string(130, 'a')),
         R"({"t":"chat","scope":"room","text":")" + std::string(120, 'a') + "\"}"},
        {"chat of blanks sends nothing", NM::chat("lobby", " \n "), "{}"},
        {"match chat", NM::match_chat("한 줄\n두 줄\r\n"),
         R"({"t":"chat","scope":"room","text":"한 줄 두 줄"})"},
        {"match chat cut to 80", NM::match_chat(std::string(90, 'z')),
         R"({"t":"chat","scope":"room","text":")" + std::string(80, 'z') + "\"}"},
        {"helper quick", NM::helper_ask_quick(2, true),
         R"({"t":"helper_ask","kind":"quick","quick":2,"linear":true})"},
        {"helper quick clamped", NM::helper_ask_quick(9, false),
         R"({"t":"helper_ask","kind":"quick","quick":3,"linear":false})"},
        {"helper quick with persona", NM::helper_ask_quick(0, false, std::string("친절하게")),
         R"({"t":"helper_ask","kind":"quick","quick":0,"linear":false,"persona":"친절하게"})"},
        {"helper chat", NM::helper_ask_chat(" 어디 쳐? "),
         R"({"t":"helper_ask","kind":"chat","text":"어디 쳐?"})"},
        {"helper chat persona cut to 2000", NM::helper_ask_chat("왜?", std::string(2100, 'p')),
         R"({"t":"helper_ask","kind":"chat","text":"왜?","persona":")" + std::string(2000, 'p') + "\"}"},
        {"helper chat empty sends nothing", NM::helper_ask_chat("   "), "{}"},
        {"helper_mode owner", NM::helper_mode("owner"), R"({"t":"helper_mode","mode":"owner"})"},
        {"helper_mode other", NM::helper_mode("boss"), R"({"t":"helper_mode","mode":"normal"})"},
        {"shot", NM::shot(input, 4),
         R"({"aim_deg":-90.0,"speed":2.5,"side":0.25,"vert":-0.5,"elev":3.0,"stroke":2,"power":0.5,"t":"shot","seq":4})"},
        {"shot at the break", NM::shot(input, 0, -0.3),
         R"({"aim_deg":-90.0,"speed":2.5,"side":0.25,"vert":-0.5,"elev":3.0,"stroke":2,"power":0.5,)"
         R"("t":"shot","seq":0,"break_side":-1.0})"},
        {"resign", NM::resign(), R"({"t":"resign"})"},
        {"owner undo", NM::owner_tool_undo(), R"({"t":"owner_tool","kind":"undo"})"},
        {"owner clear", NM::owner_tool_clear(), R"({"t":"owner_tool","kind":"clear"})"},
        {"owner view", NM::owner_tool_view(lines),
         R"({"t":"owner_tool","kind":"view","lines":[{"kind":"cue","nums":[],"pts":[[0.1,0.2]]}]})"},
        {"owner view of no list", NM::owner_tool_view(V(5)),
         R"({"t":"owner_tool","kind":"view","lines":[]})"},
    };
    // EXPECT rather than ASSERT, so one wrong builder does not hide the rows after it.
    for (const auto& c : cases) EXPECT_EQ(NetProtocol::encode(c.message), c.text) << c.name;
}

// room_set() gets the present settings and one key, and builds a message that carries the next
// value of that key alone, so the other settings are not sent back.
TEST(NetCatalogue, RoomSetStepsOneSettingFromThePresentOnes) {
    // settings is the JSON text of what the room has now, key the setting to step, and text the
    // whole message expected.
    struct Case {
        const char* name;
        std::string settings;
        std::string key;
        std::string text;
    };
    // Lists step forward and wrap: target 10 gives 15 and 30 gives 5; cloth goes from normal to
    // slow to fast. An absent key first takes its default, so no shot_time counts as 60, the last
    // length, and steps to 0. A value that is present but not on the list goes to the first entry:
    // target 7 gives 5, shot_time 45 gives 0. Switches flip, and one of the wrong type counts as
    // on, so assist_line "x" gives false. An unknown key gives "{}".
    const std::vector<Case> cases = {
        {"target steps", R"({"target":10})", "target", R"({"t":"room_set","settings":{"target":15}})"},
        {"target wraps", R"({"target":30})", "target", R"({"t":"room_set","settings":{"target":5}})"},
        {"target absent is 10", "{}", "target", R"({"t":"room_set","settings":{"target":15}})"},
        {"target off the list steps to the first", R"({"target":7})", "target",
         R"({"t":"room_set","settings":{"target":5}})"},
        {"target that is no number steps to the first", R"({"target":"x"})", "target",
         R"({"t":"room_set","settings":{"target":5}})"},
        {"cloth steps", R"({"cloth":"normal"})", "cloth", R"({"t":"room_set","settings":{"cloth":"slow"}})"},
        {"cloth wraps", R"({"cloth":"slow"})", "cloth", R"({"t":"room_set","settings":{"cloth":"fast"}})"},
        {"cloth as number steps to the first", R"({"cloth":2})", "cloth",
         R"({"t":"room_set","settings":{"cloth":"fast"}})"},
        {"cloth absent is normal", "{}", "cloth", R"({"t":"room_set","settings":{"cloth":"slow"}})"},
        {"shot time absent is 60", "{}", "shot_time", R"({"t":"room_set","settings":{"shot_time":0}})"},
        {"shot time steps", R"({"shot_time":30})", "shot_time",
         R"({"t":"room_set","settings":{"shot_time":40}})"},
        {"shot time off the list steps to the first", R"({"shot_time":45})", "shot_time",
         R"({"t":"room_set","settings":{"shot_time":0}})"},
        {"chat flips", R"({"chat":true})", "chat", R"({"t":"room_set","settings":{"chat":false}})"},
        {"assist inside settings", R"({"ghost_ball":false})", "ghost_ball",
         R"({"t":"room_set","settings":{"ghost_ball":true}})"},
        {"aim line absent is on", "{}", "aim_line", R"({"t":"room_set","settings":{"aim_line":false}})"},
        {"assist line", R"({"assist_line":"x"})", "assist_line",
         R"({"t":"room_set","settings":{"assist_line":false}})"},
        {"unknown key", "{}", "colour", "{}"},
    };
    // The settings go through js() and arrive as a Value, the form in which received settings are
    // held.
    for (const auto& c : cases)
        EXPECT_EQ(NetProtocol::encode(NM::room_set(js(c.settings), c.key)), c.text) << c.name;
}

TEST(NetCatalogue, RoomSettingsDefaultsDifferBetweenRoomPageAndMatch) {
    // A null Value stands for settings that did not come at all: every field takes its default and
    // nothing is refused.
    const auto page = NM::RoomSettings::from_json(V());
    EXPECT_EQ(std::tie(page.target, page.cloth, page.shot_time),
              std::make_tuple(10, std::string("normal"), 60));
    // The second argument selects the defaults of a match, where an absent shot_time reads as 0
    // instead of the room page's 60.
    const auto match = NM::RoomSettings::from_json(V(), true);
    EXPECT_EQ(match.shot_time, 0);
    EXPECT_TRUE(match.chat && match.aim_line && match.ghost_ball && match.assist_line);
    // Mixes valid and invalid fields in one object, to show that each is judged alone: the bad
    // clock length and the bad ghost_ball fall back while target, cloth and the two switches are
    // kept.
    const auto s = NM::RoomSettings::from_json(
        js(R"({"target":25,"cloth":"fast","shot_time":45,"chat":false,"aim_line":false,"ghost_ball":0})"));
    EXPECT_EQ(s.target, 25);
    EXPECT_EQ(s.cloth, "fast");
    EXPECT_EQ(s.shot_time, 60);  // 45 is not one of the clock lengths
    EXPECT_FALSE(s.chat || s.aim_line);
    EXPECT_TRUE(s.ghost_ball);  // wrong type: default
}

// A valid snapshot to break one field at a time.
std::string snapshot(const std::string& patch_key = "", const std::string& patch = "") {
    // The raw string needs the delimiter J because the name "zu (AI)" contains a closing
    // parenthesis followed by a quote, which would end a plain one. The clock is 30 inside the
    // settings and 40 beside them, so a reader that mixes up the two is noticed.
    V j = js(R"J({"id":41,"you":1,"seq":3,"settings":{"shot_time":30,"chat":false},"shot_time":40,
        "vs_ai":true,"ai_id":"daruv","time_left":12.5,"cloth":2,
        "state":{"target":10,"names":["나","zu (AI)"],"current":1,"scores":[2,3]},
        "balls":[{"id":0,"x":0.5,"y":0.1},{"id":1,"x":-0.5,"y":0},{"id":2,"x":0,"y":0.3}],
        "away":[false,true]})J");
    // The patch is JSON text that replaces the field, or adds it when the base has none, as with
    // break_pending. The word DELETE is no JSON and stands for removing the key.
    if (!patch_key.empty()) {
        if (patch == "DELETE") j.erase(patch_key);
        else j[patch_key] = js(patch);
    }
    // Returned as text, so that it can be parsed alone or pasted into a larger message, as the
    // error and match_start checks further down do.
    return Json::dump(j);
}

TEST(NetCatalogue, SnapshotReadsEveryField) {
    std::string err;
    // from_json() returns a snapshot in either case; whether the message was accepted is told by
    // err alone, which stays empty on success.
    const auto s = NM::MatchSnapshot::from_json(js(snapshot()), &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(s.id, 41);
    EXPECT_EQ(s.you, 1);
    EXPECT_EQ(s.seq, 3);
    EXPECT_TRUE(s.has_settings);
    EXPECT_EQ(s.settings.shot_time, 30);
    EXPECT_FALSE(s.settings.chat);
    // The clock beside the settings, 40, not the 30 inside them.
    EXPECT_EQ(s.shot_time, 40);
    EXPECT_TRUE(s.vs_ai);
    EXPECT_EQ(s.ai_id, "daruv");
    EXPECT_FALSE(s.break_pending);  // seq 3
    EXPECT_EQ(s.time_left, 12.5);
    EXPECT_EQ(s.cloth, 2);
    EXPECT_EQ(s.state.player_names[1], "zu (AI)");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // template brackets.
    EXPECT_EQ(s.state.scores, (std::array<int, 2>{2, 3}));
    ASSERT_EQ(s.balls.size(), 3u);
    EXPECT_EQ(s.away, (std::array<bool, 2>{false, true}));
}

// Separates fields that may be missing from fields without which the match cannot be shown. An
// absent id, away or time_left takes a default, while a bad seat, seq, cloth, ball set or state
// refuses the whole snapshot.
TEST(NetCatalogue, SnapshotDefaultsAndRefusals) {
    // check looks at the fields a row is about and may be nullptr, as in the refused rows, where
    // only err matters. It is a plain function pointer, so its lambdas cannot capture anything.
    struct Case {
        const char* name;
        std::string key, patch;
        bool fails;
        void (*check)(const NM::MatchSnapshot&);
    };
    // Each row changes one field of the valid snapshot, so a refusal can only come from that
    // field. The upper limits are tried one step beyond: seat 2 where 0 and 1 exist, cloth 3 where
    // 2 is accepted. A negative time_left is not refused: -3 reads as -1.0, the same as an absent
    // one.
    const std::vector<Case> cases = {
        {"no id counts as another match", "id", "DELETE", false,
         [](const NM::MatchSnapshot& s) { EXPECT_EQ(s.id, -1); }},
        {"no settings: shot_time not read", "settings", "DELETE", false,
         [](const NM::MatchSnapshot& s) {
             // The base still has shot_time 40 beside the deleted settings, yet -1 is expected:
             // that field counts only when settings came too. The settings themselves then hold
             // the defaults of a match, with a clock of 0.
             EXPECT_FALSE(s.has_settings);
             EXPECT_EQ(s.shot_time, -1);
             EXPECT_EQ(s.settings.shot_time, 0);
         }},
        {"seq 0 means the break", "seq", "0", false,
         [](const NM::MatchSnapshot& s) { EXPECT_TRUE(s.break_pending); }},
        {"break_pending given", "break_pending", "true", false,
         [](const NM::MatchSnapshot& s) { EXPECT_TRUE(s.break_pending); }},
        {"no time_left: full clock", "time_left", "DELETE", false,
         [](const NM::MatchSnapshot& s) { EXPECT_EQ(s.time_left, -1.0); }},
        {"no away", "away", "DELETE", false,
         [](const NM::MatchSnapshot& s) {
             EXPECT_EQ(s.away, (std::array<bool, 2>{false, false}));
         }},
        {"not against an AI: no ai id", "vs_ai", "false", false,
         [](const NM::MatchSnapshot& s) { EXPECT_EQ(s.ai_id, ""); }},
        {"seat 2", "you", "2", true, nullptr},
        {"seat absent", "you", "DELETE", true, nullptr},
        {"seat text", "you", R"("0")", true, nullptr},
        {"seq negative", "seq", "-1", true, nullptr},
        {"seq absent", "seq", "DELETE", true, nullptr},
        {"cloth 3", "cloth", "3", true, nullptr},
        {"cloth text", "cloth", R"("slow")", true, nullptr},
        {"two balls", "balls", R"([{"id":0,"x":0.5},{"id":1,"x":-0.5}])", true, nullptr},
        {"no balls", "balls", "DELETE", true, nullptr},
        {"ball id 5", "balls", R"([{"id":0,"x":0.5},{"id":1,"x":-0.5},{"id":5}])", true, nullptr},
        {"state with seat 4", "state", R"({"current":4})", true, nullptr},
        {"away of three", "away", "[false,false,true]", true, nullptr},
        {"negative time_left: full clock", "time_left", "-3", false,
         [](const NM::MatchSnapshot& s) { EXPECT_EQ(s.time_left, -1.0); }},
    };
    for (const auto& c : cases) {
        // A fresh err for each row, so that text left by a refused row cannot count against the
        // next one.
        std::string err;
        const auto s = NM::MatchSnapshot::from_json(js(snapshot(c.key, c.patch)), &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name << ": " << err;
        if (c.check) c.check(s);
    }
    std::string err;
    // A message that is no object at all must be refused as well, not read as a snapshot made of
    // defaults.
    NM::MatchSnapshot::from_json(V(3), &err);
    EXPECT_FALSE(err.empty());
}

// A shot result as the server writes it, built with the protocol's own writers.
V shot_result_msg() {
    // Three balls with the ids 0 to 2, the full set a shot needs. The positions lie on the table,
    // since the reader refuses a "before" outside it.
    std::vector<BallState> before(3);
    const Vec2 p[3] = {{-0.71, 0.1825}, {-0.71, 0.0}, {0.71, 0.0}};
    for (int i = 0; i < 3; ++i) before[i].id = i, before[i].pos = p[i];
    std::vector<BallState> after = before;
    // Only ball 0 moves, so the first and the last frame can be told apart by its position.
    after[0].pos = Vec2{0.3, -0.2};
    ShotResult r;
    // The shortest recording with a movement in it: two frames, at 0 and at 1/60 s, the second one
    // at the very end of the shot.
    r.duration = 1.0 / 60.0;
    r.frames.resize(2);
    r.frames[0].balls = before;
    r.frames[1].t = r.duration;
    r.frames[1].balls = after;
    ShotEvent e;
    e.ball_a = 0;
    e.speed = 2.0;
    r.events.push_back(e);
    ShotVerdict v;
    v.reason = "두 번째 공을 못 맞힘";
    v.first_object_id = 2;
    MatchState m;
    // The turn passes to seat 1 while the shot is by seat 0, so a reader that confuses "by" with
    // the state's current player is noticed.
    m.current = 1;
    M msg = M::object();
    msg["t"] = "shot_result";
    msg["match"] = 41;
    msg["seq"] = 3;
    msg["by"] = 0;
    // Power 0.6 differs from the 0.5 that is read when the field is absent, so the test shows that
    // the sent value was used.
    msg["input"] = NetProtocol::shot_input(
        {.stroke = 1, .aim_deg = 10.0, .speed = 3.0, .side = 0.1, .vert = 0.0, .elevation_deg = 2.0}, 0.6);
    msg["before"] = NetProtocol::balls_to_json(before);
    msg["result"] = NetProtocol::result_to_json(r);
    msg["after"] = NetProtocol::balls_to_json(after);
    msg["verdict"] = NetProtocol::verdict_to_json(v);
    msg["state"] = NetProtocol::match_to_json(m);
    // Encoding and decoding again turns the ordered Message into the Value that a listener gets,
    // with the numbers as they come off the wire.
    return NetProtocol::decode(NetProtocol::encode(msg));
}

TEST(NetCatalogue, ShotResultReadsTheWholeShot) {
    std::string err;
    const auto r = NM::ShotResultMsg::from_json(shot_result_msg(), &err);
    EXPECT_EQ(err, "");
    // The message has no shot_time, which reads as -1 and so differs from a clock of 0.
    EXPECT_EQ(std::tie(r.match, r.seq, r.by, r.shot_time), std::make_tuple(41, 3, 0, -1));
    // The doubles are compared without tolerance, so they must come through the JSON text
    // unchanged.
    EXPECT_EQ(
        std::tie(r.shot.aim_deg, r.shot.speed, r.shot.side, r.shot.elevation_deg, r.shot.stroke, r.power),
        std::make_tuple(10.0, 3.0, 0.1, 2.0, 1, 0.6));
    // ASSERT, because the next line indexes the second frame.
    ASSERT_EQ(r.result.frames.size(), 2u);
    EXPECT_EQ(r.result.frames[1].balls[0].pos, (Vec2{0.3, -0.2}));
    EXPECT_EQ(r.result.events.size(), 1u);
    EXPECT_EQ(r.after.size(), 3u);
    EXPECT_EQ(r.verdict.reason, "두 번째 공을 못 맞힘");
    // The state is kept as JSON in the record, and whoever needs it decodes it with
    // match_from_json().
    EXPECT_EQ(NetProtocol::match_from_json(r.state).current, 1);
}

// A shot result is accepted or refused as a whole: one impossible part, however deep, sets err.
// The first two rows are the counter-check that the unchanged message and one without power pass.
TEST(NetCatalogue, ShotResultAndTurnTimeoutRefuseBadSeatsAndRecords) {
    struct Case {
        const char* name;
        const char* key;
        std::string patch;
        bool fails;
    };
    // Here the match id is required, unlike in a snapshot, where an absent one reads as -1. The
    // other refused rows each break one nested record: ball 0 listed twice, a ball at x = 3 beyond
    // the table, ball id 4 in the recording, first ball 9 in the verdict and three scores for two
    // players.
    const std::vector<Case> cases = {
        {"as sent", "", "", false},
        {"power optional", "input", R"({"aim_deg":1,"speed":2,"side":0,"vert":0,"elev":0,"stroke":0})",
         false},
        {"shooter seat 2", "by", "2", true},
        {"no match id", "match", "DELETE", true},
        {"stroke 7", "input", R"({"stroke":7})", true},
        {"after with a repeated ball", "after", R"([{"id":0,"x":0.5},{"id":0,"x":-0.5}])", true},
        {"before outside the table", "before", R"([{"id":0,"x":3,"y":0}])", true},
        {"result with ball id 4", "result", R"({"ids":[4],"nf":0,"f":[]})", true},
        {"verdict first ball 9", "verdict", R"({"first":9})", true},
        {"state with three scores", "state", R"({"scores":[1,2,3]})", true},
    };
    for (const auto& c : cases) {
        V j = shot_result_msg();
        // The row with an empty key leaves the message as it was sent.
        if (*c.key) {
            if (c.patch == "DELETE") j.erase(c.key);
            else j[c.key] = js(c.patch);
        }
        std::string err;
        const auto r = NM::ShotResultMsg::from_json(j, &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name << ": " << err;
        // The patch replaced the whole input, so the 0.6 of the base is gone and 0.5 can only be
        // the default.
        if (std::string(c.name) == "power optional") {
            EXPECT_EQ(r.power, 0.5);
        }
    }

    std::string err;
    // A turn that ran out of time has no shot: only the match, seq, seat, verdict and state are
    // read.
    auto t = NM::TurnTimeout::from_json(
        js(R"({"t":"turn_timeout","match":5,"seq":9,"by":1,"verdict":{"reason":"시간 초과"},
        "state":{"current":0}})"),
        &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(std::tie(t.match, t.seq, t.by), std::make_tuple(5, 9, 1));
    EXPECT_EQ(t.verdict.reason, "시간 초과");
    // err was empty just before, so text in it now comes from this call, which gave seat -1.
    t = NM::TurnTimeout::from_json(js(R"({"match":5,"seq":9,"by":-1})"), &err);
    EXPECT_FALSE(err.empty());
}

// winner has four meanings to keep apart: 0 and 1 are seats, -1 is a draw, and -2 says that the
// message named none.
TEST(NetCatalogue, MatchEndDefaultsAndWinner) {
    struct Case {
        const char* name;
        std::string json;
        bool fails, over;
        int winner;
        std::string reason;
    };
    // The refused rows are checked in full too. With winner 2, or with winner 0 but no match id,
    // the result still holds -2 and the default reason, so a caller that ignores err does not see
    // a winner.
    const std::vector<Case> cases = {
        {"plain", R"({"match":3,"state":{"over":true}})", false, true, -2, "경기 끝"},
        {"draw", R"({"match":3,"winner":-1,"reason":"상대 기권"})", false, false, -1, "상대 기권"},
        {"winner 1", R"({"match":3,"winner":1})", false, false, 1, "경기 끝"},
        {"winner 2", R"({"match":3,"winner":2})", true, false, -2, "경기 끝"},
        {"no match", R"({"winner":0})", true, false, -2, "경기 끝"},
    };
    for (const auto& c : cases) {
        std::string err;
        const auto e = NM::MatchEnd::from_json(js(c.json), &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name;
        EXPECT_EQ(e.over, c.over) << c.name;
        EXPECT_EQ(e.winner, c.winner) << c.name;
        EXPECT_EQ(e.reason, c.reason) << c.name;
    }
    // err may be left out. The profile stays JSON and is flagged by has_profile, so a message
    // without one can be told from one with an empty profile.
    const auto e = NM::MatchEnd::from_json(js(R"({"match":1,"profile":{"games":3}})"));
    EXPECT_TRUE(e.has_profile);
    EXPECT_EQ(Json::integer(e.profile, "games", 0), 3);
}

TEST(NetCatalogue, LobbyRoomAndPeopleRowsTakeTheirDefaults) {
    std::string err;
    // The first row fills its fields and the second has an id alone, which is enough for a row to
    // be kept.
    auto lobby =
        NM::Lobby::from_json(js(R"({"t":"lobby","rooms":[{"id":4,"title":"초보방","locked":true,"count":2,
        "settings":{"target":15}},{"id":9}],"online":12,"ai":3,"you":{"profile":{"nick":"나","games":5,"average":0.75,
        "recent":[{"avg":0.5,"ai":"zu","r":"승"},7]}}})"),
                             &err);
    EXPECT_EQ(err, "");
    ASSERT_EQ(lobby.rooms.size(), 2u);
    EXPECT_EQ(std::tie(lobby.rooms[0].id, lobby.rooms[0].title, lobby.rooms[0].locked, lobby.rooms[0].count),
              std::make_tuple(4, std::string("초보방"), true, 2));
    // A row holds its settings as JSON; they are read by RoomSettings when needed.
    EXPECT_EQ(NM::RoomSettings::from_json(lobby.rooms[0].settings).target, 15);
    EXPECT_EQ(
        std::tie(lobby.rooms[1].title, lobby.rooms[1].host, lobby.rooms[1].ai_name, lobby.rooms[1].count),
        std::make_tuple(std::string(""), std::string(""), std::string(""), 0));
    // Absent settings become an empty object rather than null, so they can be read like any
    // others.
    EXPECT_TRUE(lobby.rooms[1].settings.is_object() && lobby.rooms[1].settings.empty());
    EXPECT_EQ(std::tie(lobby.online, lobby.ai), std::make_tuple(12, 3));
    ASSERT_TRUE(lobby.has_profile);
    EXPECT_EQ(lobby.you.games, 5);
    ASSERT_EQ(lobby.you.recent.size(), 1u);  // the entry that is no record is left out
    EXPECT_EQ(lobby.you.recent[0].r, "승");

    // A lobby message with nothing but its type is valid and gives an empty list.
    lobby = NM::Lobby::from_json(js(R"({"t":"lobby"})"), &err);
    EXPECT_TRUE(lobby.rooms.empty());
    EXPECT_FALSE(lobby.has_profile);  // keep the profile held so far
    // A row that cannot be read is left out with one line; the other rows and fields stand.
    testing::internal::CaptureStdout();
    // Four entries, of which the room without an id and the text "x" are dropped. Ids 3 and 5 stay
    // in their order, and two lines are printed.
    lobby = NM::Lobby::from_json(
        js(R"({"rooms":[{"title":"번호 없는 방"},{"id":3,"count":1},"x",{"id":5}],"online":4})"), &err);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "");
    ASSERT_EQ(lobby.rooms.size(), 2u);
    EXPECT_EQ(std::tie(lobby.rooms[0].id, lobby.rooms[1].id), std::make_tuple(3, 5));
    EXPECT_EQ(lobby.online, 4);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    // rfind() with start 0 can only match at the very beginning, so this checks the prefix of the
    // output.
    EXPECT_EQ(said.rfind("[온라인] ", 0), 0u) << said;
    NM::Lobby::from_json(js(R"({"rooms":{"id":3}})"), &err);
    EXPECT_FALSE(err.empty());  // a "rooms" that is no list fails the message

    // A player count that cannot be true reads as a full room, never as an empty one.
    struct CountCase {
        const char* count;  // JSON text of the field, nullptr: absent
        int want;
    };
    // Whole numbers from 0 to 2 stand, and an absent count is 0. 3, -1, 1e300 and the text "1"
    // become 2, so that no one is offered a seat that may not exist. 1.5 loses its fraction and
    // reads as 1.
    for (const CountCase& c : std::vector<CountCase>{{nullptr, 0},
                                                     {"0", 0},
                                                     {"1", 1},
                                                     {"2", 2},
                                                     {"3", 2},
                                                     {"-1", 2},
                                                     {"1e300", 2},
                                                     {"\"1\"", 2},
                                                     {"1.5", 1}}) {
        // The field starts with a comma so that it can follow the id of a lobby row. For the room
        // record, where it stands alone, substr() takes the comma off again; with no field the
        // text becomes "{}".
        const std::string field = c.count ? std::string(R"(,"count":)") + c.count : "";
        const auto rows = NM::Lobby::from_json(js(R"({"rooms":[{"id":1)" + field + "}]}"), &err);
        ASSERT_EQ(rows.rooms.size(), 1u) << field;
        EXPECT_EQ(rows.rooms[0].count, c.want) << field;
        // The room page must agree with the lobby list about the same count.
        EXPECT_EQ(NM::RoomRecord::from_json(js("{" + field.substr(field.empty() ? 0 : 1) + "}"), &err).count,
                  c.want)
            << field;
    }
    err.clear();

    err.clear();
    // An empty object is a valid room: the title gets a default text, both seats are empty and
    // every switch is off.
    const auto room = NM::RoomRecord::from_json(V::object(), &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(room.title, "방");
    EXPECT_EQ(room.seats, (std::array<std::string, 2>{"", ""}));
    EXPECT_FALSE(room.you_host || room.can_start || room.locked || room.playing);
    const auto seated =
        NM::RoomRecord::from_json(js(R"({"seats":["갑",""],"count":1,"you_host":true})"), &err);
    EXPECT_EQ(seated.seats[0], "갑");
    EXPECT_TRUE(seated.you_host);
    // A room has exactly two seats to store, so a list of three refuses the record instead of
    // losing a name.
    NM::RoomRecord::from_json(js(R"({"seats":["갑","을","병"]})"), &err);
    EXPECT_FALSE(err.empty());

    testing::internal::CaptureStdout();
    // Unlike a lobby room, a person needs no key at all: "{}" stays as a row with defaults. The
    // number 3 and the null are dropped, each with one printed line, which leaves two people and
    // one AI.
    const auto people =
        NM::People::from_json(js(R"({"people":[{"nick":"갑","me":true},{},3],"ai":[{"id":"daruv",
        "games":1e300},null]})"));
    const std::string skipped = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), '\n'), 2) << skipped;
    ASSERT_EQ(people.people.size(), 2u);
    EXPECT_EQ(people.total, 2);  // absent: the number of rows
    EXPECT_TRUE(people.people[0].me);
    EXPECT_EQ(people.people[1].state, "lobby");
    ASSERT_EQ(people.ai.size(), 1u);
    EXPECT_EQ(people.ai[0].games, 0);  // out of range: default
    EXPECT_TRUE(people.ai[0].can_invite);
    EXPECT_EQ(people.ai[0].skill, "");

    // A number sent as text and a negative average fall back to 0, while 7.9 is cut to 7, not
    // rounded to 8.
    const auto prof =
        NM::Profile::from_json(js(R"({"operator":true,"wins":"3","average":-2,"high_run":7.9})"));
    EXPECT_TRUE(prof.is_operator);
    EXPECT_EQ(prof.wins, 0);
    EXPECT_EQ(prof.average, 0.0);
    EXPECT_EQ(prof.high_run, 7);
}

TEST(NetCatalogue, SmallServerMessagesDefaultAsListed) {
    const V none = V::object();
    const auto auth = NM::AuthOk::from_json(none);
    // token and login are optionals, so a caller can tell "not sent" from an empty text and does
    // not overwrite what it holds.
    EXPECT_FALSE(auth.token || auth.login);  // keep the held token and id
    EXPECT_FALSE(auth.guest || auth.need_nick);
    EXPECT_TRUE(auth.profile.is_object() && auth.profile.empty());
    // The unknown key token2 is passed over without disturbing the fields around it.
    const auto auth2 = NM::AuthOk::from_json(js(R"({"token":"T","login":"zu01","guest":true,"token2":1})"));
    EXPECT_EQ(auth2.token.value_or(""), "T");
    EXPECT_EQ(auth2.login.value_or(""), "zu01");
    EXPECT_FALSE(NM::AuthOk::from_json(js(R"({"token":5})")).token);  // not a text: keep

    EXPECT_FALSE(NM::NickOk::from_json(none).nick);
    // Being replaced by another login has a default text to show, while being put out of a room
    // without a message gives an empty one.
    EXPECT_EQ(NM::kicked_msg(none), "다른 곳에서 들어왔어요");
    EXPECT_EQ(NM::room_kicked_msg(none), "");
    EXPECT_EQ(NM::invite_ok_nick(js(R"({"nick":"갑"})")), "갑");

    const auto inv = NM::Invite::from_json(js(R"({"from":"갑","room":-5})"));
    EXPECT_EQ(inv.from, "갑");
    // A room number below zero becomes -1, the value for no room, rather than being passed on as
    // -5.
    EXPECT_EQ(inv.room, -1);
    EXPECT_EQ(inv.room_title, "");
    EXPECT_EQ(NM::Invite::from_json(js(R"({"from":"갑","room":3,"room_title":"초보방"})")).room_title,
              "초보방");
    EXPECT_EQ(NM::Invite::from_json(js(R"({"room_title":5})")).room_title, "");
    EXPECT_EQ(NM::Invite::from_json(js(R"({"room":17.8})")).room, 17);

    // Statistics are taken as the player's own unless the message says otherwise.
    EXPECT_TRUE(NM::Stats::from_json(none).mine);
    EXPECT_FALSE(NM::Stats::from_json(js(R"({"mine":false,"stats":{"games":2}})")).mine);
    EXPECT_EQ(NM::Stats::from_json(js(R"({"stats":{"games":2}})")).stats.games, 2);

    const auto say = NM::HelperSay::from_json(none);
    EXPECT_EQ(std::tie(say.text, say.voice, say.voice_id, say.whisper),
              std::make_tuple(std::string(""), std::string("zu"), std::string(""), false));
    const auto st = NM::HelperStatus::from_json(js(R"({"resting":true,"owner":"yes"})"));
    EXPECT_TRUE(st.resting);
    // The text "yes" is no boolean, so it does not turn the owner flag on.
    EXPECT_FALSE(st.owner);
    const auto th = NM::HelperThinking::from_json(js(R"({"asker":"갑","question":"어디?"})"));
    EXPECT_EQ(th.question, "어디?");
    const auto chat = NM::Chat::from_json(js(R"({"scope":"lobby","from":"갑","text":42})"));
    // A number in place of the chat text reads as empty; it is not turned into "42".
    EXPECT_EQ(std::tie(chat.scope, chat.from, chat.text),
              std::make_tuple(std::string("lobby"), std::string("갑"), std::string("")));

    // lines holds a single object where a list belongs. It becomes an empty list, so code that
    // walks over it needs no check of its own.
    const auto view = NM::OwnerView::from_json(js(R"({"lines":{"kind":"cue"}})"));
    EXPECT_EQ(view.match, -1);
    EXPECT_TRUE(view.lines.is_array() && view.lines.empty());

    std::string err;
    auto e = NM::Error::from_json(js(R"({"code":"bad_token"})"), &err);
    EXPECT_EQ(std::tie(e.code, e.for_type), std::make_tuple(std::string("bad_token"), std::string("")));
    // msg is optional, so an error without a text can be told from one whose text is empty.
    EXPECT_FALSE(e.msg);
    EXPECT_FALSE(e.has_match);
    // An error may carry a whole snapshot, which is read by the same rules as one that comes
    // alone.
    e = NM::Error::from_json(
        js(R"({"code":"bad_shot","for":"shot","msg":"힘이 범위를 벗어났어요","match":)" + snapshot() + "}"),
        &err);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(e.has_match);
    EXPECT_EQ(e.match.id, 41);
    // Seat 3 spoils the snapshot inside the error: err is set and has_match stays false, so the
    // half-read match is not used.
    e = NM::Error::from_json(js(R"({"for":"shot","match":{"you":3}})"), &err);
    EXPECT_FALSE(e.has_match);
    EXPECT_FALSE(err.empty());

    err.clear();
    const auto start =
        NM::MatchStart::from_json(js(R"({"t":"match_start","match":)" + snapshot() + "}"), &err);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(start.resume);
    EXPECT_EQ(start.match.seq, 3);
    // match_start without a match is refused even when it says resume, because there is nothing to
    // show.
    NM::MatchStart::from_json(js(R"({"t":"match_start","resume":true})"), &err);
    EXPECT_FALSE(err.empty());
}

}  // namespace

namespace {

// Repeats a unit of one or more characters n times; with n = 0 the result is empty.
std::string times(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

}  // namespace

// Every text a server message carries is cut by code points to the bound its key gives, wherever it
// sits in the message; a text within its bound, and every value that is no text, stays as it came.
TEST(NetCatalogue, ServerTextsAreCutToTheirBoundsByCodePoint) {
    // Long enough to pass each bound they are used with: 2000 code points of three bytes, and 700
    // × 3 = 2100 code points that mix one, three and four bytes. A bound raised above these
    // lengths would need longer texts, since the test expects the cut result to fill its bound.
    const std::string long_ko = times("가", 2000), long_mix = times("a가😀", 700);
    // where is the JSON pointer to the text under test, such as /rooms/0/title for the title of
    // the first room, and bound is the number of code points that must remain there.
    struct Case {
        const char* name;
        V message;
        V::json_pointer where;
        int bound;
    };
    // The bound follows the key and not the depth: "reason" has the same one directly in match_end
    // and inside the verdict of a shot result. Names in a list, such as seats and names, take the
    // bound of the key that holds the list. A key without a bound of its own, like "skill", falls
    // under COMPANION_BOUND.
    const std::vector<Case> cases{
        {"a chat line", V{{"t", "chat"}, {"scope", "room"}, {"from", "갑"}, {"text", long_mix}},
         V::json_pointer("/text"), NM::CHAT_TEXT_BOUND},
        {"the sender of a chat line", V{{"t", "chat"}, {"from", long_ko}, {"text", "안녕"}},
         V::json_pointer("/from"), NM::NAME_BOUND},
        {"a companion's answer", V{{"t", "helper_say"}, {"text", long_ko}, {"voice", long_ko}},
         V::json_pointer("/text"), NM::COMPANION_BOUND},
        {"the companion's voice", V{{"t", "helper_say"}, {"text", "응"}, {"voice", long_ko}},
         V::json_pointer("/voice"), NM::NAME_BOUND},
        {"an echoed question", V{{"t", "helper_thinking"}, {"asker", "갑"}, {"question", long_ko}},
         V::json_pointer("/question"), NM::CHAT_TEXT_BOUND},
        {"an error", V{{"t", "error"}, {"code", "x"}, {"msg", long_mix}}, V::json_pointer("/msg"),
         NM::NOTICE_BOUND},
        {"the reason of a match's end", V{{"t", "match_end"}, {"reason", long_ko}},
         V::json_pointer("/reason"), NM::NOTICE_BOUND},
        {"a verdict's reason deep in a result", V{{"t", "shot_result"}, {"verdict", {{"reason", long_ko}}}},
         V::json_pointer("/verdict/reason"), NM::NOTICE_BOUND},
        {"a room title in the lobby list",
         V{{"t", "lobby"}, {"rooms", V::array({V{{"id", 1}, {"title", long_ko}}})}},
         V::json_pointer("/rooms/0/title"), NM::TITLE_BOUND},
        {"a seat of a room", V{{"t", "room"}, {"room", {{"seats", V::array({"갑", long_ko})}}}},
         V::json_pointer("/room/seats/1"), NM::NAME_BOUND},
        {"a person's room title",
         V{{"t", "people"}, {"people", V::array({V{{"nick", "갑"}, {"room_title", long_ko}}})}},
         V::json_pointer("/people/0/room_title"), NM::TITLE_BOUND},
        {"a player's name in the match state",
         V{{"t", "match_start"}, {"match", {{"state", {{"names", V::array({long_ko, "을"})}}}}}},
         V::json_pointer("/match/state/names/0"), NM::NAME_BOUND},
        {"the login of auth_ok", V{{"t", "auth_ok"}, {"login", long_mix}, {"nick", "갑"}},
         V::json_pointer("/login"), NM::NAME_BOUND},
        {"a text of any other key", V{{"t", "stats"}, {"stats", {{"skill", long_ko}}}},
         V::json_pointer("/stats/skill"), NM::COMPANION_BOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // at() and get() throw when the pointer leads nowhere or to something that is no text, so
        // a wrong path cannot pass unnoticed.
        const std::string before = c.message.at(c.where).get<std::string>();
        // bound_texts() changes its argument in place, so it gets a copy and the row stays as
        // written.
        V m = c.message;
        NM::bound_texts(m);
        const std::string after = m.at(c.where).get<std::string>();
        EXPECT_EQ(after, NetProtocol::cut(before, c.bound));
        // Equality with cut() would also hold for a text that was short from the start; the exact
        // length shows that the cut took place.
        EXPECT_EQ(NetProtocol::code_points(after), c.bound);
        // Cut again, it stays: nothing else in the message was over its bound.
        V again = m;
        NM::bound_texts(again);
        EXPECT_EQ(again, m);
    }
    // Within the bound, and values of other kinds, nothing changes.
    const V fits{{"t", "chat"},
                 {"from", times("가", NM::NAME_BOUND)},
                 {"text", times("😀", NM::CHAT_TEXT_BOUND)},
                 {"n", 3},
                 {"ai", true},
                 {"list", V::array({1.5, nullptr, V::object()})}};
    V m = fits;
    NM::bound_texts(m);
    EXPECT_EQ(m, fits);
}
