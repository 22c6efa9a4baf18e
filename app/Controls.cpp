#include "app/Controls.h"

#include "core/Failure.h"

namespace vexa {
namespace {

// Stands in until the OpenGL text control and the RandR resolution control are built in: every
// attempt to make one fails as a platform failure that says so.
class MissingControlFactory final : public ControlFactory {
public:
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind, WindowId) override {
        throw Failure(FailureKind::Platform, "the 3D text control is not built in");
    }
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override {
        throw Failure(FailureKind::Platform, "the resolution control is not built in");
    }
};

}  // namespace

std::unique_ptr<ControlFactory> MakeControlFactory() {
    return std::make_unique<MissingControlFactory>();
}

}  // namespace vexa
