#version 330 core
// The baked table image on its sprite.
in vec2 v_uv;
uniform sampler2D baked;
out vec4 o_color;
void main() {
    o_color = texture(baked, v_uv);
}
