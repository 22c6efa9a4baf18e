#pragma once
// The cursor's display count on Qt/X11. While the count is below zero the program's windows show
// a blank cursor, so the pointer is invisible over the saver window and its children. Qt sets it
// per window, so it goes with the windows when the process ends, however it ends.
#include <cstdint>

#include "platform/SaverWindow.h"

namespace vexa::x11 {

class QtCursor final : public CursorService {
public:
    QtCursor() = default;
    ~QtCursor() override;
    QtCursor(const QtCursor&) = delete;
    QtCursor& operator=(const QtCursor&) = delete;

    std::int32_t showCursor(bool show) override;
    std::int32_t count() const { return count_; }
    // Whether the blank cursor is in force now.
    bool hidden() const { return blanked_; }

private:
    void apply();

    std::int32_t count_ = 0;
    bool blanked_ = false;
};

}  // namespace vexa::x11
