#include "controls/renderer/TextPainterGL.h"

#include <vector>

#include "controls/renderer/Shaders.h"
#include "core/Failure.h"

namespace vexa::gltext {
namespace {

QString ShaderLog(QOpenGLFunctions& gl, GLuint shader) {
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetShaderInfoLog(shader, length, nullptr, text.data());
    return QString::fromUtf8(text.data()).trimmed();
}

QString ProgramLog(QOpenGLFunctions& gl, GLuint program) {
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetProgramInfoLog(program, length, nullptr, text.data());
    return QString::fromUtf8(text.data()).trimmed();
}

// In eye space, where the camera is at the origin and the text about 10 units ahead.
constexpr float kLightPosition[3] = {-4.0f, 5.0f, 6.0f};

void ColorOf(std::int32_t value, float rgb[3]) {
    const auto v = static_cast<std::uint32_t>(value);
    rgb[0] = float(v & 0xFF) / 255.0f;
    rgb[1] = float((v >> 8) & 0xFF) / 255.0f;
    rgb[2] = float((v >> 16) & 0xFF) / 255.0f;
}

}  // namespace

GLuint TextPainterGL::buildProgram(const char* vertexSource, const char* fragmentSource,
                                   QString* log) {
    initializeOpenGLFunctions();
    auto compile = [&](GLenum type, const char* source, const char* what) -> GLuint {
        GLuint shader = glCreateShader(type);
        if (!shader) {
            if (log) *log = QStringLiteral("cannot create the %1 shader").arg(what);
            return 0;
        }
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE) {
            if (log) *log = QStringLiteral("the %1 shader does not compile: %2").arg(what, ShaderLog(*this, shader));
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, "vertex");
    if (!vs) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, "fragment");
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log) *log = QStringLiteral("the shaders do not link: %1").arg(ProgramLog(*this, program));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void TextPainterGL::initialize(const char* vertexSource, const char* fragmentSource) {
    release();
    QString log;
    const GLuint program = buildProgram(vertexSource, fragmentSource, &log);
    if (!program) throw Failure(FailureKind::Renderer, log.toStdString());
    program_ = program;
    position_ = glGetAttribLocation(program_, "position");
    normal_ = glGetAttribLocation(program_, "normal");
    modelView_ = glGetUniformLocation(program_, "modelView");
    projection_ = glGetUniformLocation(program_, "projection");
    normalMatrix_ = glGetUniformLocation(program_, "normalMatrix");
    color_ = glGetUniformLocation(program_, "color");
    light_ = glGetUniformLocation(program_, "lightPosition");
    if (position_ < 0 || normal_ < 0) {
        release();
        throw Failure(FailureKind::Renderer, "the shaders lack the position or normal input");
    }
    glGenBuffers(1, &buffer_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The letters are closed solids: faces turned away are never seen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
}

void TextPainterGL::release() {
    if (program_) glDeleteProgram(program_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    forget();
}

void TextPainterGL::forget() {
    program_ = 0;
    buffer_ = 0;
    vertexCount_ = 0;
    forgetDepth();
}

void TextPainterGL::upload(const TextMesh& mesh) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.empty() ? nullptr : mesh.vertices.data(), GL_STATIC_DRAW);
    vertexCount_ = static_cast<GLsizei>(mesh.vertices.size());
    radius_ = mesh.radius;
}

void TextPainterGL::paint(const Scene& scene, int width, int height) {
    float back[3];
    ColorOf(scene.backColor, back);
    glViewport(0, 0, width, height);
    glClearColor(back[0], back[1], back[2], 1.0f);
    if (width != lastWidth_ || height != lastHeight_) forgetDepth();
    lastWidth_ = width;
    lastHeight_ = height;
    if (!depthSlices_ || slice_ == 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (depthSlices_) {
        // Slice k spans [1 - (k + 1) / n, 1 - k / n]: all of it nearer than the slices before.
        const float farEnd = 1.0f - float(slice_) / kDepthSlices;
        glDepthRangef(farEnd - 1.0f / kDepthSlices, farEnd);
        slice_ = (slice_ + 1) % kDepthSlices;
    } else {
        glDepthRangef(0.0f, 1.0f);
    }
    if (!program_ || vertexCount_ == 0 || width <= 0 || height <= 0) return;

    const QMatrix4x4 modelView = ModelView(scene.pose);
    const QMatrix4x4 projection = Projection(scene.pose, radius_, width, height);
    const QMatrix3x3 normalMatrix = modelView.normalMatrix();
    float rgb[3];
    ColorOf(scene.color, rgb);

    glUseProgram(program_);
    glUniformMatrix4fv(modelView_, 1, GL_FALSE, modelView.constData());
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection.constData());
    glUniformMatrix3fv(normalMatrix_, 1, GL_FALSE, normalMatrix.constData());
    glUniform3fv(color_, 1, rgb);
    glUniform3f(light_, kLightPosition[0], kLightPosition[1], kLightPosition[2]);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(static_cast<GLuint>(position_));
    glEnableVertexAttribArray(static_cast<GLuint>(normal_));
    glVertexAttribPointer(static_cast<GLuint>(position_), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(static_cast<GLuint>(normal_), 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, nx)));
    glDrawArrays(GL_TRIANGLES, 0, vertexCount_);
    glDisableVertexAttribArray(static_cast<GLuint>(position_));
    glDisableVertexAttribArray(static_cast<GLuint>(normal_));
}

}  // namespace vexa::gltext
