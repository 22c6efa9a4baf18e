/*
 * Draws a mesh into a framebuffer object on a context of its own and reads the result back as an
 * image. The constructor makes the context, the buffer and the painter's programs; a mesh then has
 * to be uploaded before draw shows it.
 */
#include "tests/controls/renderer/OffscreenReference.h"

#include "controls/renderer/Shaders.h"

namespace vexa::gltext::test {

OffscreenReference::OffscreenReference(QSize size) : size_(size) {
    surface_.create();
    ok_ = context_.create() && context_.makeCurrent(&surface_);
    if (!ok_) return;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
    painter_.initialize(kVertexShader, kFragmentShader);
}

OffscreenReference::~OffscreenReference() {
    // GL objects can only be freed with their context current; without ok_ the painter was not
    // initialized.
    if (ok_ && context_.makeCurrent(&surface_)) painter_.release();
}

void OffscreenReference::upload(const TextMesh& mesh) {
    context_.makeCurrent(&surface_);
    painter_.upload(mesh);
}

QImage OffscreenReference::draw(const Scene& scene, const QRect& control) {
    context_.makeCurrent(&surface_);
    fbo_->bind();
    // Rows flip from top-down to GL's bottom-up. QRect::bottom() is the last row inside, hence the
    // - 1: in a canvas 100 high, a control at y 10 and 30 high ends at row 39 and starts at 60
    // from below.
    painter_.paint(scene, size_,
                   QRect(control.x(), size_.height() - control.bottom() - 1, control.width(),
                         control.height()));
    QImage image = fbo_->toImage().convertToFormat(QImage::Format_RGB32);
    fbo_->release();
    return image;
}

}  // namespace vexa::gltext::test
