/*
 * Tracks which GL context is alive and turns GLSL source into linked programs. ContextCreated must
 * run before BuildProgram, because it settles the desktop flag from which Compile picks the
 * version header. Compile and link failures are logged and come back as 0, with the GL objects
 * made on the way deleted.
 */
#include "engine/render/Gl.h"

#include <vector>

#include "engine/core/Log.h"

namespace engine::gl {

namespace {
uint32_t generation = 0;
// Survives ContextDestroyed, so numbers are not reused: create gives 1, destroy 0, the next create
// 2, and a resource stamped 1 still reads as stale.
uint32_t nextGeneration = 1;
bool desktop = true;

GLuint Compile(const char* name, GLenum kind, const std::string& body) {
    // GLSL wants #version first, and ES fragment shaders have no default precision for float or
    // sampler2DShadow.
    std::string header = desktop
                             ? "#version 330 core\n"
                             : "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
    std::string source = header + body;
    const char* text = source.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed byte keeps the text terminated even when the driver reports length 0.
        std::vector<char> log(static_cast<size_t>(length) + 1);
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        Debug::LogError(Str("Shader '", name, "' (", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                            ") does not compile: ", log.data()));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

uint32_t ContextGeneration() {
    return generation;
}
bool ContextAlive() {
    return generation != 0;
}
void ContextCreated() {
    generation = nextGeneration++;
#ifdef __EMSCRIPTEN__
    desktop = false;  // WebGL2 is GLES 3.0
#else
    // Queries the current context, so the new one must already be current here.
    desktop = epoxy_is_desktop_gl();
#endif
}
void ContextDestroyed() {
    generation = 0;
}
bool IsDesktop() {
    return desktop;
}

GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment) {
    GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
    // Checked only after both compiles, so one run logs the errors of both stages.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1);
        glGetProgramInfoLog(program, length, nullptr, log.data());
        Debug::LogError(Str("Shader program '", name, "' does not link: ", log.data()));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace engine::gl
