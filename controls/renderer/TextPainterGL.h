#pragma once
// The OpenGL side of the text control: shaders, the vertex buffer of one mesh, one picture.
// Every call needs the context current; the window and the render-text tool share it.
#include <QRect>
#include <QSize>
#include <QVector3D>

#include <cstdint>
#include <vector>

#include "controls/renderer/GLCalls.h"
#include "controls/renderer/Projection.h"
#include "controls/renderer/TextMesh.h"

namespace vexa::gltext {

struct Scene {
    Pose pose;
    std::int32_t color = 0xFFFFFF;  // 0x00BBGGRR
    std::int32_t backColor = 0;
};

class TextPainterGL : protected GLCalls {
public:
    TextPainterGL() = default;
    TextPainterGL(const TextPainterGL&) = delete;
    TextPainterGL& operator=(const TextPainterGL&) = delete;

    // Builds the shaders in the current context; a vexa::Failure (Renderer) when they do not
    // compile or link, with the driver's log.
    void initialize(const char* vertexSource, const char* fragmentSource);
    bool initialized() const { return program_ != 0; }
    // Frees what initialize and upload made (context current).
    void release();
    // Forgets the objects of a context that is already gone.
    void forget();

    // Copies the mesh's vertices to the GPU, and those of its coarser version where it has one
    // (drawn for poses at its Depth or beyond); its radius sets the depth range.
    void upload(const TextMesh& mesh);
    // Draws into the bound framebuffer, viewport width by height device pixels.
    void paint(const Scene& scene, int width, int height);
    // Draws into the bound framebuffer of surface device pixels, the projection made for the
    // control's rectangle inside it (device pixels, y from the bottom as OpenGL counts): the
    // text keeps its size and place in the control and is drawn whole, beyond the control too.
    // A control that is the whole surface is the picture above.
    void paint(const Scene& scene, QSize surface, QRect control);

    // Partial pictures: only the part of the surface that the text covers now or covered in the
    // last picture is drawn, and only what it covered in the last one is cleared (the colour,
    // and the depth too without depth slices); the rest keeps what it shows, the background. For a
    // software renderer, whose clears and pixels cost CPU, where the swap copies the back buffer
    // and leaves it as it was (Mesa's). The next picture is drawn whole after forgetPicture (a new
    // or resized surface, an expose, a new context).
    void setPartialPictures(bool on) {
        partial_ = on;
        forgetPicture();
    }
    void forgetPicture() { pictureKnown_ = false; }
    // The part of the surface the last picture cleared and drew (device pixels, y from the
    // bottom); the whole surface when it was drawn whole.
    QRect lastRegion() const { return lastRegion_; }

    // Depth slices: the depth buffer is cleared only every kDepthSlices pictures; in between,
    // each picture is drawn into its own slice of the depth range, nearer than every slice
    // before it, so what earlier pictures left there never hides it. On a software renderer
    // that saves one of its two buffer clears per picture; on a GPU clears cost nothing, and
    // it stays off. Partial pictures with slices clear the depth once a round, where that
    // round drew. The next picture clears in full after forgetDepth (a new or resized surface,
    // an expose: whatever may have changed the buffer under us).
    static constexpr int kDepthSlices = 16;
    void setDepthSlices(bool on) {
        depthSlices_ = on;
        forgetDepth();
    }
    void forgetDepth() {
        slice_ = 0;
        pictureKnown_ = false;  // a partial picture would clear only where its round drew
    }
    static constexpr int kCoverageMargin = 2;  // pixels around the projected boxes

    // Compiles and links a program from the two sources; 0 and the log when it fails.
    GLuint buildProgram(const char* vertexSource, const char* fragmentSource, QString* log);

private:
    // The pixels the text can cover in this pose: the boxes of its lines, projected.
    QRect coverage(const QMatrix4x4& modelViewProjection, QSize surface) const;

    GLuint program_ = 0;
    GLuint buffer_ = 0;
    GLsizei vertexCount_ = 0;
    GLuint fartherBuffer_ = 0;
    GLsizei fartherCount_ = 0;
    double fartherFrom_ = 0;
    bool depthSlices_ = false;
    int slice_ = 0;  // of the next picture; 0 clears the depth buffer
    int lastWidth_ = 0, lastHeight_ = 0;
    double radius_ = 0;
    // Each line's ink with the letters' depth: two corners of a box in model units.
    std::vector<std::pair<QVector3D, QVector3D>> boxes_;
    bool partial_ = false;
    bool pictureKnown_ = false;
    QRect lastCoverage_, lastRegion_;
    QRect depthDrawn_;  // where this round of slices has drawn, for partial pictures
    std::int32_t lastBack_ = 0;
    GLint position_ = -1, normal_ = -1;
    GLint modelView_ = -1, projection_ = -1, normalMatrix_ = -1, color_ = -1, light_ = -1;
};

}  // namespace vexa::gltext
