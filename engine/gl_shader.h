#pragma once
// GLSL 330 core shader programs with named uniforms. A program that fails to compile or link prints one
// line ("[셰이더] <name>: <first error line>") and stays invalid; callers use their fallback program.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "engine/core/geom.h"
#include "engine/transform2d.h"

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; false (one line printed, error() set) on failure.
    bool build(const std::string& name, const std::string& vertex_src, const std::string& fragment_src);
    // Reads an override file when it exists and compiles it; when the file is missing or fails to build, the
    // built-in sources are used. False only when the built-ins fail too.
    bool build_with_override(const std::string& name, const std::string& override_fragment_path,
                             const std::string& vertex_src, const std::string& builtin_fragment_src);
    void destroy();
    bool valid() const { return _prog != 0; }
    const std::string& error() const { return _err; }
    const std::string& name() const { return _name; }
    GLuint id() const { return _prog; }
    void use() const;

    // Uniforms by name (unknown names are ignored; the program must be in use).
    GLint location(const std::string& uniform) const;
    void set(const std::string& u, float v) const;
    void set(const std::string& u, int v) const;
    void set(const std::string& u, Vec2f v) const;
    void set(const std::string& u, float x, float y, float z) const;
    void set(const std::string& u, Color c) const;               // vec4
    void set(const std::string& u, const Transform2D& t) const;  // mat3
    void set_mat4(const std::string& u, const float* m16) const;

private:
    GLuint _prog = 0;
    std::string _name, _err;
    mutable std::unordered_map<std::string, GLint> _loc;
};
