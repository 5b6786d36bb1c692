#pragma once
// The device owner check: an operator account whose companion is in owner mode, remembered on this
// device, gets the owner tools (undo and suggestions outside lessons, the physics view).
#include <string>
#include <vector>

class OwnerMode {
public:
    static constexpr const char* ONLINE_CFG = "online.cfg";
    static constexpr const char* PERSONA_CFG = "daruv_persona.cfg";

    // process_args: the program's whole argument list (argv[1..]); user_args: the user arguments.
    // False for tool and self-check runs ("--script", or a user argument beginning "--autoplay").
    static bool device_owner(const std::vector<std::string>& process_args,
                             const std::vector<std::string>& user_args);
    // Uses the arguments the program was started with (set_process_args).
    static bool device_owner();
    // Stores the server's operator flag in online.cfg, keeping the file's other sections and keys.
    // False when the file could not be written, or is there but could not be read whole (it is then left
    // as it is).
    static bool remember(bool is_operator);

    static void set_process_args(std::vector<std::string> all, std::vector<std::string> user);

private:
    static std::vector<std::string>& _all();
    static std::vector<std::string>& _user();
};
