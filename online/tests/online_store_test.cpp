// The online screen's files and its server address: the token file (private, removed when emptied, a
// legacy token moved out of online.cfg without losing the other sections), the typed address made
// connectable, and where the next connection's address comes from.
#include "online/online_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "chat/block_list.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "game/owner_mode.h"
#include "game/panels/settings_panel.h"
#include "net/net_protocol.h"
#include "net/online_client.h"
#include "online/online_screen.h"

namespace {

namespace fs = std::filesystem;

// Checks the files OnlineStore keeps on disk and the rules by which OnlineScreen picks a server
// address and a picture name. Tests on this fixture run in a fresh temporary folder that
// XDG_DATA_HOME points to, so the store, the block list and the settings writers meet real files
// there. The helpers write and read those files directly, past the store, which lets a test plant
// damaged text and compare the result byte for byte. Tests that need no stored file use plain TEST
// and skip the folder. Larger tests run a table of cases in one folder, so they reset what the
// previous case left behind.
class UserDir : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable string
        // and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "carom-store-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        // The last argument replaces a value that is already set, such as the folder of the test
        // before. It has to happen before the test body asks Paths for a file.
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights come back first, because a folder without them could not be emptied. Both
        // calls take an error_code, so a failed cleanup does not throw out of TearDown.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return Paths::user_file(name); }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file when this returns. Existing content is replaced.
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
    // A missing file reads as "", the same as an empty one; use Paths::exists to tell them apart.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Just the nine permission bits, or -1 when there is nothing to stat, so a missing file cannot
    // pass for 0600.
    static int mode_of(const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
};

TEST_F(UserDir, TokenFileIsPrivateAndAnEmptyTokenRemovesIt) {
    ASSERT_EQ(OnlineStore::read_token(), "");
    ASSERT_TRUE(OnlineStore::write_token("abc123"));
    EXPECT_EQ(OnlineStore::read_token(), "abc123");
    EXPECT_EQ(mode_of(OnlineStore::token_path()), 0600);
    // A file that others could read (copied by hand, say) is made private again when read.
    ::chmod(OnlineStore::token_path().c_str(), 0644);
    // The read itself repairs the mode, from 0644 to 0600, so the mode check has to come after it.
    EXPECT_EQ(OnlineStore::read_token(), "abc123");
    EXPECT_EQ(mode_of(OnlineStore::token_path()), 0600);
    ASSERT_TRUE(OnlineStore::write_token(""));
    EXPECT_FALSE(Paths::exists(OnlineStore::token_path()));
    EXPECT_TRUE(OnlineStore::write_token("")) << "removing a token that is not there is no failure";
}

// After the move the token is in its own file and the key is gone from online.cfg. A token file
// that already exists keeps its value: with "OLD" in the config and "NEW" in the file, "NEW"
// stays.
TEST_F(UserDir, LegacyTokenMovesOutOfOnlineCfg) {
    struct Case {
        const char* what;
        std::string cfg;         // online.cfg before
        std::string token_file;  // "" : none
        std::string want_token;
    };
    const std::vector<Case> cases = {
        {"a legacy token alone", "[online]\nurl=\"wss://a:1\"\ntoken=\"OLD\"\n[block]\nlogins=\"bob\"\n", "",
         "OLD"},
        {"the token file wins over a stale legacy key", "[online]\ntoken=\"OLD\"\n", "NEW", "NEW"},
        {"no legacy key: nothing changes", "[online]\nlogin=\"zu01\"\n[daruv]\nhide_bubbles=true\n", "", ""},
        {"a blank legacy key is only removed", "[online]\ntoken=\"  \"\n", "", ""},
    };
    for (const auto& c : cases) {
        // The cases share one folder. Without this the "NEW" of the second case would still be
        // there in the third, which expects no token.
        OnlineStore::write_token("");
        write(OnlineStore::FILE_NAME, c.cfg);
        if (!c.token_file.empty()) OnlineStore::write_token(c.token_file);
        // The original text is parsed separately to learn which keys must survive. In the first
        // case these are online.url and block.logins; their presence is compared, not their
        // values.
        ConfigFile before;
        before.parse(c.cfg);
        ASSERT_TRUE(OnlineStore::move_legacy_token()) << c.what;
        EXPECT_EQ(OnlineStore::read_token(), c.want_token) << c.what;
        ConfigFile after = OnlineStore::load();
        EXPECT_FALSE(after.has("online", "token")) << c.what;
        // Every other key of every section is kept.
        for (const auto& sec : before.sections())
            for (const auto& key : before.keys(sec)) {
                if (sec == "online" && key == "token") continue;
                EXPECT_TRUE(after.has(sec, key)) << c.what << ": " << sec << "." << key;
            }
        // Cases that want no token may have no file to look at, and mode_of would then give -1.
        if (!c.want_token.empty()) {
            EXPECT_EQ(mode_of(OnlineStore::token_path()), 0600) << c.what;
        }
    }
}

// Pins the order inside the move: the token must be stored in its new place before the old key is
// dropped. In the other order a failed write would lose the login.
TEST_F(UserDir, AFailedWriteLeavesTheLegacyTokenWhereItWas) {
    write(OnlineStore::FILE_NAME, "[online]\ntoken=\"OLD\"\n");
    // The token file cannot be written: a folder stands where it should be.
    fs::create_directories(OnlineStore::token_path());
    std::string err;
    EXPECT_FALSE(OnlineStore::move_legacy_token(&err));
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(OnlineStore::load().has("online", "token")) << "nothing is lost";
    // A new string, so that the message of the failed move above cannot satisfy this check.
    std::string werr;
    EXPECT_FALSE(OnlineStore::write_token("T", &werr));
    EXPECT_FALSE(werr.empty());
}

// These writers change one setting in a file shared with others. Writing back after an incomplete
// read would wipe whatever was not read, so they must refuse and leave the file alone. Six writers
// run against two unreadable files, twelve combinations in all.
TEST_F(UserDir, NoWriterReplacesAnOnlineCfgThatCouldNotBeReadWhole) {
    // Holds a login, an owner flag, a bubble switch and a legacy token, so the writers of those
    // settings have something they could change.
    const std::string kept =
        "[online]\nurl=\"wss://kept.test:1\"\nlogin=\"me\"\ntoken=\"OLD\"\n[owner]\noperator=true\n"
        "[daruv]\nhide_bubbles=true\n";
    // Grows ten bytes a turn and stops at the first size past the cap. The settings at its start
    // are the same as in the damaged file.
    std::string big = kept;
    while (big.size() <= ConfigFile::MAX_BYTES) big += "; padding\n";
    const std::vector<std::pair<const char*, std::string>> files{
        {"a damaged line", kept + "%%% not a line\n"},
        {"over the size cap", big},
    };
    struct Writer {
        const char* name;
        std::function<bool()> write;
        bool ok_when_nothing_read;  // true: it had nothing to write (no legacy token could be read)
    };
    const std::vector<Writer> writers{
        {"block", [] { return BlockList::add("Spammer"); }, false},
        {"unblock", [] { return BlockList::remove("me"); }, false},
        {"the login", [] { return OnlineScreen()._save(); }, false},
        {"the owner flag", [] { return OwnerMode::remember(false); }, false},
        {"the bubble switch", [] { return SettingsPanel::write_hide_bubbles(false); }, false},
        {"the legacy token", [] { return OnlineStore::move_legacy_token(); }, true},
    };
    for (const auto& [what, text] : files)
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " / " + what);
            // Starts without a token file, whatever the legacy move of an earlier combination may
            // have stored.
            OnlineStore::write_token("");
            write(OnlineStore::FILE_NAME, text);
            const bool nothing_read = text.size() > ConfigFile::MAX_BYTES;
            // With the damaged line all six must return false. Over the size cap nothing is read,
            // so the legacy move finds no token and returns true, while the other five still
            // return false.
            EXPECT_EQ(w.write(), nothing_read && w.ok_when_nothing_read) << "not reported as stored";
            // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both texts on
            // failure, and one of them is larger than MAX_BYTES.
            EXPECT_TRUE(read(OnlineStore::FILE_NAME) == text) << "the file is left as it was";
        }
}

