/*
 * Finds an embedded fragment shader by exact name; the first match wins.
 */
#include "render/shader_sources.h"

std::string embedded_shader(const std::string& name) {
    for (const ShaderSource& s : embedded_shaders())
        if (name == s.name) return s.fragment;
    return {};
}
