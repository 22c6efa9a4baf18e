/*
 * Fills a painter's table of OpenGL function pointers, looking each up by name in Qt's current
 * context or, without one, through a process-wide resolver that must be set beforehand.
 */
#include "controls/renderer/GLCalls.h"

#include <QOpenGLContext>

#include <mutex>
#include <string>
#include <type_traits>

#include "core/Failure.h"

namespace vexa::gltext {
namespace {

std::mutex gMutex;
GLResolver gForeign;

// Returns a copy, so the lock is already released when the resolver runs.
GLResolver Foreign() {
    const std::lock_guard lock(gMutex);
    return gForeign;
}

}  // namespace

void SetForeignGLResolver(GLResolver resolver) {
    const std::lock_guard lock(gMutex);
    gForeign = std::move(resolver);
}

void GLCalls::initializeOpenGLFunctions() {
    QOpenGLContext* qt = QOpenGLContext::currentContext();
    const GLResolver foreign = Foreign();
    if (!qt && !foreign) throw Failure(FailureKind::Renderer, "no OpenGL context is current");
    auto resolve = [qt, foreign](const char* name) -> void* {
        if (qt) return reinterpret_cast<void*>(qt->getProcAddress(name));
        return foreign(name);
    };
    auto take = [&resolve](auto& pointer, const char* name) {
        // The pointer's own declared type picks the cast, so one lambda serves every signature.
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(resolve(name));
        if (!pointer)
            throw Failure(FailureKind::Renderer, std::string("the OpenGL driver has no ") + name);
    };
// For glClear this becomes take(glClear_, "glClear").
#define VEXA_GL_RESOLVE(name, result, params, args) take(name##_, #name);
    VEXA_GL_CALLS(VEXA_GL_RESOLVE)
#undef VEXA_GL_RESOLVE
    take(glDepthRange_, "glDepthRange");
}

}  // namespace vexa::gltext
