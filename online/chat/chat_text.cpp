/*
 * Flattens outgoing chat text to one trimmed line of limited length, and swaps square brackets in
 * names and bodies before they are shown. It also tests whether a text begins with "zu".
 */
#include "online/chat/chat_text.h"

#include "online/net/net_protocol.h"

namespace {

// U+2060 WORD JOINER, U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR in UTF-8.
constexpr const char* WJ = "\xE2\x81\xA0";
constexpr const char* LS = "\xE2\x80\xA8";
constexpr const char* PS = "\xE2\x80\xA9";

// Continues after the inserted text, so a replacement containing the searched text cannot loop
// forever.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
}

}  // namespace

std::string ChatText::outgoing(const std::string& text, int max_cp) {
    std::string t = text;
    // Pairs go first, so "\r\n" becomes one space and not two.
    replace_all(t, "\r\n", " ");
    for (char& c : t)
        if (c == '\n' || c == '\r') c = ' ';
    replace_all(t, LS, " ");
    replace_all(t, PS, " ");
    replace_all(t, WJ, "");
    // Stripped again because the cut can leave a space at the end.
    return NetProtocol::strip(NetProtocol::cut(NetProtocol::strip(t), max_cp));
}

std::string ChatText::shown_name(const std::string& name) {
    std::string s = name;
    for (char& c : s) {
        if (c == '[')
            c = '(';
        else if (c == ']')
            c = ')';
    }
    return s;
}

std::string ChatText::shown_body(const std::string& body) {
    std::string s = body;
    replace_all(s, "[", "［");
    replace_all(s, "]", "］");
    return s;
}

bool ChatText::to_companion(const std::string& text) { return NetProtocol::strip(text).rfind("zu", 0) == 0; }
