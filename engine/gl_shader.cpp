/*
 * Turns a pair of GLSL source strings into a linked GL program and feeds it uniforms by name.
 * build sends both stages through the local compile helper, links them, and stores the program id
 * only once the link has succeeded, so a zero id means no usable program. The setters all go
 * through location, which caches lookups for the current program; destroy empties that cache
 * because locations belong to one linked program. The order is build, then use, then the setters,
 * since glUniform calls act on the program in use.
 */
#include "engine/gl_shader.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
// Skips leading blanks and line breaks, then cuts at the next line break: "\n0:3: error\nmore"
// gives "0:3: error".
std::string first_line(const std::string& log) {
    size_t s = log.find_first_not_of(" \t\r\n");
    if (s == std::string::npos) return "unknown error";
    size_t e = log.find_first_of("\r\n", s);
    return log.substr(s, e == std::string::npos ? std::string::npos : e - s);
}

GLuint compile(GLenum kind, const std::string& src, std::string& err) {
    GLuint sh = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &n);
        // Zero-filled and one byte larger than the size given to GL, so the text is terminated
        // even when GL reports no log: n = 0 makes 2 bytes, of which GL may write 1.
        std::vector<char> log(static_cast<size_t>(n > 0 ? n : 1) + 1, 0);
        glGetShaderInfoLog(sh, static_cast<GLsizei>(log.size() - 1), nullptr, log.data());
        err = first_line(log.data());
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}
}  // namespace

ShaderProgram::~ShaderProgram() { destroy(); }

void ShaderProgram::destroy() {
    // With no program there is no GL call, so an object that was never built can be destroyed
    // without a context.
    if (_prog) glDeleteProgram(_prog);
    _prog = 0;
    _loc.clear();
}

bool ShaderProgram::build(const std::string& name, const std::string& vs, const std::string& fs) {
    // The old program goes first, so a failed rebuild leaves the object invalid instead of keeping
    // the previous program.
    destroy();
    _name = name;
    _err.clear();
    std::string err;
    GLuint v = compile(GL_VERTEX_SHADER, vs, err);
    // A failed vertex stage skips the fragment stage, so err keeps the vertex message.
    GLuint f = v ? compile(GL_FRAGMENT_SHADER, fs, err) : 0;
    if (!v || !f) {
        // Only v can be left over here: f is nonzero only when v is, and compile deletes its own
        // failed shader.
        if (v) glDeleteShader(v);
        _err = err;
        std::printf("[셰이더] %s: %s\n", name.c_str(), _err.c_str());
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks attached shaders for deletion and frees them with the program, so neither link
    // outcome needs more shader cleanup.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
        std::vector<char> log(static_cast<size_t>(n > 0 ? n : 1) + 1, 0);
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size() - 1), nullptr, log.data());
        _err = first_line(log.data());
        std::printf("[셰이더] %s: %s\n", name.c_str(), _err.c_str());
        glDeleteProgram(p);
        return false;
    }
    _prog = p;
    return true;
}

bool ShaderProgram::build_with_override(const std::string& name, const std::string& path,
                                        const std::string& vs, const std::string& builtin_fs) {
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (build(name, vs, ss.str())) return true;
            // The failure line is already printed; the built-in version takes over.
        }
    }
    // build clears _err first, so error() is empty when the built-in succeeds after a failed
    // override.
    return build(name, vs, builtin_fs);
}

void ShaderProgram::use() const { glUseProgram(_prog); }

GLint ShaderProgram::location(const std::string& u) const {
    if (!_prog) return -1;
    auto it = _loc.find(u);
    if (it != _loc.end()) return it->second;
    GLint l = glGetUniformLocation(_prog, u.c_str());
    // A result of -1 is cached too, so an unknown name costs one GL query per program, not one per
    // call.
    _loc.emplace(u, l);
    return l;
}

void ShaderProgram::set(const std::string& u, float v) const {
    GLint l = location(u);
    if (l >= 0) glUniform1f(l, v);
}
void ShaderProgram::set(const std::string& u, int v) const {
    GLint l = location(u);
    if (l >= 0) glUniform1i(l, v);
}
void ShaderProgram::set(const std::string& u, Vec2f v) const {
    GLint l = location(u);
    if (l >= 0) glUniform2f(l, v.x, v.y);
}
void ShaderProgram::set(const std::string& u, float x, float y, float z) const {
    GLint l = location(u);
    if (l >= 0) glUniform3f(l, x, y, z);
}
void ShaderProgram::set(const std::string& u, Color c) const {
    GLint l = location(u);
    if (l >= 0) glUniform4f(l, c.r, c.g, c.b, c.a);
}
// The translation fills the third column, so mat3 * vec3(x, y, 1) gives x' = a*x + c*y + tx and y'
// = b*x + d*y + ty.
void ShaderProgram::set(const std::string& u, const Transform2D& t) const {
    GLint l = location(u);
    // Column-major 3x3.
    float m[9] = {t.a, t.b, 0, t.c, t.d, 0, t.tx, t.ty, 1};
    if (l >= 0) glUniformMatrix3fv(l, 1, GL_FALSE, m);
}
void ShaderProgram::set_mat4(const std::string& u, const float* m16) const {
    GLint l = location(u);
    if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, m16);
}
