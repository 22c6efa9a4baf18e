#pragma once
// The two records of a process: the settings snapshot and the running state. Every field starts
// at zero, false or "", as in a fresh process; a test makes fresh ones by constructing a Context.
#include <array>
#include <cstdint>
#include <string>

namespace vexa {

struct SaverSettings {
    std::int32_t textIntervalSec = 0;
    std::array<std::int16_t, 8> colorEnabled{};  // indices 1..7; 1 means allowed
    std::int32_t colorIntervalSec = 0;
    std::int16_t speed = 0;
    std::int16_t viewport = 0;
    std::int16_t effect = 0;
    std::int16_t reduce = 0;
    std::int16_t autoRes = 0;
    bool settingsLoaded = false;
};

// The fields only the preview uses, from its start by Main to its unload.
struct PreviewState {
    bool previewStarting = false;
    bool previewRunning = false;
    std::uintptr_t previousWindowProc = 0;  // the replaced window procedure, 0 when none
};

struct SaverState {
    bool aborted = false;
    std::int16_t baseDelayMs = 0;
    std::int16_t frameDelayMs = 0;
    std::int32_t savedScreenWidth = 0;
    std::int32_t savedScreenHeight = 0;
    bool resolutionLowered = false;
    bool rotateX = false;
    bool rotateY = false;
    bool rotateZ = false;
    double rotationStep = 0;
    double zoomStepSize = 0;
    double zoomStep = 0;
    double zoomLow = 0;
    double zoomHigh = 0;
    float sizeFraction = 0;
    std::string currentText;
    std::int32_t currentColor = 0;
    std::int16_t messageCount = 0;
    std::int16_t messageIndex = 0;
    bool randomColors = false;
    bool firstColorPending = false;
    std::int16_t colorIndex = 0;
    bool colorWithText = false;
    std::uint32_t lastTextChangeMs = 0;
    std::uint32_t lastColorChangeMs = 0;
    // The preview's host window, or the password dialog's owner for "/A".
    std::int32_t hostWindow = 0;
    PreviewState preview;
};

}  // namespace vexa
