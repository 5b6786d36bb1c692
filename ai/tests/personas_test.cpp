// AI personas (roster, lookups, name forms) and the default persona's adaptive skill.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_brain.h"
#include "ai/ai_players.h"
#include "ai/daruv_skill.h"
#include "engine/core/rng.h"

// The roster is compared position by position, so its order is part of what is fixed here. The
// lead persona carries -1.0 instead of a real average, because its strength is matched to the
// opponent; the others have fixed positive averages.
TEST(AiPlayers, Roster) {
    struct Row {
        const char *id, *name, *skill, *face;
        double avg;
        bool lead;
    };
    const std::vector<Row> want = {
        {"daruv", "zu", "상대 맞춤", "art/ai_faces/daruv.png", -1.0, true},
        {"qman", "큐맨", "어려움", "art/ai_faces/qman.png", 1.0, false},
        {"chalk", "초크", "조금 어려움", "art/ai_faces/chalk.png", 0.7, false},
        {"dia", "다이아", "쉬움", "art/ai_faces/dia.png", 0.4, false},
    };
    // A fatal check, because the loop indexes the roster by the expected row count and would read
    // past the end of a shorter list.
    ASSERT_EQ(AiPlayers::LIST().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const AiPersona& p = AiPlayers::LIST()[i];
        EXPECT_EQ(p.id, want[i].id);
        EXPECT_EQ(p.name, want[i].name);
        EXPECT_EQ(p.skill, want[i].skill);
        EXPECT_EQ(p.face, want[i].face);
        EXPECT_DOUBLE_EQ(p.avg, want[i].avg);
        EXPECT_EQ(p.lead, want[i].lead);
        // The descriptive texts may be reworded freely, but they must not be empty.
        EXPECT_FALSE(p.persona.empty());
        EXPECT_FALSE(p.speech.empty());
        // Looking up by id and then by name has to lead back to the same persona, which ties each
        // id to one name.
        EXPECT_EQ(AiPlayers::get_by_id(p.id).name, p.name);
        EXPECT_EQ(AiPlayers::get_by_name(p.name).id, p.id);
    }
    // STREQ compares the characters; a plain equality check on C strings would compare pointers.
    // The default must stay equal to the id of the lead row above.
    EXPECT_STREQ(AiPlayers::DEFAULT, "daruv");
    EXPECT_STREQ(AiPlayers::AI_TAG, "(AI)");
}

// The lookups by id and name report an unknown key with an empty persona, while name_of and
// shown_of fall back to the default one. Names are matched without the tag, so a displayed name
// such as "zu(AI)" has to go through base_name first.
TEST(AiPlayers, Lookups) {
    EXPECT_TRUE(AiPlayers::get_by_id("nobody").empty());
    EXPECT_TRUE(AiPlayers::get_by_id("").empty());
    EXPECT_TRUE(AiPlayers::get_by_name("큐맨(AI)").empty());
    EXPECT_TRUE(AiPlayers::is_ai_name("zu"));
    EXPECT_TRUE(AiPlayers::is_ai_name(AiPlayers::base_name("zu(AI)")));
    EXPECT_FALSE(AiPlayers::is_ai_name("zu(AI)"));
    EXPECT_EQ(AiPlayers::name_of("chalk"), "초크");
    EXPECT_EQ(AiPlayers::name_of("nobody"), "zu");
    EXPECT_EQ(AiPlayers::shown_of("dia"), "다이아(AI)");
    EXPECT_EQ(AiPlayers::shown_of("nobody"), "zu(AI)");
}

