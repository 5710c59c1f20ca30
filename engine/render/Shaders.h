#pragma once
#include <string>
#include <string_view>

namespace engine {

enum class ShaderKind { Standard, Cake, Unlit, Sprite };

// Material shader names: "Standard", "Cake", "Unlit", "Sprite"; false for any other name.
bool shaderKindFromName(std::string_view name, ShaderKind& kind);

// GLSL bodies without the version line, valid as "#version 330 core" and as "#version 300 es".
struct ShaderSource {
    std::string vertex;
    std::string fragment;
};
ShaderSource materialShader(ShaderKind kind);
ShaderSource shadowShader();      // depth only, from the light
ShaderSource backgroundShader();  // full-viewport vertical gradient
// A full-viewport pass that smooths hard edges of the picture in u_mainTex (u_texel: one texel in uv).
ShaderSource edgeSmoothShader();

}  // namespace engine
