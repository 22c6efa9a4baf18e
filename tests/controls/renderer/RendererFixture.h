#pragma once
// A black host window like the saver's, and a text control placed in it.
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "controls/renderer/GLTextRenderer.h"
#include "tests/controls/renderer/Pictures.h"

namespace vexa::gltext::test {

// Counts the clicks that reach it.
class HostWidget : public QWidget {
public:
    HostWidget();
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

double TwipsPerPixel();

// The nearest Depth the program tells a text control of that kind: the saver's for the nearest
// swing of all its effects, the preview's for its own.
double ProgramNearestDepth(RendererKind kind);

class RendererFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control in host, placed at rect (pixels), shown, with the message drawn once.
    std::unique_ptr<GLTextRenderer> makeControl(QWidget& host, QRect rect,
                                                RendererKind kind = RendererKind::Saver,
                                                RendererOptions options = {});
    // Puts the rectangle as twips, in the order the saver does.
    static void place(TextRenderer& control, QRect rect);
    // Runs the event queue until the control has drawn a picture after this call (or 5 s).
    static bool waitForPaint(GLTextRenderer& control);
    // Grabs the host after one pass over the event queue.
    QImage frame();

    std::unique_ptr<HostWidget> host;
    QRect area{40, 30, 480, 360};
    std::unique_ptr<GLTextRenderer> control;
};

}  // namespace vexa::gltext::test
