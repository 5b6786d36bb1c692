// The offline mode controller's small rules without a game screen: the aim's path to zu's plan, the
// set-up page's targets, the status line of each phase and the configuration from the arguments and
// the AI settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/args.h"
#include "game/offline/ai_player.h"
#include "game/screen_hooks.h"

// The fraction k is applied to the signed difference after it has been wrapped to the nearer way
// round, and the sum is wrapped again. Without the first wrap, an aim going from 170 to -170 would
// swing 340 degrees back through zero instead of 20 degrees on.
TEST(OfflineModes, AimTakesTheShorterArc) {
    struct Case {
        double start, target, k, want;
    };
    // From 170 to -170 is +20, so a quarter of the way is 175 and half is 180, which must read as
    // -180. An exact half turn goes the negative way: -90 to 90 at 0.5 gives -180, not 0.
    const std::vector<Case> cases{
        {10, 30, 0.5, 20},    {170, -170, 0.5, -180}, {-170, 170, 0.5, -180}, {170, -170, 0.25, 175},
        {-90, 90, 0.5, -180}, {0, -179, 1.0, -179},   {179, -179, 1.0, -179}, {45, 45, 0.7, 45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AiPlayer::arc_aim(c.start, c.target, c.k), c.want, 1e-9) << c.start << " → " << c.target;
}

// A target off the list is replaced by 10, not moved to its nearest entry, so 31 and -5 give the
// same result.
TEST(OfflineModes, TargetsOutsideTheListReadAsTen) {
    for (int t : AiPlayer::TARGETS) EXPECT_EQ(AiPlayer::valid_target(t), t);
    for (int t : {0, 4, 9, 12, 31, -5}) EXPECT_EQ(AiPlayer::valid_target(t), 10) << t;
}

// The text depends on phase and phase_t alone, so the test sets both by hand and runs no search or
// clock. One player object serves all the rows.
TEST(OfflineModes, StatusLineOfEachPhase) {
    AiPlayer ai;
    struct Case {
        int phase;
        double t;
        std::string want;
    };
    // While thinking, the dots go from one to three and start again: 0.7 shows three, 1.05 shows
    // one. AIM and PAUSE share a text, so the line does not flicker between them.
    const std::vector<Case> cases{{AiPlayer::IDLE, 0, ""},
                                  {AiPlayer::THINK, 0.1, "zu · 생각 중."},
                                  {AiPlayer::THINK, 0.4, "zu · 생각 중.."},
                                  {AiPlayer::THINK, 0.7, "zu · 생각 중..."},
                                  {AiPlayer::THINK, 1.05, "zu · 생각 중."},
                                  {AiPlayer::AIM, 0.2, "zu · 조준 중"},
                                  {AiPlayer::PAUSE, 0.2, "zu · 조준 중"},
                                  {AiPlayer::SHOT, 0.2, "zu · 샷"}};
    for (const Case& c : cases) {
        ai.phase = c.phase;
        ai.phase_t = c.t;
        EXPECT_EQ(ai.status_text(), c.want) << c.phase << " " << c.t;
    }
}

TEST(OfflineModes, ConfigureFromTheFileAndTheArguments) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "carom-modes-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs a writable buffer that ends
    // in a null character.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const std::string dir = mkdtemp(buf.data());
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    struct Case {
        const char* file;  // AI settings file text, "" for none
        std::vector<std::string> args;
        bool vs_ai, lesson, human_white, dialog;
        int target;
    };
    // A --vs or --autoplay argument closes the dialog and sets the file's choices aside: with
    // --vs=solo the saved vs_ai=true has no effect. Without arguments the file only fills in the
    // open dialog. The lesson has both forms: --vs=lesson starts with the dialog closed, --lesson
    // leaves it open. Unreadable values fall back to the defaults of a missing file.
    const std::vector<Case> cases{
        {"", {}, false, false, true, true, 10},
        {"[ai]\nvs_ai=true\nhuman_white=false\ntarget=20\n", {}, true, false, false, true, 20},
        {"[ai]\nvs_ai=true\ntarget=12\n", {"--vs=solo"}, false, false, true, false, 10},
        {"[ai]\nvs_ai=true\nhuman_white=false\n", {"--autoplay"}, false, false, true, false, 10},
        {"[ai]\nvs_ai=nonsense\n%%broken\ntarget=\"x\"\n", {}, false, false, true, true, 10},
        {"", {"--vs=ai", "--ai-white"}, true, false, false, false, 10},
        {"", {"--vs=aim"}, true, false, true, false, 10},
        {"", {"--vs=lesson"}, false, true, true, false, 10},
        {"[ai]\nvs_ai=true\n", {"--lesson"}, false, true, true, true, 10},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/ai_settings.cfg";
        // Removed for each row, or a row without file text would read the settings of the row
        // before.
        std::filesystem::remove(path);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // configure reads it.
        if (*c.file) std::ofstream(path) << c.file;
        AiPlayer ai;
        ai.settings_path = path;
        const Args args = Args::from(c.args);
        ScreenHooks::self_check() = args.has("autoplay");  // as the self-check run sets it
        ai.configure(args);
        const std::string name = std::string(c.file) + " | " + (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(ai.vs_ai, c.vs_ai) << name;
        EXPECT_EQ(ai.lesson, c.lesson) << name;
        EXPECT_EQ(ai.human_white, c.human_white) << name;
        EXPECT_EQ(ai.dialog_open, c.dialog) << name;
        EXPECT_EQ(ai.target_choice, c.target) << name;
        // zu plays the ball the player did not take, id 1 when the player has white, and this
        // holds in solo and lesson rows too.
        EXPECT_EQ(ai.ai_cue_id(), c.human_white ? 1 : 0) << name;
        ASSERT_TRUE(ai.brain) << name;
    }
    // The flag outlives this test, so it is put back for the tests that follow in the same
    // process.
    ScreenHooks::self_check() = false;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
