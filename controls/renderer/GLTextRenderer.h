#pragma once
// The 3D text control: keeps every property as put, turns puts into pictures of a
// GLTextWindow. The window, its context and its shaders are made by the first put, which
// reports a vexa::Failure (Renderer) when any of them cannot be had.
#include <QFont>

#include <memory>
#include <optional>
#include <string>

#include "controls/renderer/GLTextWindow.h"
#include "controls/renderer/Shaders.h"
#include "controls/renderer/SurfaceCanvas.h"
#include "platform/ControlFactory.h"
#include "platform/DrawingSurface.h"
#include "platform/TextRenderer.h"
#include "platform/kit/QtOwned.h"

namespace vexa::gltext {

struct RendererOptions {
    const char* vertexShader = kVertexShader;
    const char* fragmentShader = kFragmentShader;
    int samples = kAutoSamples;  // see GLTextWindow
    bool paced = true;
};

class GLTextRenderer final : public TextRenderer {
public:
    // nearestDepth: the largest Depth the caller puts (see ControlFactory); a Failure
    // (Argument) when it is not a finite number.
    GLTextRenderer(RendererKind kind, double nearestDepth, WindowId parent,
                   RendererOptions options = {}, TextReach reach = {});
    // Drawing on a surface of the display backend's own (the Wayland saver's output), whose
    // logical pixels the twips are counted in. The surface must outlive the control.
    GLTextRenderer(RendererKind kind, double nearestDepth, DrawingSurface& surface,
                   RendererOptions options = {}, TextReach reach = {});
    ~GLTextRenderer() override;

    double getDepth() override { return depth_; }
    void putDepth(double value) override;
    double getAngleX() override { return angleX_; }
    void putAngleX(double value) override;
    double getAngleY() override { return angleY_; }
    void putAngleY(double value) override;
    double getAngleZ() override { return angleZ_; }
    void putAngleZ(double value) override;
    std::int32_t getBackColor() override { return backColor_; }
    void putBackColor(std::int32_t value) override;
    std::int32_t getColor() override { return color_; }
    void putColor(std::int32_t value) override;
    std::string getText() override { return text_; }
    void putText(const std::string& value) override;
    // Needs only the font (made here when no put has made it yet); no window or context.
    std::size_t meshPoints(const std::string& text) override;
    bool getSetupFlag() override { return setupFlag_; }
    void putSetupFlag(bool value) override;

    float getHeight() override { return height_; }
    void putHeight(float twips) override;
    float getWidth() override { return width_; }
    void putWidth(float twips) override;
    float getLeft() override { return left_; }
    void putLeft(float twips) override;
    float getTop() override { return top_; }
    void putTop(float twips) override;
    void ZOrder(std::int16_t position) override;
    bool getVisible() override { return visible_; }
    void putVisible(bool value) override;

    // For tests and tools: the window (null before the first put, and on a backend's surface),
    // pictures drawn so far, the mesh of the current text, and the font its letters come from.
    QWindow* window() const { return window_.get(); }
    int paintCount() const { return canvas() ? canvas()->paintCount() : 0; }
    std::shared_ptr<const TextMesh> mesh() const { return mesh_; }
    const QFont& font() const { return font_; }

private:
    // The window or the backend's surface; null once the window is gone.
    TextCanvas* canvas() const;
    void ensureReady();
    void ensureReadyOnSurface();
    [[noreturn]] void fail(const std::string& why);
    void show();
    // Twips to the parent's logical pixels.
    int toPixels(double twips) const;
    // The window's rectangle (what the text may reach) and the control's, in the parent's
    // device-independent pixels.
    struct Placement {
        QRect surface, control;
    };
    Placement placement() const;
    void applyGeometry();
    void applyVisibility();
    // The flatness of the mesh for the control's present size and the nearest its text comes,
    // and a new mesh when it differs.
    double wantedFlatness() const;
    // How many device pixels an em of the text is tall at the reference depth.
    double emPixelsAtReference() const;
    void buildMesh(const std::string& text);
    Scene scene() const;

    RendererKind kind_;
    WindowId parent_;
    RendererOptions options_;
    TextReach reach_;
    QFont font_;
    // The window is a child of its parent window: of the foreign parent's wrapper, or of a
    // window of this process, which may take it along when it goes first.
    QtOwned<GLTextWindow> window_;
    QtOwned<QWindow> foreignParent_;
    DrawingSurface* surface_ = nullptr;
    std::unique_ptr<SurfaceCanvas> surfaceCanvas_;
    bool ready_ = false;
    std::optional<std::string> failure_;
    std::shared_ptr<const TextMesh> mesh_;
    double meshFlatness_ = 0;

    double depth_ = -4.0;
    // The nearest the text comes: the caller's nearest Depth, or a Depth it held beyond that.
    double nearest_ = depth_;
    double angleX_ = 0, angleY_ = 0, angleZ_ = 0;
    std::int32_t backColor_ = 0;
    std::int32_t color_ = 0xFFFFFF;
    std::string text_;
    bool setupFlag_ = false;
    float height_ = 0, width_ = 0, left_ = 0, top_ = 0;
    bool visible_ = false;
};

}  // namespace vexa::gltext
