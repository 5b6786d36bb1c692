// The game settings file on the real game scene: the round trip, older files, arguments against the
// file, clamping, damaged files, the assists a lesson sets aside, and the device owner check.
#include <gmock/gmock.h>

#include "engine/core/config_file.h"
#include "game/panels/pad_input.h"
#include "game/testing/game_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// Tests write raw text under this name through dir, start the scene, and compare the game's fields
// or the file as saved back. Because the name is the game's own constant, a renamed settings file
// is followed here without an edit.
constexpr const char* FILE_NAME = GameMain::SETTINGS_FILE;
}

// Two starts share one folder. The first changes the settings through the setters and saves, the
// second passes no arguments, so what it holds beyond the defaults has to come from the file.
TEST_F(GameScene, SettingsRoundTrip) {
    start({});
    game->set_cloth_level(2);
    game->set_cushion_e(0.934);
    // The setter rounds to steps of 0.01, so 0.934 is held as 0.93 before anything is saved.
    EXPECT_DOUBLE_EQ(game->cushion_e, 0.93);
    game->cycle_practice();  // 2 -> 3
    game->set_break_side(-1);
    game->set_view_setting(GameMain::AUTO);
    AssistOptions a;
    a.ghost_ball = false;
    a.assist_line = false;
    game->set_assist(a);
    // A plain field, so this assignment saves nothing by itself. It has to stand before the last
    // saving call below, or auto_target would reach the file with its old value.
    game->auto_target_on = true;
    game->set_power_curve(true);  // saves everything above
    const std::string text = dir->read(FILE_NAME);
    // The fourteen keys, in their order.
    const std::vector<std::string> keys{"break_side",   "practice_count", "cloth_level", "view_setting",
                                        "aim_line",     "ghost_ball",     "assist_line", "power_linear",
                                        "pad_deadzone", "pad_guide",      "render_mode", "auto_target",
                                        "cushion_e",    "settings_v"};
    size_t at = text.find("[game]");
    ASSERT_NE(at, std::string::npos);
    // Each search starts where the previous key was found, so a key out of order fails even though
    // it is in the file. The newline in front and the equals sign behind make it match a whole key
    // at the start of a line.
    for (const auto& k : keys) {
        size_t p = text.find("\n" + k + "=", at);
        ASSERT_NE(p, std::string::npos) << k;
        at = p + 1;
    }
    EXPECT_THAT(text, HasSubstr("settings_v=3"));
    stop();

    // This flag is static and outlives stop(). Without the reset, the check for true after the
    // second start would pass on the value left by the first run.
    ShotInput::linear.store(false);
    start({});
    EXPECT_EQ(game->cloth_level, 2);
    EXPECT_DOUBLE_EQ(game->cushion_e, 0.93);
    // The field alone is not enough: the value read from the file must also reach the parameters
    // the simulator runs with.
    EXPECT_DOUBLE_EQ(game->sim.params->e_cushion, 0.93);
    EXPECT_EQ(game->practice_count, 3);
    EXPECT_EQ(game->break_side, -1.0);
    // The break side has to reach the ball layout too, so the check looks at where ball 0 lies as
    // well as at the stored number.
    EXPECT_NEAR(game->ball_by_id(0)->pos.y, -0.1825, 1e-12);
    EXPECT_EQ(game->view_setting, GameMain::AUTO);
    // aim_line was never switched off above, so it comes back true beside two false neighbours. A
    // reader that mixed up the three keys would show here.
    EXPECT_TRUE(game->assist.aim_line);
    EXPECT_FALSE(game->assist.ghost_ball);
    EXPECT_FALSE(game->assist.assist_line);
    EXPECT_TRUE(game->auto_target_on);
    EXPECT_TRUE(ShotInput::linear.load());
    EXPECT_TRUE(game->hud->power_linear);
}

