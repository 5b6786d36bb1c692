/*
 * Turns a command line into an exit status or a go-ahead. screen looks for a help request in the
 * raw argv and only then lets check compare the parsed keys with the two lists of known ones. A
 * refusal prints its reason, then the usage through help, but answers with its own status.
 */
#include "engine/core/usage.h"

#include <algorithm>
#include <cstdio>

bool Usage::wants_help(int argc, char** argv) {
    // Index 0 is the program's own name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

int Usage::help() const {
    std::fputs(_text.c_str(), stdout);
    std::fflush(stdout);
    return HELP_STATUS;
}

int Usage::refuse(const std::string& why) const {
    std::printf("%s\n", why.c_str());
    help();
    return BAD_STATUS;
}

int Usage::check(const Args& args, std::initializer_list<std::string_view> known,
                 std::span<const std::string_view> more) const {
    // Arguments without a key never reach dict(), so they are looked at separately and first.
    if (!args.rejected().empty()) return refuse("알 수 없는 인자: " + args.rejected().front());
    for (const auto& [key, value] : args.dict()) {
        (void)value;
        const bool ok = std::find(known.begin(), known.end(), key) != known.end() ||
                        std::find(more.begin(), more.end(), key) != more.end();
        // As it was written: "--key", or a key that kept a dash of its own ("-x").
        if (!ok) return refuse("알 수 없는 인자: " + (key.rfind('-', 0) == 0 ? key : "--" + key));
    }
    return GO_ON;
}

int Usage::screen(int argc, char** argv, const Args& args, std::initializer_list<std::string_view> known,
                  std::span<const std::string_view> more) const {
    // Help wins over a bad option: "--help" beside an unknown key prints the usage and gives
    // status 0.
    if (wants_help(argc, argv)) return help();
    return check(args, known, more);
}
