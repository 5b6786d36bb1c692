/*
 * Prepares chat text for sending and rewrites square brackets, so that a shown name or body cannot
 * pass for a tag.
 */
#include "chat/chat_text.h"

#include "net/net_protocol.h"

namespace {

// `from` must not be empty, or the loop would not end; the search resumes after the inserted text.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
}

}  // namespace

// The server takes the same plain line from what it relays.
std::string ChatText::outgoing(const std::string& text, int max_cp) {
    // The outer strip drops a blank the cut leaves at the end: "ab cd" at 3 gives "ab".
    return NetProtocol::strip(NetProtocol::cut(NetProtocol::strip(NetProtocol::plain_line(text)), max_cp));
}

std::string ChatText::shown_name(const std::string& name) {
    std::string s = name;
    for (char& c : s) {
        if (c == '[') c = '(';
        else if (c == ']') c = ')';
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
