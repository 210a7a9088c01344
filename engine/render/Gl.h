#pragma once
// Internal to the renderer: GL entry points (through libepoxy on the desktop, emscripten's WebGL2
// binding of GLES 3.0 in the browser) and the lifetime of GL objects.
//
// GL objects belong to one context. Resources (meshes, textures) may outlive it, so each records the
// generation of the context it was uploaded to: a resource whose generation is stale uploads again,
// and deleting it never calls into a context that is gone.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// Desktop-only names that code asks for behind gl::IsDesktop().
#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402
#endif
#else
#include <epoxy/gl.h>
#endif

#include <cstdint>
#include <string>

namespace engine::gl {

// Increases every time a GL context is created or destroyed; 0 while there is none.
uint32_t ContextGeneration();
bool ContextAlive();
void ContextCreated();
void ContextDestroyed();

// True for desktop GL, false for GLES; chooses the shader header.
bool IsDesktop();

// Compiles and links a program from vertex and fragment sources written in the common subset of
// GLSL 3.30 and GLSL ES 3.00 (without a #version line). 0, with the log in the error log, on failure.
GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment);

}  // namespace engine::gl