// shown adds the tag only if it is not already at the end, and base_name removes one tag at most,
// so "x(AI)(AI)" becomes "x(AI)". with_wa keeps the tag in its output but chooses the particle
// from the syllable before it: 맨 ends in a consonant, so "큐맨(AI)" takes 과. Latin endings take 와,
// even the m of "Kim", and a name with nothing before the tag gets no particle.
TEST(AiPlayers, NameForms) {
    struct Case {
        const char *in, *shown, *base, *with_wa;
    };
    // The rows 가 and 힣 are the first and last precomposed Hangul syllables. Counted from 가, a
    // syllable's offset modulo 28 gives its final consonant: 0 for 가, so 와, and 11171 mod 28 = 27
    // for 힣, so 과.
    const std::vector<Case> cases = {
        {"zu", "zu(AI)", "zu", "zu와"},
        {"zu(AI)", "zu(AI)", "zu", "zu(AI)와"},
        {"큐맨(AI)", "큐맨(AI)", "큐맨", "큐맨(AI)과"},
        {"초크", "초크(AI)", "초크", "초크와"},
        {"다이아", "다이아(AI)", "다이아", "다이아와"},
        {"철수", "철수(AI)", "철수", "철수와"},
        {"민준", "민준(AI)", "민준", "민준과"},
        {"x(AI)(AI)", "x(AI)(AI)", "x(AI)", "x(AI)(AI)와"},
        {"(AI)", "(AI)", "", "(AI)"},
        {"", "(AI)", "", ""},
        {"Kim", "Kim(AI)", "Kim", "Kim와"},
        {"힣", "힣(AI)", "힣", "힣과"},
        {"가", "가(AI)", "가", "가와"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AiPlayers::shown(c.in), c.shown) << c.in;
        EXPECT_EQ(AiPlayers::base_name(c.in), c.base) << c.in;
        EXPECT_EQ(AiPlayers::with_wa(c.in), c.with_wa) << c.in;
    }
}

// The search level is PRO whoever the opponent is. Adapting to a player happens through the error
// multiplier set by apply, not through the level.
TEST(DaruvSkill, Constants) {
    EXPECT_STREQ(DaruvSkill::NAME, "zu");
    EXPECT_EQ(DaruvSkill::LEVEL, AiBrain::PRO);
    EXPECT_EQ(DaruvSkill::level_for("anyone"), AiBrain::PRO);
    EXPECT_EQ(DaruvSkill::level_for(), AiBrain::PRO);
}

