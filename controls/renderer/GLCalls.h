#pragma once
// The OpenGL calls the text painter makes, resolved once per painter from the context current
// when it is set up: Qt's context (X11), or a context Qt does not know, made by a display
// backend of its own (EGL on Wayland), whose resolver is handed in. Desktop OpenGL either way.
#include <qopengl.h>

#include <functional>

namespace vexa::gltext {

// Gives the address of an OpenGL function of the current context by its name.
using GLResolver = std::function<void*(const char* name)>;

// The resolver for painters set up while no Qt context is current (the Wayland backend's);
// null: there is none.
void SetForeignGLResolver(GLResolver resolver);

// X(name, return type, parameters, arguments) for each call.
#define VEXA_GL_CALLS(X)                                                                           \
    X(glAttachShader, void, (GLuint p, GLuint s), (p, s))                                          \
    X(glBindAttribLocation, void, (GLuint p, GLuint i, const char* n), (p, i, n))                  \
    X(glBindBuffer, void, (GLenum t, GLuint b), (t, b))                                            \
    X(glBufferData, void, (GLenum t, GLsizeiptr s, const void* d, GLenum u), (t, s, d, u))         \
    X(glClear, void, (GLbitfield m), (m))                                                          \
    X(glClearColor, void, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))              \
    X(glCompileShader, void, (GLuint s), (s))                                                      \
    X(glCreateProgram, GLuint, (), ())                                                             \
    X(glCreateShader, GLuint, (GLenum t), (t))                                                     \
    X(glCullFace, void, (GLenum m), (m))                                                           \
    X(glDeleteBuffers, void, (GLsizei n, const GLuint* b), (n, b))                                 \
    X(glDeleteProgram, void, (GLuint p), (p))                                                      \
    X(glDeleteShader, void, (GLuint s), (s))                                                       \
    X(glDepthFunc, void, (GLenum f), (f))                                                          \
    X(glDisable, void, (GLenum c), (c))                                                            \
    X(glDisableVertexAttribArray, void, (GLuint i), (i))                                           \
    X(glDrawArrays, void, (GLenum m, GLint f, GLsizei c), (m, f, c))                               \
    X(glEnable, void, (GLenum c), (c))                                                             \
    X(glEnableVertexAttribArray, void, (GLuint i), (i))                                            \
    X(glFrontFace, void, (GLenum m), (m))                                                          \
    X(glGenBuffers, void, (GLsizei n, GLuint * b), (n, b))                                         \
    X(glGetAttribLocation, GLint, (GLuint p, const char* n), (p, n))                               \
    X(glGetProgramInfoLog, void, (GLuint p, GLsizei s, GLsizei * l, char* t), (p, s, l, t))        \
    X(glGetProgramiv, void, (GLuint p, GLenum n, GLint * v), (p, n, v))                            \
    X(glGetShaderInfoLog, void, (GLuint s, GLsizei n, GLsizei * l, char* t), (s, n, l, t))         \
    X(glGetShaderiv, void, (GLuint s, GLenum n, GLint * v), (s, n, v))                             \
    X(glGetUniformLocation, GLint, (GLuint p, const char* n), (p, n))                              \
    X(glLinkProgram, void, (GLuint p), (p))                                                        \
    X(glScissor, void, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                     \
    X(glShaderSource, void, (GLuint s, GLsizei c, const char* const* t, const GLint* l),           \
      (s, c, t, l))                                                                                \
    X(glUniform3f, void, (GLint l, GLfloat x, GLfloat y, GLfloat z), (l, x, y, z))                 \
    X(glUniform3fv, void, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))                       \
    X(glUniformMatrix3fv, void, (GLint l, GLsizei c, GLboolean t, const GLfloat* v), (l, c, t, v)) \
    X(glUniformMatrix4fv, void, (GLint l, GLsizei c, GLboolean t, const GLfloat* v), (l, c, t, v)) \
    X(glUseProgram, void, (GLuint p), (p))                                                         \
    X(glVertexAttribPointer, void,                                                                 \
      (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p), (i, s, t, n, st, p))  \
    X(glViewport, void, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))

class GLCalls {
public:
    // Resolves every call from the current context: Qt's when one is current, else through the
    // foreign resolver.
    void initializeOpenGLFunctions();

#define VEXA_GL_MEMBER(name, result, params, args) \
    result name params { return name##_ args; }
    VEXA_GL_CALLS(VEXA_GL_MEMBER)
#undef VEXA_GL_MEMBER

    // Desktop OpenGL has the double-precision call since its first version; the float one
    // came later, as Qt's own table also takes it.
    void glDepthRangef(GLfloat nearEnd, GLfloat farEnd) {
        glDepthRange_(static_cast<GLdouble>(nearEnd), static_cast<GLdouble>(farEnd));
    }

private:
#define VEXA_GL_POINTER(name, result, params, args) \
    result(QOPENGLF_APIENTRYP name##_) params = nullptr;
    VEXA_GL_CALLS(VEXA_GL_POINTER)
#undef VEXA_GL_POINTER
    void(QOPENGLF_APIENTRYP glDepthRange_)(GLdouble, GLdouble) = nullptr;
};

}  // namespace vexa::gltext