namespace {
// One row: what the file and the arguments say, then the complete state expected after start-up.
// Every row states all the results, so a key that disturbs an unrelated setting fails as well.
struct FileCase {
    const char* name;
    // Without the header, which the loop puts in front. Each line needs its own newline.
    std::string text;               // the [game] section's lines
    std::vector<std::string> args;  // user arguments
    int cloth;
    int practice;
    int view;
    double cushion_e;
    bool linear;
    std::array<bool, 3> assist;  // aim line, ghost ball, after-hit line
};
}  // namespace

TEST_F(GameScene, OlderFilesArgumentsAndClamping) {
    const int F = GameMain::FIXED, A = GameMain::AUTO;
    const std::array<bool, 3> ON{true, true, true};
    // With nothing set, the results are cloth 1, practice 2, FIXED, 0.9, not linear and all
    // assists on; a differing value is the effect of that row. The version decides how cloth_level
    // is read: 2 with settings_v=2 is on the old scale and gives 1, while 2 with settings_v=3
    // stays 2. On the old scale 1 and below give 0, 2 and 4 give 1, 5 and above give 2. For the
    // view, only 0 gives AUTO; 1, 7, -1 and text give FIXED. The cloth, view and practice
    // arguments beat the file, but the power argument does not.
    const std::vector<FileCase> cases{
        // The older seven-step cloth scale (no version, or a version below 3).
        // A file without the key keeps the normal cloth, whatever its version.
        {"no cloth key", "break_side=1\n", {}, 1, 2, F, 0.9, false, ON},
        {"no cloth key, new", "settings_v=3\n", {}, 1, 2, F, 0.9, false, ON},
        {"old 4", "cloth_level=4\n", {}, 1, 2, F, 0.9, false, ON},
        {"old 6", "cloth_level=6\n", {}, 2, 2, F, 0.9, false, ON},
        {"old 1", "cloth_level=1\n", {}, 0, 2, F, 0.9, false, ON},
        {"old 2", "cloth_level=2\nsettings_v=2\n", {}, 1, 2, F, 0.9, false, ON},
        {"old 5", "cloth_level=5\nsettings_v=1\n", {}, 2, 2, F, 0.9, false, ON},
        {"old 9", "cloth_level=9\n", {}, 2, 2, F, 0.9, false, ON},
        {"old -3", "cloth_level=-3\n", {}, 0, 2, F, 0.9, false, ON},
        {"new 2", "cloth_level=2\nsettings_v=3\n", {}, 2, 2, F, 0.9, false, ON},
        {"new 6 clamped", "cloth_level=6\nsettings_v=3\n", {}, 2, 2, F, 0.9, false, ON},
        // The older assist level.
        {"level 2", "level=2\n", {}, 1, 2, F, 0.9, false, {true, false, false}},
        {"level 1", "level=1\n", {}, 1, 2, F, 0.9, false, ON},
        {"keys over level",
         "level=2\naim_line=false\nghost_ball=true\nassist_line=true\n",
         {},
         1,
         2,
         F,
         0.9,
         false,
         {false, true, true}},
        // Arguments against the file.
        {"cloth argument keeps the cushion",
         "cloth_level=0\ncushion_e=0.85\nsettings_v=3\n",
         {"--cloth=slow"},
         2,
         2,
         F,
         0.85,
         false,
         ON},
        {"power argument loses to the file",
         "power_linear=false\n",
         {"--power=linear"},
         1,
         2,
         F,
         0.9,
         false,
         ON},
        {"file power", "power_linear=true\n", {}, 1, 2, F, 0.9, true, ON},
        {"view argument", "view_setting=1\n", {"--view=cue"}, 1, 2, A, 0.9, false, ON},
        {"view from the file", "view_setting=1\n", {}, 1, 2, F, 0.9, false, ON},
        {"view 0", "view_setting=0\n", {}, 1, 2, A, 0.9, false, ON},
        {"view 7 is unknown", "view_setting=7\n", {}, 1, 2, F, 0.9, false, ON},
        {"view -1 is unknown", "view_setting=-1\n", {}, 1, 2, F, 0.9, false, ON},
        {"view text is unknown", "view_setting=\"cue\"\n", {}, 1, 2, F, 0.9, false, ON},
        {"view other value", "view_setting=7\n", {"--view=cue"}, 1, 2, A, 0.9, false, ON},
        {"practice argument", "practice_count=3\n", {"--practice=1"}, 1, 1, F, 0.9, false, ON},
        // Clamping.
        {"practice high", "practice_count=7\n", {}, 1, 3, F, 0.9, false, ON},
        {"practice low", "practice_count=-2\n", {}, 1, 0, F, 0.9, false, ON},
        {"cushion high", "cushion_e=1.5\n", {}, 1, 2, F, 0.98, false, ON},
        {"cushion low", "cushion_e=0.1\n", {}, 1, 2, F, 0.8, false, ON},
        // Non-finite and mistyped values read as the default.
        {"cushion nan", "cushion_e=nan\n", {}, 1, 2, F, 0.9, false, ON},
        {"cushion inf", "cushion_e=inf\n", {}, 1, 2, F, 0.9, false, ON},
        {"cushion text", "cushion_e=\"hard\"\n", {}, 1, 2, F, 0.9, false, ON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file must be in place before start(), which is when the settings are read.
        dir->write(FILE_NAME, "[game]\n" + c.text);
        start(c.args);
        EXPECT_EQ(game->cloth_level, c.cloth);
        EXPECT_EQ(game->practice_count, c.practice);
        EXPECT_EQ(game->view_setting, c.view);
        EXPECT_DOUBLE_EQ(game->cushion_e, c.cushion_e);
        // The cushion value lives in three places: the game's field, the static override and the
        // simulator's current parameters. All three must agree, or the table would play
        // differently from what the setting shows.
        EXPECT_DOUBLE_EQ(PhysicsParams::override_e_cushion.load(), c.cushion_e);
        EXPECT_DOUBLE_EQ(game->sim.params->e_cushion, c.cushion_e);
        // The flag is static, and rows after "file power" expect false again, so a value left over
        // from an earlier row would fail here.
        EXPECT_EQ(ShotInput::linear.load(), c.linear);
        EXPECT_EQ(game->hud->power_linear, c.linear);
        EXPECT_EQ(game->assist.aim_line, c.assist[0]);
        EXPECT_EQ(game->assist.ghost_ball, c.assist[1]);
        EXPECT_EQ(game->assist.assist_line, c.assist[2]);
        fresh();
    }
}

// A missing file is the normal first run and must not be reported like a damaged one, which prints
// a line with the "[설정]" tag.
TEST_F(GameScene, MissingFileIsQuiet) {
    testing::internal::CaptureStdout();
    start({});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("[설정]"), std::string::npos);
    EXPECT_EQ(game->cloth_level, 1);
}