// The record may use either of two key pairs, n with avg or avg_n with avg_ema. If n is present it
// decides even when it is 0, so that row ignores avg_n = 5. Without games or without an average
// the estimate is 0.4, and results are kept within 0.15 to 2.0.
TEST(DaruvSkill, Estimate) {
    struct Case {
        const char* what;
        DaruvSkill::Info info;
        double want;
    };
    const std::vector<Case> cases = {
        {"empty record", {}, 0.4},
        {"no games but an average", {{"n", 0}, {"avg", 1.2}}, 0.4},
        {"n and avg", {{"n", 3}, {"avg", 0.8}}, 0.8},
        {"avg_n and avg_ema", {{"avg_n", 2}, {"avg_ema", 0.6}}, 0.6},
        {"n wins over avg_n", {{"n", 0}, {"avg_n", 5}, {"avg", 0.9}}, 0.4},
        {"games but no average", {{"n", 2}}, 0.4},
        {"clamped low", {{"n", 2}, {"avg", 0.01}}, 0.15},
        {"clamped high", {{"n", 2}, {"avg", 9.0}}, 2.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(DaruvSkill::estimate(c.info), c.want) << c.what;
}

// update moves the estimate towards the new game by 1/(n + 2), but by no less than 1/5, so later
// games keep counting. The game is first limited to 0.4 to 2.5 times the estimate: with 0.4, n = 1
// and a game of 0, the step is (0.16 - 0.4) / 3. A negative game average changes nothing, and the
// result stops at 2.0.
TEST(DaruvSkill, UpdateCorrectTarget) {
    struct Upd {
        double est;
        int n;
        double game, want;
    };
    for (const Upd& u : std::vector<Upd>{{0.4, 0, 0.6, 0.5},
                                         {0.4, 0, 10.0, 0.7},  // the game counts as 2.5 x 0.4 = 1.0
                                         {0.4, 1, 0.0, 0.4 + (0.16 - 0.4) / 3.0},
                                         {1.0, 3, 1.5, 1.1},
                                         {1.0, 4, 1.5, 1.1},
                                         {1.0, 9, 2.0, 1.2},
                                         {0.8, 2, -1.0, 0.8},
                                         {1.9, 0, 5.0, 2.0}})
        EXPECT_NEAR(DaruvSkill::update(u.est, u.n, u.game), u.want, 1e-12)
            << u.est << " " << u.n << " " << u.game;

    // correct multiplies the factor by (avg / target)^0.3, with the ratio held between 0.5 and 2
    // and the result between 0.4 and 1.5. Playing above target raises the factor, which means
    // larger errors next time. A zero target or a negative average leaves it unchanged.
    struct Cor {
        double corr, target, avg, want;
    };
    for (const Cor& c : std::vector<Cor>{{1.0, 0.5, 0.0, std::pow(0.5, 0.3)},
                                         {1.0, 0.5, 5.0, std::pow(2.0, 0.3)},
                                         {1.0, 0.5, 0.5, 1.0},
                                         {1.4, 0.5, 1.0, 1.5},
                                         {0.42, 0.5, 0.0, 0.4},
                                         {1.1, 0.0, 0.5, 1.1},
                                         {1.1, 0.5, -1.0, 1.1}})
        EXPECT_NEAR(DaruvSkill::correct(c.corr, c.target, c.avg), c.want, 1e-12);
    // Literal values pin the exponent separately from the pow calls in the table. In the second
    // one the ratio 2.0 / 0.5 = 4 is limited to 2.
    EXPECT_NEAR(DaruvSkill::correct(1.0, 0.5, 0.0), 0.8123, 1e-4);
    EXPECT_NEAR(DaruvSkill::correct(1.0, 0.5, 2.0), 1.2311, 1e-4);

    EXPECT_DOUBLE_EQ(DaruvSkill::match_target(0.5), 0.5);
    EXPECT_DOUBLE_EQ(DaruvSkill::match_target(3.0), 2.0);
    // With a generator the target varies by up to 10% either way. The fixed seed makes the 200
    // samples repeatable.
    Rng rng(3);
    for (int i = 0; i < 200; ++i) {
        const double t = DaruvSkill::match_target(1.0, &rng);
        EXPECT_GE(t, 0.9);
        EXPECT_LE(t, 1.1);
    }
}

TEST(DaruvSkill, M0For) {
    struct Case {
        double avg, want;
    };
    for (const Case& c : std::vector<Case>{{0.15, 6.1811},
                                           {0.05, 6.1811},
                                           {0.2, 4.9},
                                           {0.3, 3.5321},
                                           {0.4, 2.8},
                                           {0.5, 2.39},
                                           {1.0, 1.42},
                                           {1.5, 1.0},
                                           {2.0, 0.7797},
                                           {7.0, 0.7797}})
        EXPECT_NEAR(DaruvSkill::m0_for(c.avg), c.want, 1e-4) << c.avg;
}

// One brain is configured three times, so each call must overwrite what the previous one left. The
// base multiplier for an average of 1.0 is 1.42; a correction of 2.0 is limited to 1.5, and 0.1 is
// raised to 0.4.
TEST(DaruvSkill, ApplyConfiguresBrain) {
    AiBrain b(AiBrain::BEGINNER, 1);
    DaruvSkill::apply(b, 1.0, DaruvSkill::PHONE_THINK_MS, 2.0);
    EXPECT_EQ(b.level, AiBrain::PRO);
    EXPECT_NEAR(b.skill_m0, 1.42 * 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(b.skill_m_lo, 0.5);
    EXPECT_DOUBLE_EQ(b.skill_m_hi, 5.0);
    EXPECT_EQ(b.think_ms_cap, 3000);
    EXPECT_EQ(b.limit_ms(), 2600);  // the cap is above the level's limit
    // The defaults mean no correction and no cap; -1 has to replace the earlier 3000.
    DaruvSkill::apply(b, 1.0);
    EXPECT_NEAR(b.skill_m0, 1.42, 1e-9);
    EXPECT_EQ(b.think_ms_cap, -1);
    DaruvSkill::apply(b, 1.0, 500, 0.1);
    EXPECT_NEAR(b.skill_m0, 1.42 * 0.4, 1e-9);
    // Here the cap is below the level's 2600 ms, so the cap wins.
    EXPECT_EQ(b.limit_ms(), 500);
}
