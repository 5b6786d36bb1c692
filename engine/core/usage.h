#pragma once
// A program's command line as its user sees it: "--help" or "-h" prints the usage and ends the program
// with status 0; an option the program does not know is refused with a line naming it, then the usage,
// and status 2. Everything goes to standard output.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/args.h"

class Usage {
public:
    static constexpr int HELP_STATUS = 0, BAD_STATUS = 2;
    // The answer of screen() and check() when the program should go on.
    static constexpr int GO_ON = -1;

    // text: the whole usage, each line ending in "\n".
    explicit Usage(std::string text) : _text(std::move(text)) {}
    const std::string& text() const { return _text; }

    // "--help" or "-h" among the arguments before a lone "--".
    static bool wants_help(int argc, char** argv);
    // Prints the usage; answers HELP_STATUS.
    int help() const;
    // Prints why (one line) and the usage; answers BAD_STATUS.
    int refuse(const std::string& why) const;
    // GO_ON when every key of args is among known or more (and no argument had an empty key); otherwise
    // refuses the first other one: "알 수 없는 인자: --key".
    int check(const Args& args, std::initializer_list<std::string_view> known,
              std::span<const std::string_view> more = {}) const;
    // wants_help, then check: the status to end with, or GO_ON.
    int screen(int argc, char** argv, const Args& args, std::initializer_list<std::string_view> known,
               std::span<const std::string_view> more = {}) const;

private:
    std::string _text;
};