TEST_F(GameScene, EveryUserFileThatCannotBeReadSaysSoByName) {
    // Each of the user files the game screen reads at start, damaged or with a folder in its place: one line
    // names it, and the game starts on what could be read.
    struct Case {
        const char* file;
        const char* text;   // nullptr: a folder in the file's place
        const char* other;  // another file the reading needs, and its text
        const char* other_text;
        std::vector<std::string> args;
    };
    // Two kinds of damage: a section header that is never closed and a key with no equals sign.
    const char* damaged = "[broken\nkey\n";
    // The persona rows add this as online.cfg, since the persona file matters only on a device
    // marked as the operator's.
    const char* owner = "[owner]\noperator=true\n";
    const std::vector<Case> cases{
        {GameMain::SETTINGS_FILE, damaged, nullptr, nullptr, {}},
        {GameMain::SETTINGS_FILE, nullptr, nullptr, nullptr, {}},
        {"ai_settings.cfg", damaged, nullptr, nullptr, {}},
        {"ai_settings.cfg", nullptr, nullptr, nullptr, {}},
        {"ai_records.cfg", damaged, nullptr, nullptr, {}},
        {"ai_records.cfg", nullptr, nullptr, nullptr, {}},
        // Read for zu's strength when the device has no estimate of its own.
        {"daruv_server_avg.cfg", damaged, nullptr, nullptr, {"--vs=ai"}},
        {"daruv_server_avg.cfg", nullptr, nullptr, nullptr, {"--vs=ai"}},
        {"online.cfg", damaged, nullptr, nullptr, {}},
        {"online.cfg", nullptr, nullptr, nullptr, {}},
        {"daruv_persona.cfg", damaged, "online.cfg", owner, {}},
        {"daruv_persona.cfg", nullptr, "online.cfg", owner, {}},
        {"u10_view.cfg", damaged, nullptr, nullptr, {}},
        {"u10_view.cfg", nullptr, nullptr, nullptr, {}},
        {"sound_settings.cfg", damaged, nullptr, nullptr, {}},
        {"sound_settings.cfg", nullptr, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.text ? " damaged" : " a folder"));
        // This has to come first. The folder row follows the damaged row of the same name, and
        // create_directories cannot make a folder where a regular file still stands.
        fresh();
        // A folder at this path exists but cannot be read as a file, which is a different failure
        // from bad text and from a missing file. The inner folder x keeps it from being empty.
        if (c.text) dir->write(c.file, c.text);
        else std::filesystem::create_directories(dir->file(c.file) + "/x");
        if (c.other) dir->write(c.other, c.other_text);
        testing::internal::CaptureStdout();
        start(c.args);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(game->state, GameMain::LOADING);
        // Only the file name is looked for, so the wording of the message can change freely. The
        // captured output is shown on failure.
        EXPECT_NE(out.find(c.file), std::string::npos) << out;
    }
}

