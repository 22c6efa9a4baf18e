/*
 * Judges a saver by screenshots of the outputs, polling until one round passes on all of them, and
 * puts pixel counts into words for failure messages.
 */
#include "tests/wayland/SaverRun.h"

#include "tests/support/Poll.h"

namespace vexa::wayland_test {

bool SaverRun::covers(const std::string& textOn, Ms within) {
    return test::PollUntil(
        [&] {
            for (const std::string& o : c_.outputNames()) {
                const Shot s = c_.screenshot(o);
                if (!s.ok() || s.white() > 0 || s.red() > 0) return false;
                // More than 200 lit pixels count as text: 201 pass on textOn but fail elsewhere.
                if ((o == textOn) != (s.lit() > 200)) return false;
            }
            return true;
        },
        within, Ms(100));
}

std::string SaverRun::looks() {
    std::string text = client_.output();
    for (const std::string& o : c_.outputNames()) {
        // A new picture, so its counts can differ from those covers() last judged.
        const Shot s = c_.screenshot(o);
        text += o + ": " + std::to_string(s.width) + "x" + std::to_string(s.height) + " white " +
                std::to_string(s.white()) + " red " + std::to_string(s.red()) + " lit " +
                std::to_string(s.lit()) + " white in " + s.whiteBox() + "\n";
    }
    return text;
}

}  // namespace vexa::wayland_test
