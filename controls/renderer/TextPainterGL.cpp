/*
 * Builds the shader program, keeps the mesh in one or two vertex buffers and draws it for a scene.
 * The order is initialize, upload, paint, with the context current throughout; without a program
 * or vertices paint only clears. From picture to picture it remembers the size, the background,
 * the rectangle the text covered and the depth slice, and uses them to clear and redraw less. That
 * holds only while the surface keeps its contents, so a change of size or background drops what
 * was remembered.
 */
#include "controls/renderer/TextPainterGL.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/renderer/Shaders.h"
#include "core/Failure.h"

namespace vexa::gltext {
namespace {

// The buffer has at least one zero byte, so the text is a terminated string even when the driver
// reports a log length of 0.
QString ShaderLog(GLCalls& gl, GLuint shader) {
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetShaderInfoLog(shader, length, nullptr, text.data());
    return QString::fromUtf8(text.data()).trimmed();
}

QString ProgramLog(GLCalls& gl, GLuint program) {
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetProgramInfoLog(program, length, nullptr, text.data());
    return QString::fromUtf8(text.data()).trimmed();
}

// In eye space, where the camera is at the origin and the text about 10 units ahead.
constexpr float kLightPosition[3] = {-4.0f, 5.0f, 6.0f};

// Red is in the lowest byte and the top byte is ignored: 0x0080FF gives red 1.0, green 128 / 255
// (about 0.5) and blue 0.
void ColorOf(std::int32_t value, float rgb[3]) {
    const auto v = static_cast<std::uint32_t>(value);
    rgb[0] = float(v & 0xFF) / 255.0f;
    rgb[1] = float((v >> 8) & 0xFF) / 255.0f;
    rgb[2] = float((v >> 16) & 0xFF) / 255.0f;
}

}  // namespace

// Returns a linked program that the caller has to delete, or 0 with the reason in log, which may
// be null. Whatever was made before a failure is deleted again. The context must be current, as
// the OpenGL functions are resolved here first.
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
            if (log)
                *log = QStringLiteral("the %1 shader does not compile: %2")
                           .arg(what, ShaderLog(*this, shader));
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
    // Attribute locations take effect at linking, so they are bound before it.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (log)
            *log = QStringLiteral("the shaders do not link: %1").arg(ProgramLog(*this, program));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// May be called again: the old objects are released first. The new buffers are empty, so the mesh
// has to be uploaded afterwards. On failure it throws and leaves the painter without a program.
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
    // Both inputs are needed, because paint uses their locations as array indices. A uniform the
    // shaders lack is no error: its location is -1, which OpenGL ignores when a value is set.
    if (position_ < 0 || normal_ < 0) {
        release();
        throw Failure(FailureKind::Renderer, "the shaders lack the position or normal input");
    }
    glGenBuffers(1, &buffer_);
    glGenBuffers(1, &fartherBuffer_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The letters are closed solids: faces turned away are never seen.
    glEnable(GL_CULL_FACE);
    // This relies on the mesh's triangles running counter-clockwise seen from outside; one turned
    // the other way would leave a hole in the letter.
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
}

// Needs the context the objects were made in to be current, since their names mean nothing in
// another.
void TextPainterGL::release() {
    if (program_) glDeleteProgram(program_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (fartherBuffer_) glDeleteBuffers(1, &fartherBuffer_);
    forget();
}

// Drops the names without deleting the objects. The zero counts keep paint from drawing until the
// next upload.
void TextPainterGL::forget() {
    program_ = 0;
    buffer_ = 0;
    fartherBuffer_ = 0;
    vertexCount_ = 0;
    fartherCount_ = 0;
    forgetDepth();
    forgetPicture();
}

void TextPainterGL::upload(const TextMesh& mesh) {
    const auto fill = [this](GLuint buffer, const TextMesh& m) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)),
                     m.vertices.empty() ? nullptr : m.vertices.data(), GL_STATIC_DRAW);
        return static_cast<GLsizei>(m.vertices.size());
    };
    vertexCount_ = fill(buffer_, mesh);
    // A count of 0 stands for no coarser mesh, whatever the buffer still holds from an earlier
    // one.
    fartherCount_ = mesh.farther ? fill(fartherBuffer_, *mesh.farther) : 0;
    fartherFrom_ = mesh.fartherFrom;
    radius_ = mesh.radius;
    boxes_.clear();
    const float half = static_cast<float>(mesh.thickness / 2);
    for (const MeshLine& line : mesh.lines) {
        // A line without triangles gets no box, as its zero-sized ink would only widen the covered
        // rectangle.
        if (line.vertexCount() == 0) continue;
        boxes_.emplace_back(QVector3D(float(line.minX), float(line.minY), -half),
                            QVector3D(float(line.maxX), float(line.maxY), half));
    }
}