// The dots and slashes in these ids are removed and the remaining letters kept, Korean ones
// included, so the result stays inside the folder. "../../../tmp/x" becomes "tmpx", while "/.."
// leaves nothing and falls back to "guest".
TEST(PictureNames, TheLoginIdFromTheServerIsReducedBeforeItNamesAFile) {
    struct Case {
        std::string login, file;
    };
    const std::vector<Case> cases{
        {"alice", "online_room_alice.png"},    {"../../../tmp/x", "online_room_tmpx.png"},
        {"철수/..\\", "online_room_철수.png"}, {"", "online_room_guest.png"},
        {"/..", "online_room_guest.png"},
    };
    OnlineClient client;
    OnlineScreen s;
    s._shots_dir = "pics";
    s.client = &client;
    // The screen was given a relative folder, and the expected path is absolute, resolved against
    // the working directory.
    const fs::path dir = fs::absolute("pics");
    for (const Case& c : cases) {
        client.login = c.login;
        EXPECT_EQ(s._snap_path("online_room"), (dir / c.file).string()) << c.login;
    }
    // The screen borrowed a local object. Taking the pointer back leaves its destructor no client
    // to act on.
    s.client = nullptr;
}

TEST(ServerAddress, TypedAddressesBecomeConnectable) {
    const std::string def = NetProtocol::DEFAULT_URL;
    const std::string port = ":" + std::to_string(NetProtocol::DEFAULT_PORT);
    struct Case {
        std::string typed, want;
    };
    const std::vector<Case> cases = {
        {"", def},
        {"   ", def},
        {"carom.example", "wss://carom.example" + port},
        {"  carom.example  ", "wss://carom.example" + port},
        {"carom.example:9000", "wss://carom.example:9000"},
        {"ws://127.0.0.1", "ws://127.0.0.1" + port},
        {"ws://127.0.0.1:5000", "ws://127.0.0.1:5000"},
        {"wss://carom.example:443", "wss://carom.example:443"},
        {"[::1]", "wss://[::1]" + port},
        {"[::1]:9000", "wss://[::1]:9000"},
        {"ws://[::1]/play", "ws://[::1]" + port + "/play"},
        {"carom.example/lobby/ws", "wss://carom.example" + port + "/lobby/ws"},
        {"carom.example:81/lobby", "wss://carom.example:81/lobby"},
        // The scheme is compared as typed: a capitalised one is not a scheme.
        {"WS://host", "wss://WS://host"},
        {"ws://", "ws://" + port},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnlineScreen::normalize_url(c.typed), c.want) << "'" << c.typed << "'";
}