TEST_F(GameScene, OtherClampedKeys) {
    dir->write(FILE_NAME, "[game]\npad_deadzone=0.9\npad_guide=false\nrender_mode=9\nbreak_side=-0.2\n");
    start({});
    // The gamepad layer joins one step after start-up and gets what the file held.
    ASSERT_NE(game->pad, nullptr);
    // 0.9 is above the upper limit and comes down to 0.6.
    EXPECT_DOUBLE_EQ(game->pad->deadzone, 0.6);
    EXPECT_FALSE(game->pad->guide_open);
    // Only the sign of the break side counts: -0.2 becomes a full -1, where rounding would have
    // given 0.
    EXPECT_EQ(game->break_side, -1.0);
    // Called for its save: changing the practice count writes all the settings, which shows that
    // the clamped values replace the ones read.
    game->cycle_practice();
    const std::string text = dir->read(FILE_NAME);
    EXPECT_THAT(text, HasSubstr("pad_deadzone=0.6"));
    EXPECT_THAT(text, HasSubstr("pad_guide=false"));
    EXPECT_THAT(text, Not(HasSubstr("render_mode=9")));  // clamped, then resolved for this machine
    // The mode in use depends on the machine, so only its upper bound can be tested.
    EXPECT_LE(game->render_mode, 2);
    EXPECT_THAT(text, HasSubstr("break_side=-1"));
}

TEST_F(GameScene, OldAssistLevelIsWrittenBackAsTheThreeKeys) {
    dir->write(FILE_NAME, "[game]\nlevel=2\n");
    start({});
    game->cycle_practice();
    const std::string text = dir->read(FILE_NAME);
    EXPECT_THAT(text, HasSubstr("aim_line=true"));
    EXPECT_THAT(text, HasSubstr("ghost_ball=false"));
    EXPECT_THAT(text, HasSubstr("assist_line=false"));
    // The newline matters: "cloth_level=" also contains "level=", and a search without it would
    // always find a match.
    EXPECT_THAT(text, Not(HasSubstr("\nlevel=")));
}

