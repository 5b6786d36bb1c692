#pragma once
// The three theme fonts and the Korean line-breaking rule.
//
// The theme is chosen on first use and then held for the run: the project-wide widget theme when one has
// been installed and it has a default font, else the theme file ui/app_theme.cfg in the application data
// (a default font and the "TitleLabel" and "NumberLabel" variations, each a font file). A font that cannot
// be found prints one line and the standard chain is used instead.
#include <memory>
#include <string>
#include <string_view>

class Font;
class Widget;

struct AppFonts {
    static constexpr char32_t WJ = 0x2060;  // WORD JOINER
    static constexpr const char* WJ_UTF8 = "\xE2\x81\xA0";
    static constexpr const char* TITLE = "TitleLabel";
    static constexpr const char* NUMBER = "NumberLabel";
    static constexpr const char* THEME_FILE = "ui/app_theme.cfg";

    static std::shared_ptr<Font> body();
    static std::shared_ptr<Font> title();
    static std::shared_ptr<Font> number();
    // Give a control the title or number variation of the theme.
    static void as_title(Widget& w);
    static void as_number(Widget& w);

    // s with a joiner between neighbouring characters wherever a line break would split a Korean word:
    // neither is a joiner or a space, and at least one is Hangul. Shorter than two characters: unchanged.
    static std::string keep_all(std::string_view s);
    // s with every U+2060 removed (text that is sent or compared).
    static std::string plain(std::string_view s);

    // Where the theme came from ("project" or the theme file's path), after first use.
    static std::string theme_source();
    // Forgets the chosen theme (tests).
    static void _reset();
};
