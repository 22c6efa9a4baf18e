// The resolution control on RandR. It connects to $DISPLAY on first use, so that making the
// control never fails; a display without RandR, or none at all, fails the first call instead.
//
// Windows takes a mode change made by a program back when that program ends, however it ends.
// Here a guardian process (vexascr-restore) stands in for that: started before the first change,
// it puts the saved mode back when this process goes away without having done so itself. Where
// no guardian can be started, the display is not lowered at all.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "controls/reschanger/Guardian.h"
#include "controls/reschanger/RandrDisplay.h"
#include "controls/reschanger/RandrFactory.h"
#include "core/Failure.h"
#include "platform/kit/HeldErrors.h"

namespace vexa {
namespace {

void SayNotLowered(const std::string& whyNot, const DisplayMode& present) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    // Told as a notice: where memory is short, the line of the failure that follows says it all.
    WriteNotice(("vexascr: cannot start " + std::string(guardian::kProgram) + " (" + whyNot +
                 "); the screen stays at " + std::to_string(present.width) + "x" +
                 std::to_string(present.height) +
                 ", since nothing would put a lowered resolution back if vexascr ended "
                 "abnormally\n")
                    .c_str());
}

class RandrResolutionChanger : public ResolutionChanger {
public:
    RandrResolutionChanger() = default;
    ~RandrResolutionChanger() override;

    std::int32_t CurrentWidth() override { return display().current().width; }
    std::int32_t CurrentHeight() override { return display().current().height; }
    void ChangeResolution(std::int32_t width, std::int32_t height) override;

private:
    RandrDisplay& display() {
        if (!display_) display_ = std::make_unique<RandrDisplay>(nullptr);
        return *display_;
    }
    void settle();

    std::unique_ptr<RandrDisplay> display_;
    std::optional<DisplayMode> saved_;  // the mode before the first change, while it differs
    std::unique_ptr<Guardian> guardian_;
    bool unguarded_ = false;  // no guardian could be started: nothing is lowered
};

RandrResolutionChanger::~RandrResolutionChanger() {
    // Unwound by a failure with the display still lowered: put it back now. Should that fail
    // too, the guardian, let go without the release word, tries once more.
    if (saved_ && display_) {
        try {
            display_->change(*saved_);
            saved_.reset();
        } catch (const Failure&) {}
    }
    if (guardian_ && !saved_) guardian_->release();
    guardian_.reset();
}

void RandrResolutionChanger::ChangeResolution(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0)
        throw Failure(FailureKind::Resolution, "the display cannot show " + std::to_string(width) +
                                                   "x" + std::to_string(height));
    RandrDisplay& d = display();
    const DisplayMode present = d.current();
    const bool restoring = saved_ && saved_->sameSize(width, height);
    if (!saved_ && present.sameSize(width, height)) return;  // already so; nothing to guard
    if (!restoring) {
        // A size the display cannot show fails here, before a guardian is started for it.
        DisplayMode wanted;
        wanted.output = saved_ ? saved_->output : present.output;
        wanted.width = width;
        wanted.height = height;
        d.check(wanted);
    }
    if (!saved_) saved_ = present;
    if (!guardian_ && !restoring) {
        // Lowered without a guardian, the display would stay lowered for good should this
        // process die: the run goes on at the size it has. Nor is another start tried, each of
        // which may wait for a guardian that does not answer.
        std::string whyNot;
        if (!unguarded_) guardian_ = Guardian::Start({d.name(), *saved_}, whyNot);
        if (!guardian_) {
            saved_.reset();
            if (!unguarded_) SayNotLowered(whyNot, present);
            unguarded_ = true;
            return;
        }
    }

    DisplayMode target;
    if (restoring) {
        target = *saved_;  // its refresh rate and screen size too
    } else {
        // The output read, whatever becomes primary meanwhile: the one to put back.
        target.output = saved_->output;
        target.width = width;
        target.height = height;
        target.refreshMilliHz = present.refreshMilliHz;
    }
    try {
        d.change(target);
    } catch (const Failure& f) {
        settle();
        // Xwayland lists modes it will not set: the display keeps its mode, and the saver can
        // run at it.
        if (!restoring && present.output.rfind("XWAYLAND", 0) == 0)
            throw Failure(FailureKind::ModeRefused, f.what());
        throw;
    }
    settle();
}

// Lets the guardian go once the display shows the saved size again.
void RandrResolutionChanger::settle() {
    if (!saved_) return;
    try {
        if (!display_->current(saved_->output).sameSize(saved_->width, saved_->height)) return;
    } catch (const Failure&) {
        return;  // unknown: keep guarding
    }
    saved_.reset();
    if (guardian_) guardian_->release();
    guardian_.reset();
}

}  // namespace

std::unique_ptr<ResolutionChanger> CreateRandrResolutionChanger() {
    return std::make_unique<RandrResolutionChanger>();
}

}  // namespace vexa
