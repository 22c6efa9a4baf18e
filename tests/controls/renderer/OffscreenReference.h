#pragma once
// Pictures of a mesh drawn offscreen with the control's painter: without a clip and without
// partial pictures, as references for what the control shows.
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QRect>
#include <QSize>

#include <memory>

#include "controls/renderer/TextMesh.h"
#include "controls/renderer/TextPainterGL.h"

namespace vexa::gltext::test {

class OffscreenReference {
public:
    explicit OffscreenReference(QSize size);
    ~OffscreenReference();
    OffscreenReference(const OffscreenReference&) = delete;
    OffscreenReference& operator=(const OffscreenReference&) = delete;

    bool ok() const { return ok_ && fbo_->isValid(); }
    void upload(const TextMesh& mesh);
    // control in the canvas's coordinates (rows from the top).
    QImage draw(const Scene& scene, const QRect& control);
    // The projection made for the whole canvas.
    QImage draw(const Scene& scene) { return draw(scene, QRect(QPoint(0, 0), size_)); }

private:
    QSize size_;
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    TextPainterGL painter_;
    bool ok_ = false;
};

}  // namespace vexa::gltext::test
