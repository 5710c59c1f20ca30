#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/math/Math.h"

namespace engine {

// One linked GL program with its uniform locations looked up once.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // `versionLine` is "#version 330 core" on desktop GL and "#version 300 es" on GLES; the sources
    // are written for both. Failures are logged with the compiler's message; the program is then invalid.
    bool build(std::string_view name, std::string_view versionLine, std::string_view vertex, std::string_view fragment);
    bool valid() const { return id_ != 0; }
    void use() const;

    int location(const char* uniform);
    void set(const char* uniform, int v);
    void set(const char* uniform, float v);
    void set(const char* uniform, const Vec2& v);
    void set(const char* uniform, const Vec3& v);
    void set(const char* uniform, const Vec4& v);
    void set(const char* uniform, const glm::mat3& m);
    void set(const char* uniform, const Mat4& m);

private:
    unsigned id_ = 0;
    std::unordered_map<std::string, int> locations_;
};

}  // namespace engine
