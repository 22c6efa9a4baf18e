#pragma once
// Resident memory of the real OpenGL text control over a long run of text changes, as a saver
// that runs for days goes through them: each change puts the next message (and the next colour)
// and turns the text a step, and each is drawn before the next comes.
#include <QtGlobal>

namespace vexa::reliability {

struct TextChangeMemory {
    int changes = 0;
    int drawn = 0;        // changes that reached the screen
    long settledKiB = 0;  // resident size once every message has been shown a few times
    long finalKiB = 0;    // resident size after the last change
    long peakKiB = 0;     // the largest resident size seen after settling
    double seconds = 0;   // how long the changes took
    long growthKiB() const { return finalKiB - settledKiB; }
};

// The process's resident size now, in KiB.
long ResidentKiB();

// Runs `changes` text changes after `warmup` changes that let every cache fill. Needs a
// QGuiApplication on an X display with OpenGL.
TextChangeMemory MeasureTextChanges(int changes, int warmup);

}  // namespace vexa::reliability
