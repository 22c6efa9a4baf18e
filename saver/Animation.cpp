#include <cmath>

#include "context/Context.h"
#include "core/Failure.h"
#include "platform/Clock.h"
#include "platform/TextRenderer.h"
#include "saver/FrmSaver.h"
#include "saver/Saver.h"

namespace vexa::saver {
namespace {

// Throws before the put, so an infinite or NaN sum never reaches the text control.
double Finite(double value) {
    if (!std::isfinite(value))
        throw Failure(FailureKind::Argument, "invalid floating-point result");
    return value;
}

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int16_t kReducedDelayMs = 1000;

}  // namespace

void AnimateStep(Context& ctx) {
    SaverState& state = ctx.state;
    try {
        TextRenderer& glText = *frmSaver(ctx).GLText;
        if (state.rotateX) glText.putAngleX(Finite(glText.getAngleX() + state.rotationStep));
        if (state.rotateY) glText.putAngleY(Finite(glText.getAngleY() + state.rotationStep));
        if (state.rotateZ) glText.putAngleZ(Finite(glText.getAngleZ() + state.rotationStep));
        // With a zoomStepSize of -0.3 the step becomes +0.3 below zoomLow and -0.3 above zoomHigh;
        // between the bounds the last direction holds.
        if (glText.getDepth() < state.zoomLow) state.zoomStep = std::fabs(state.zoomStepSize);
        if (glText.getDepth() > state.zoomHigh) state.zoomStep = state.zoomStepSize;
        glText.putDepth(Finite(glText.getDepth() + state.zoomStep));
    } catch (const Failure&) {
        state.aborted = true;
    }
}

bool IsInsideReducePeriod(std::int16_t reduce, std::int32_t secondsOfDay) {
    // Fractions of a day; whole seconds divide into the same doubles as the bounds, so a time
    // exactly on a bound compares equal and counts as outside.
    const double t = static_cast<double>(secondsOfDay) / kSecondsPerDay;
    constexpr double k6am = 0.25, k12pm = 0.5, k6pm = 0.75, k3pm = 0.625;
    constexpr double k7am = 7.0 / 24.0, k11pm = 23.0 / 24.0;
    switch (reduce) {
        case 1:
            return t > 0.0 && t < k6am;
        case 2:
            return t > k6am && t < k12pm;
        case 3:
            return t > k12pm && t < k6pm;
        case 4:
            return t > k6pm;  // until midnight
        case 5:
            // Needs "or": 23:30 is t = 0.979 and 06:00 is 0.25, and no t passes both tests.
            return t > k11pm || t < k7am;  // across midnight
        case 6:
            return t > k7am && t < k3pm;
        case 7:
            return t > k3pm && t < k11pm;
        default:
            return false;
    }
}

void CheckReduceWindow(Context& ctx) {
    const std::int16_t reduce = ctx.settings.reduce;
    if (reduce < 1 || reduce > 7) return;
    const bool inside = IsInsideReducePeriod(reduce, ctx.platform.clock.secondsOfDay());
    // Outside the period baseDelayMs comes back, so normal speed returns at the first check after
    // it ends.
    ctx.state.frameDelayMs = inside ? kReducedDelayMs : ctx.state.baseDelayMs;
}

void SaverLoop(Context& ctx) {
    FrmSaver& form = frmSaver(ctx);
    do {
        AnimateStep(ctx);
        ctx.platform.clock.sleep(ctx.state.frameDelayMs);
        // Input and the timers are handled here and nowhere else during the run.
        ctx.platform.events.processPendingEvents();
        // Tested after the event pass, so a Failure caught in a text or colour timer ends the run
        // without another frame.
        if (ctx.state.aborted) form.exitRequested = true;
    } while (!form.exitRequested);
}

}  // namespace vexa::saver