// Projects the corners of each line's box and returns the rectangle around them in device pixels,
// counted from the bottom left as glScissor wants it, and cut to the surface.
QRect TextPainterGL::coverage(const QMatrix4x4& mvp, QSize surface) const {
    const QRect whole(QPoint(0, 0), surface);
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const auto& [low, high] : boxes_) {
        // The bits of corner choose low or high on each axis: corner 5 is high x, low y, high z.
        for (int corner = 0; corner < 8; ++corner) {
            const QVector4D c =
                mvp * QVector4D(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                                corner & 4 ? high.z() : low.z(), 1.0f);
            // A box that reaches the camera's plane projects without bound: all may be lit.
            if (!(c.w() > 1e-4f)) return whole;
            // From clip space to pixels: x / w = 0.5 on a surface 800 wide gives (0.5 + 1) / 2 *
            // 800 = 600.
            const double x = (double(c.x()) / c.w() + 1) / 2 * surface.width();
            const double y = (double(c.y()) / c.w() + 1) / 2 * surface.height();
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Without boxes the limits keep their starting values, and nothing is covered.
    if (minX > maxX) return {};
    // The text lies inside the boxes, and a perspective view of a box in front of the camera is
    // the hull of its corners' views. A margin covers rasterisation's rounding.
    const auto clampToInt = [](double v) { return static_cast<int>(std::clamp(v, -1e7, 1e7)); };
    // The clamp comes before the cast because a corner near the camera's plane can project beyond
    // the range of int, where the conversion is undefined.
    const int left = clampToInt(std::floor(minX)) - kCoverageMargin;
    const int bottom = clampToInt(std::floor(minY)) - kCoverageMargin;
    const int right = clampToInt(std::ceil(maxX)) + kCoverageMargin;
    const int top = clampToInt(std::ceil(maxY)) + kCoverageMargin;
    // QRect's second point is inside the rectangle, hence the -1: left 10 and right 20 span the
    // pixels 10 to 19.
    return QRect(QPoint(left, bottom), QPoint(right - 1, top - 1)) & whole;
}

void TextPainterGL::paint(const Scene& scene, int width, int height) {
    paint(scene, QSize(width, height), QRect(0, 0, width, height));
}

// The control's rectangle is in device pixels counted from the bottom. The steps depend on each
// other: first what is remembered is checked, then the changed region is found, then it is
// cleared, and only then is the depth range set and the text drawn.
void TextPainterGL::paint(const Scene& scene, QSize surface, QRect control) {
    const int width = surface.width(), height = surface.height();
    const bool whole = control == QRect(QPoint(0, 0), surface);
    float back[3];
    ColorOf(scene.backColor, back);
    glViewport(0, 0, width, height);
    glClearColor(back[0], back[1], back[2], 1.0f);
    if (width != lastWidth_ || height != lastHeight_) {
        forgetDepth();
        forgetPicture();
    }
    // Outside the cleared part the old background would stay on the surface, so a new colour needs
    // a whole clear.
    if (scene.backColor != lastBack_) forgetPicture();
    lastWidth_ = width;
    lastHeight_ = height;
    lastBack_ = scene.backColor;
    const bool drawable =
        program_ && vertexCount_ > 0 && width > 0 && height > 0 && !control.isEmpty();

    const QMatrix4x4 modelView = ModelView(scene.pose);
    QMatrix4x4 projection;
    if (drawable) {
        projection = whole ? Projection(scene.pose, radius_, width, height)
                           : ProjectionBeyond(scene.pose, radius_, control.x(), control.y(),
                                              control.width(), control.height(), width, height);
    }

    // The part of the surface that changes: what the text covers now and what it covered.
    // Only the latter needs clearing: outside it the last picture left the background.
    const QRect all(QPoint(0, 0), surface);
    QRect region = all;
    QRect cleared = all;
    QRect now;
    if (partial_ && !whole) {
        now = drawable ? coverage(projection * modelView, surface) : QRect();
        if (pictureKnown_) {
            // The united rectangle bounds both: text moving from pixels 100-199 to 120-219 gives a
            // region of 100-219, of which only 100-199 is cleared, since 200-219 still shows the
            // background.
            region = now | lastCoverage_;
            cleared = lastCoverage_;
        }
        // Stored even when empty, so that after a picture without text the next one has nothing to
        // clear.
        lastCoverage_ = now;
        pictureKnown_ = true;
    }
    lastRegion_ = region;
    const bool scissor = region != all;
    if (partial_ && !whole && scissor) {
        // The colour where the last picture drew: outside it the background is still there.
        // With slices, the depth is cleared once a round, where the round before drew; without,
        // with the colour. Either way this picture draws as on a surface cleared in full.
        // (llvmpipe clears a part by drawing it, at a cost that goes by the pixels, the depth's
        // about half the colour's.)
        glEnable(GL_SCISSOR_TEST);
        const auto clearIn = [this](const QRect& r, GLbitfield buffers) {
            if (r.isEmpty()) return;
            glScissor(r.x(), r.y(), r.width(), r.height());
            glClear(buffers);
        };
        if (!depthSlices_) {
            clearIn(cleared, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            // Slice 0 is the farthest, so depths left from the round before would hide it. The
            // later slices lie nearer than all that this round has drawn and need no clear.
            if (slice_ == 0) {
                clearIn(depthDrawn_, GL_DEPTH_BUFFER_BIT);
                depthDrawn_ = QRect();
            }
            clearIn(cleared, GL_COLOR_BUFFER_BIT);
            // Gathers all that the round draws, so that the clear at its end reaches every pixel
            // whose depth was written.
            depthDrawn_ |= now;
        }
        // clearIn has moved the scissor, so it is set again for the drawing.
        glScissor(region.x(), region.y(), region.width(), region.height());
    } else if (partial_ && !whole) {
        // Drawn whole: a new round of slices begins.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        slice_ = 0;
        depthDrawn_ = now;
    } else if (!depthSlices_ || slice_ == 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const bool slices = depthSlices_;
    if (slices) {
        // Slice k spans [1 - (k + 1) / n, 1 - k / n]: all of it nearer than the slices before.
        const float farEnd = 1.0f - float(slice_) / kDepthSlices;
        // With four slices, for example, slice 0 would span 0.75 to 1 and slice 1 would span 0.5
        // to 0.75.
        glDepthRangef(farEnd - 1.0f / kDepthSlices, farEnd);
        slice_ = (slice_ + 1) % kDepthSlices;
    } else {
        // The depth range is context state, so the full range is set again in case a sliced
        // picture narrowed it.
        glDepthRangef(0.0f, 1.0f);
    }
    if (!drawable || region.isEmpty()) {
        // The scissor limits glClear too; left on, it would cut short the next whole clear.
        if (scissor) glDisable(GL_SCISSOR_TEST);
        return;
    }

    // The inverse transpose of the model-view's 3x3 part keeps normals at right angles to their
    // faces even under uneven scaling.
    const QMatrix3x3 normalMatrix = modelView.normalMatrix();
    float rgb[3];
    ColorOf(scene.color, rgb);

    glUseProgram(program_);
    // QMatrix4x4 stores its values by column, as OpenGL expects, so no transpose is asked for.
    glUniformMatrix4fv(modelView_, 1, GL_FALSE, modelView.constData());
    glUniformMatrix4fv(projection_, 1, GL_FALSE, projection.constData());
    glUniformMatrix3fv(normalMatrix_, 1, GL_FALSE, normalMatrix.constData());
    glUniform3fv(color_, 1, rgb);
    glUniform3f(light_, kLightPosition[0], kLightPosition[1], kLightPosition[2]);
    // Where the text is far enough, the mesh with coarser chords: fewer triangles, the same
    // quarter pixel.
    const bool farther = fartherCount_ > 0 && scene.pose.depth <= fartherFrom_;
    // A smaller depth is farther away: with fartherFrom_ at -20, a pose at -25 takes the coarser
    // mesh and one at -15 the fine one.
    glBindBuffer(GL_ARRAY_BUFFER, farther ? fartherBuffer_ : buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(static_cast<GLuint>(position_));
    glEnableVertexAttribArray(static_cast<GLuint>(normal_));
    // The last argument is a byte offset into the bound buffer: 0 for the position, and for the
    // normal the 12 bytes of the three floats before it.
    glVertexAttribPointer(static_cast<GLuint>(position_), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(static_cast<GLuint>(normal_), 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, nx)));
    glDrawArrays(GL_TRIANGLES, 0, farther ? fartherCount_ : vertexCount_);
    glDisableVertexAttribArray(static_cast<GLuint>(position_));
    glDisableVertexAttribArray(static_cast<GLuint>(normal_));
    if (scissor) glDisable(GL_SCISSOR_TEST);
}

}  // namespace vexa::gltext
