#pragma once
// The table view's shaders: fragment stages embedded at build time from render/shaders/*.glsl, with the
// files themselves read first when they exist, so a shader can be changed without rebuilding.
#include <string>
#include <vector>

struct ShaderSource {
    const char* name;
    const char* fragment;
};

// Every embedded shader, by file name without ".glsl".
const std::vector<ShaderSource>& embedded_shaders();
// The embedded fragment source of a shader, empty when there is none.
std::string embedded_shader(const std::string& name);
