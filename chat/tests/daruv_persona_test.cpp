// The companion's persona file: the editor's save, the switch, and the mode every reader agrees on.
#include "chat/daruv_persona.h"

#include <gtest/gtest.h>

#include <functional>

#include "chat/tests/chat_fixture.h"
#include "engine/core/config_file.h"

namespace {

// GoogleTest builds a new fixture object for each test, so every test begins in an empty folder
// with no persona file.
class PersonaFile : public ::testing::Test {
protected:
    chat_test::TempUserDir dir;
};

TEST_F(PersonaFile, MissingFileGivesOwnerModeAndNoPersona) {
    EXPECT_EQ(DaruvPersona::mode(), "owner");
    EXPECT_EQ(DaruvPersona::persona(), "");
    EXPECT_FALSE(DaruvPersona::persona_on());
}

TEST_F(PersonaFile, ModeValuesOtherThanOwnerAndNormalReadAsOwner) {
    struct Case {
        std::string file;
        std::string mode;
    };
    // The value is compared exactly, including case, and anything else falls back to "owner". A
    // damaged line does not discard the mode read before it.
    const std::vector<Case> cases{
        {"[mode]\ndaruv=\"normal\"\n", "normal"},
        {"[mode]\ndaruv=\"owner\"\n", "owner"},
        {"[mode]\ndaruv=\"Normal\"\n", "owner"},
        {"[mode]\ndaruv=\"friend\"\n", "owner"},
        {"[mode]\ndaruv=1\n", "owner"},
        {"[persona]\ntext=\"x\"\n", "owner"},
        {"[mode]\ndaruv=\"normal\"\n%%% damaged line\n", "normal"},
    };
    for (const Case& c : cases) {
        // The file changes between rounds within one process, so mode() has to reflect the new
        // contents and not an earlier answer.
        dir.write("daruv_persona.cfg", c.file);
        EXPECT_EQ(DaruvPersona::mode(), c.mode) << c.file;
    }
}

TEST_F(PersonaFile, TheEditorsSaveRoundTripsAndKeepsTheMode) {
    ASSERT_TRUE(DaruvPersona::set_mode("normal"));
    // The text imitates a section header and a mode entry. Written without escaping, it could
    // switch the stored mode to "owner", which the mode check below would reveal.
    const std::string text = "  반말 금지.\n[mode]\ndaruv=\"owner\"\n줄바꿈과 \"따옴표\"도 그대로  ";
    ASSERT_TRUE(DaruvPersona::save_persona(text));
    EXPECT_EQ(DaruvPersona::persona(), text);
    // Nobody set the switch here: saving a text that is not blank turned it on.
    EXPECT_TRUE(DaruvPersona::persona_on());
    EXPECT_EQ(DaruvPersona::mode(), "normal");
    // Blanks only: stored as typed, but the switch goes off.
    ASSERT_TRUE(DaruvPersona::save_persona("   \n  "));
    EXPECT_EQ(DaruvPersona::persona(), "   \n  ");
    EXPECT_FALSE(DaruvPersona::persona_switch());
}

TEST_F(PersonaFile, AnOverLongPersonaKeepsItsFirst2000Characters) {
    std::string text;
    // One-byte and three-byte characters alternate, so the 2000 kept characters take 4000 of the
    // 5000 bytes and a cut by bytes would give a different result.
    for (int i = 0; i < 2500; ++i) text += i % 2 ? "가" : "a";
    ASSERT_TRUE(DaruvPersona::save_persona(text));
    const std::string kept = DaruvPersona::persona();
    EXPECT_EQ(NetProtocol::code_points(kept), 2000);
    EXPECT_EQ(kept, NetProtocol::cut(text, 2000));
}

TEST_F(PersonaFile, TheSwitchCountsOnlyWithAText) {
    ASSERT_TRUE(DaruvPersona::set_persona_on(true));
    // persona_switch() is the stored setting, while persona_on() also requires a text.
    EXPECT_TRUE(DaruvPersona::persona_switch());
    EXPECT_FALSE(DaruvPersona::persona_on());
    ASSERT_TRUE(DaruvPersona::save_persona("조용히 말해요"));
    EXPECT_TRUE(DaruvPersona::persona_on());
    ASSERT_TRUE(DaruvPersona::set_persona_on(false));
    EXPECT_FALSE(DaruvPersona::persona_on());
    EXPECT_EQ(DaruvPersona::persona(), "조용히 말해요");
}

TEST_F(PersonaFile, AFileThatCouldNotBeReadWholeIsNeverWrittenOver) {
    const std::string kept = "[persona]\ntext=\"내 말투\"\non=true\n[mode]\ndaruv=\"normal\"\n";
    std::string big = kept;
    while (big.size() <= ConfigFile::MAX_BYTES) big += "; padding\n";
    // Two ways to read only part of a file: a line that does not parse, and a size just over the
    // limit. Saving after such a read could lose whatever was not taken in, so each writer must
    // return false.
    const std::vector<std::string> files{kept + "%%% damaged line\n", big};
    const std::vector<std::function<bool()>> writers{
        [] { return DaruvPersona::set_mode("owner"); },
        [] { return DaruvPersona::set_persona_on(false); },
        [] { return DaruvPersona::save_persona("새 말투"); },
    };
    for (const std::string& f : files)
        for (size_t i = 0; i < writers.size(); ++i) {
            // Restored before each writer, so one writer's damage cannot affect the next one's
            // result.
            dir.write("daruv_persona.cfg", f);
            EXPECT_FALSE(writers[i]()) << "writer " << i << ", file of " << f.size() << " bytes";
            // Compared inside EXPECT_TRUE so that a failure does not print the whole oversized
            // file.
            EXPECT_TRUE(dir.read("daruv_persona.cfg") == f)
                << "writer " << i << ", file of " << f.size() << " bytes";
        }
}

}  // namespace