// Checks the setter directly, where the table above goes through the file. The two differ for
// non-finite input: the file reader falls back to 0.9, the setter keeps the value it had.
TEST_F(GameScene, CushionSetterSnapsClampsAndRejectsNonFinite) {
    start({});
    struct Case {
        double in, want;
    };
    // The order of these cases matters, as each starts from the value the one before left. 0.5 is
    // clamped to 0.8, and NaN and both infinities then leave 0.8 alone; positive infinity is not
    // clamped to 0.98. The last NaN follows 0.91 and keeps 0.91, which shows that the earlier 0.8
    // was not a fixed fallback.
    for (const Case& c : {Case{0.98 + 0.01, 0.98}, Case{0.80 - 0.01, 0.80}, Case{0.876, 0.88}, Case{0.5, 0.8},
                          Case{std::nan(""), 0.8}, Case{INFINITY, 0.8}, Case{-INFINITY, 0.8},
                          Case{0.91, 0.91}, Case{std::nan(""), 0.91}}) {
        SCOPED_TRACE(c.in);
        game->set_cushion_e(c.in);
        EXPECT_DOUBLE_EQ(game->cushion_e, c.want);
        EXPECT_DOUBLE_EQ(game->sim.params->e_cushion, c.want);
    }
    EXPECT_THAT(dir->read(FILE_NAME), HasSubstr("cushion_e=0.91"));
    // Each change builds a new simulator; a search holding the old parameters keeps them.
    std::shared_ptr<const PhysicsParams> held = game->sim.params;
    game->set_cloth_level(0);
    // Holding the old pointer keeps that object alive, so the new parameters cannot be placed at
    // the same address and pass for the old ones.
    EXPECT_NE(game->sim.params.get(), held.get());
    EXPECT_DOUBLE_EQ(held->e_cushion, 0.91);
}

TEST_F(GameScene, DamagedFileGivesTheDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
        bool message;  // one "[설정]" line
    };
    // The binary row gives its length, 16, because its first byte is zero: built from a plain C
    // string it would be empty and repeat the last row, which expects no message. In "no section"
    // the keys are well formed but stand outside [game], so cloth_level=2 must not take effect.
    const std::vector<Case> cases{
        {"binary", std::string("\x00\xff\xfe garbage \x01\x02\n\x7f", 16), true},
        {"no section", "cloth_level=2\npractice_count=0\n", true},
        {"broken lines", "[game\ncloth_level 2\n=3\n", true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir->write(FILE_NAME, c.bytes);
        testing::internal::CaptureStdout();
        start({});
        const std::string out = testing::internal::GetCapturedStdout();
        // Compares presence with the expected flag, so the empty file is also checked for staying
        // silent.
        EXPECT_EQ(out.find("[설정] ") != std::string::npos, c.message) << out;
        EXPECT_EQ(game->cloth_level, 1);
        EXPECT_EQ(game->practice_count, 2);
        EXPECT_EQ(game->break_side, 1.0);
        EXPECT_DOUBLE_EQ(game->cushion_e, 0.9);
        EXPECT_EQ(game->view_setting, GameMain::FIXED);
        EXPECT_EQ(game->state, GameMain::AIM);
        // Saving afterwards writes a whole, good file.
        game->cycle_practice();
        ConfigFile f;
        EXPECT_TRUE(f.load(dir->file(FILE_NAME)));
        // The default of -1 keeps a missing key from passing. 3 is the default count of 2 after
        // one cycle step.
        EXPECT_EQ(f.get_int("game", "practice_count", -1), 3);
        fresh();
    }
}

