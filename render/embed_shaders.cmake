# Writes a C++ file that holds every shader source given in SHADERS (a ;-list of .glsl paths) as a string,
# so the program carries its shaders; the files under render/shaders can still override them at run time.
set(body "// Generated from render/shaders/*.glsl at build time. Do not edit.\n#include \"render/shader_sources.h\"\n\nconst std::vector<ShaderSource>& embedded_shaders() {\n    static const std::vector<ShaderSource> list = {\n")
foreach(f IN LISTS SHADERS)
  get_filename_component(name ${f} NAME_WE)
  file(READ ${f} src)
  string(APPEND body "        {\"${name}\", R\"glsl(${src})glsl\"},\n")
endforeach()
string(APPEND body "    };\n    return list;\n}\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
