#pragma once
// Texts of the chat box: what goes out to the server, and how names and bodies are shown literally in a
// row whose name colour is a tag in square brackets.
#include <string>

class ChatText {
public:
    ChatText() = delete;

    // A typed text as it is sent: line breaks become spaces, word joiners (U+2060) and the other invisible
    // characters go (`NetProtocol::plain_line`), blanks at both ends are stripped, and the rest is cut to
    // `max_cp` code points without splitting a character.
    static std::string outgoing(const std::string& text, int max_cp);
    // Square brackets in a name become "(" and ")".
    static std::string shown_name(const std::string& name);
    // Square brackets in a body become the full-width "［" and "］".
    static std::string shown_body(const std::string& body);
    // The text without surrounding blanks begins with the companion's name "zu".
    static bool to_companion(const std::string& text);
};