TEST_F(GameScene, LessonSavesTheAssistsSetAside) {
    dir->write(FILE_NAME, "[game]\naim_line=false\nghost_ball=false\nassist_line=true\nsettings_v=3\n");
    start({"--lesson"});
    // The lesson forces all three on...
    EXPECT_TRUE(game->assist.aim_line);
    EXPECT_TRUE(game->assist.ghost_ball);
    EXPECT_TRUE(game->assist.assist_line);
    // The player's own choice is held here while the lesson runs. Saving takes the assists from
    // it, and leaving the lesson restores them from it.
    ASSERT_TRUE(game->lesson_prev_assist.has_value());
    // ...but the file keeps what the player chose.
    game->cycle_practice();
    const std::string text = dir->read(FILE_NAME);
    // Writing the live assists instead would store true for all three and lose the player's choice
    // for good.
    EXPECT_THAT(text, HasSubstr("aim_line=false"));
    EXPECT_THAT(text, HasSubstr("ghost_ball=false"));
    EXPECT_THAT(text, HasSubstr("assist_line=true"));
    // Leaving the lesson puts the player's assists back.
    game->set_lesson(false);
    // Only these two are checked because they differ between the lesson and the player's choice;
    // assist_line is true in both.
    EXPECT_FALSE(game->assist.aim_line);
    EXPECT_FALSE(game->assist.ghost_ball);
    EXPECT_FALSE(game->lesson_prev_assist.has_value());
}

TEST_F(GameScene, PowerCurveSwitchKeepsTheCueSpeed) {
    start({});
    game->input.set_power(0.5);
    game->set_power_curve(true);
    // The same cue speed sits at a different bar position on each curve: 0.5 becomes 0.25, which
    // is 0.5 squared, and switching back returns 0.5.
    EXPECT_NEAR(game->input.power, 0.25, 1e-12);
    EXPECT_TRUE(game->hud->power_linear);
    game->set_power_curve(true);  // already so: nothing
    // A second conversion would have given 0.0625.
    EXPECT_NEAR(game->input.power, 0.25, 1e-12);
    game->set_power_curve(false);
    EXPECT_NEAR(game->input.power, 0.5, 1e-12);
}

TEST_F(GameScene, SelfCheckRunNeitherReadsNorWrites) {
    dir->write(FILE_NAME, "[game]\ncloth_level=2\nsettings_v=3\n");
    const std::string before = dir->read(FILE_NAME);
    // Set before start(), because start-up already has to know that it must leave the settings
    // file alone.
    ScreenHooks::self_check() = true;  // as the self-check run sets it under "--autoplay"
    start({"--autoplay=1"}, false);
    frame();
    // Start-up alone: the self-check run would take over after the bake.
    EXPECT_EQ(game->cloth_level, 1);
    EXPECT_EQ(game->practice_count, 0);
    game->set_cloth_level(0);
    // Compares the whole text, so even a rewrite that only added keys or changed their order would
    // fail.
    EXPECT_EQ(dir->read(FILE_NAME), before);
    // With settings_test the file is used.
    game->settings_test = true;
    // The level is already 0 from the call above, so the setter has to save even when the value
    // does not change.
    game->set_cloth_level(0);
    EXPECT_THAT(dir->read(FILE_NAME), HasSubstr("cloth_level=0"));
}

// ---- the device owner check ------------------------------------------------------------------