// The order is argument, then kept text, then file, then default. The kept text and the file value
// are made connectable on the way, but the argument is not: "odd" stays "odd".
TEST_F(UserDir, NextAddressComesFromTheArgumentTheKeptTextOrTheFile) {
    write(OnlineStore::FILE_NAME, "[online]\nurl=\"saved.example\"\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string kept;  // _url_text
        std::string want;
    };
    // The first case spells out port 47800 instead of using DEFAULT_PORT, so it has to change
    // together with that constant.
    const std::vector<Case> cases = {
        {"the stored address", {}, "", "wss://saved.example:47800"},
        {"the address typed before wins over the file", {}, "typed.example:1", "wss://typed.example:1"},
        {"the argument is used exactly as given",
         {"--online-server=ws://127.0.0.1:5"},
         "typed.example",
         "ws://127.0.0.1:5"},
        {"even when it is not connectable", {"--online-server=odd"}, "", "odd"},
    };
    for (const auto& c : cases) {
        // A new screen for each case, so kept text and arguments do not carry over.
        OnlineScreen s(Args::from(c.args));
        s._url_text = c.kept;
        EXPECT_EQ(s._server_url(), c.want) << c.what;
    }
    // The earlier plain default reads as today's default.
    for (const auto& old : NetProtocol::OLD_DEFAULT_URLS) {
        // The spaces inside the quotes check that the stored value is trimmed before it is
        // compared with the old defaults.
        write(OnlineStore::FILE_NAME, "[online]\nurl=\" " + old + " \"\n");
        OnlineScreen s;
        // The fallback "?" differs from the default address, so a key that was not found cannot
        // pass as a converted one.
        EXPECT_EQ(s._saved("url", "?"), NetProtocol::DEFAULT_URL);
        EXPECT_EQ(s._server_url(), NetProtocol::DEFAULT_URL);
    }
    // Nothing stored: the default server address.
    fs::remove(file(OnlineStore::FILE_NAME));
    OnlineScreen s;
    EXPECT_EQ(s._server_url(), NetProtocol::DEFAULT_URL);
    EXPECT_EQ(s._saved("login", ""), "");
}

}  // namespace
