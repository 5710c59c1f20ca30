/*
 * Compiles a vertex and a fragment source into one GL program and feeds it uniforms. build() sends
 * both stages through compile(), links them and keeps the program id only when everything
 * succeeded. The set() overloads find their slot through location(), which remembers each answer.
 * They write to the program in use, so use() has to come first, and the GL context must be
 * current.
 */
#include "engine/render/ShaderProgram.h"

#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Returns 0 on failure, after logging; otherwise the caller owns the shader. The version line gets
// a line of its own at the top because GLSL accepts #version only ahead of other code.
GLuint compile(std::string_view name, GLenum stage, std::string_view versionLine, std::string_view body) {
    const std::string source = std::string(versionLine) + "\n" + std::string(body);
    const char* text = source.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra byte keeps the buffer non-empty and terminated even when the driver reports a log
    // length of 0.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    Log::error("Shader \"" + std::string(name) + "\" (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
               ") failed to compile: " + log.data());
    glDeleteShader(shader);
    return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    // An id of 0 means no program was built, and then no GL call is made.
    if (id_) glDeleteProgram(id_);
}

bool ShaderProgram::build(std::string_view name, std::string_view versionLine, std::string_view vertex,
                          std::string_view fragment) {
    // Both stages are compiled before either result is checked, so one run logs the errors of
    // both.
    const GLuint vs = compile(name, GL_VERTEX_SHADER, versionLine, vertex);
    const GLuint fs = compile(name, GL_FRAGMENT_SHADER, versionLine, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached is only marked here; GL frees it when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        Log::error("Shader \"" + std::string(name) + "\" failed to link: " + log.data());
        glDeleteProgram(program);
        return false;
    }
    id_ = program;
    return true;
}

void ShaderProgram::use() const { glUseProgram(id_); }

int ShaderProgram::location(const char* uniform) {
    auto it = locations_.find(uniform);
    if (it != locations_.end()) return it->second;
    // A name the linked program doesn't use gives -1. That is cached too, and glUniform* silently
    // ignores it.
    const int loc = glGetUniformLocation(id_, uniform);
    locations_.emplace(uniform, loc);
    return loc;
}

// Samplers are set through this overload, with the texture unit as value. A float uniform needs a
// float argument: 1 instead of 1.0f picks this one, and GL rejects the call.
void ShaderProgram::set(const char* u, int v) { glUniform1i(location(u), v); }
void ShaderProgram::set(const char* u, float v) { glUniform1f(location(u), v); }
void ShaderProgram::set(const char* u, const Vec2& v) { glUniform2fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const Vec3& v) { glUniform3fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const Vec4& v) { glUniform4fv(location(u), 1, glm::value_ptr(v)); }
// glm stores matrices by column as GL expects, hence GL_FALSE for transpose.
void ShaderProgram::set(const char* u, const glm::mat3& m) {
    glUniformMatrix3fv(location(u), 1, GL_FALSE, glm::value_ptr(m));
}
void ShaderProgram::set(const char* u, const Mat4& m) { glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(m)); }

}  // namespace engine
