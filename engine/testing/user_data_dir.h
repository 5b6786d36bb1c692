#pragma once
// A fresh user data folder for a test (XDG_DATA_HOME points at it, with the dummy audio driver), removed
// again at the end; files of the program's own folder inside it are read and written by name.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace engine_testing {

class TempUserDir {
public:
    // prefix: the start of the folder's name in the temporary folder ("carom-game" ...).
    explicit TempUserDir(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* d = mkdtemp(buf.data());
        path = d ? d : tmpl;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~TempUserDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempUserDir(const TempUserDir&) = delete;
    TempUserDir& operator=(const TempUserDir&) = delete;

    // A file in the program's folder inside the user data folder.
    std::string file(const std::string& name) const {
        std::filesystem::create_directories(path + "/carom");
        return path + "/carom/" + name;
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path;
};

}  // namespace engine_testing