TEST_F(GameScene, OwnerMatrix) {
    struct Case {
        const char* name;
        const char* online;   // online.cfg, or null for none
        const char* persona;  // daruv_persona.cfg, or null for none
        // The process list holds the complete command line and the user list the part after "--",
        // as the script row shows.
        std::vector<std::string> process, user;
        bool owner;
    };
    const char* OP = "[owner]\noperator=true\n";
    // A device counts as the owner's when online.cfg has operator=true, unless the persona file
    // says "normal" or the arguments mark a tool run. Any argument beginning with --autoplay
    // counts, even --autoplayx, but --script has to be the whole argument: "--name=--script" does
    // not count. A damaged file still gives whatever could be read from it, so the key before the
    // bad line holds.
    const std::vector<Case> cases{
        {"no files", nullptr, nullptr, {}, {}, false},
        {"operator, no persona file", OP, nullptr, {}, {}, true},
        {"not operator", "[owner]\noperator=false\n", nullptr, {}, {}, false},
        {"operator key missing", "[owner]\nname=\"x\"\n", nullptr, {}, {}, false},
        {"operator, persona owner", OP, "[mode]\ndaruv=\"owner\"\n", {}, {}, true},
        {"operator, persona without the key", OP, "[mode]\nother=1\n", {}, {}, true},
        {"operator, persona normal", OP, "[mode]\ndaruv=\"normal\"\n", {}, {}, false},
        // The chat box's reader of the mode decides: an unknown value is owner mode there and here.
        {"operator, persona with an unknown mode", OP, "[mode]\ndaruv=\"guest\"\n", {}, {}, true},
        {"operator, --autoplay", OP, nullptr, {"--autoplay"}, {"--autoplay"}, false},
        {"operator, --autoplay=2", OP, nullptr, {"--autoplay=2"}, {"--autoplay=2"}, false},
        {"operator, --autoplayx", OP, nullptr, {}, {"--autoplayx"}, false},
        {"operator, --script", OP, nullptr, {"--script", "--", "--speed=2"}, {"--speed=2"}, false},
        {"operator, script as a user argument value",
         OP,
         nullptr,
         {"--name=--script"},
         {"--name=--script"},
         true},
        {"operator, damaged online file with the key",
         "[owner]\noperator=true\n%%%\n",
         nullptr,
         {},
         {},
         true},
        {"operator, damaged persona file", OP, "[mode\n", {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so files from the row before must go first. remove() only
        // returns false when there is nothing to delete.
        std::filesystem::remove(dir->file("online.cfg"));
        std::filesystem::remove(dir->file("daruv_persona.cfg"));
        if (c.online) dir->write("online.cfg", c.online);
        if (c.persona) dir->write("daruv_persona.cfg", c.persona);
        // Asked directly with both lists, so no game has to be started for a row.
        EXPECT_EQ(OwnerMode::device_owner(c.process, c.user), c.owner);
    }
}

TEST_F(GameScene, OwnerToolsAtStartUpTurnUndoAndSuggestionsOn) {
    dir->write("online.cfg", "[owner]\noperator=true\n");
    // Both arguments ask for the tools to be off, so finding them on below proves that owner mode
    // overrides the arguments.
    start({"--no-undo", "--nosuggest"});
    EXPECT_TRUE(game->owner_tools);
    EXPECT_TRUE(game->hud->owner_tools);
    EXPECT_TRUE(game->undo_on);
    EXPECT_TRUE(game->suggest_enabled);
    stop();
    // The process arguments of a tool run win over the files.
    OwnerMode::set_process_args({"--script"}, {});
    start({"--no-undo"});
    EXPECT_FALSE(game->owner_tools);
    // Without owner mode, --no-undo takes effect again.
    EXPECT_FALSE(game->undo_on);
    // The arguments are held statically, so they are cleared here to keep later tests from running
    // as a tool run.
    OwnerMode::set_process_args({}, {});
}

// online.cfg is shared with other settings, so remember() has to change its own key inside the
// existing content and not write a new file.
TEST_F(GameScene, RememberKeepsTheOtherSections) {
    dir->write("online.cfg", "[daruv]\nhide_bubbles=true\n");
    EXPECT_TRUE(OwnerMode::remember(true));
    ConfigFile f;
    ASSERT_TRUE(f.load(dir->file("online.cfg")));
    EXPECT_TRUE(f.get_bool("owner", "operator", false));
    // The default is false, so a lost section cannot pass for a kept one.
    EXPECT_TRUE(f.get_bool("daruv", "hide_bubbles", false));
    EXPECT_TRUE(OwnerMode::device_owner({}, {}));
    EXPECT_TRUE(OwnerMode::remember(false));
    // The stored answer can be taken back, and the check reads the file anew on each call.
    EXPECT_FALSE(OwnerMode::device_owner({}, {}));
}
