#include "app/ModeNeeds.h"

namespace vexa {

ModeNeeds NeedsOf(const std::string& commandLine) {
    const char first = commandLine.empty() ? '\0' : commandLine[0];
    char second = commandLine.size() >= 2 ? commandLine[1] : '\0';
    if (second >= 'a' && second <= 'z') second = static_cast<char>(second - 'a' + 'A');
    // The most each mode had open at once on the development machine (the highest number it
    // opened, plus one), with every page of the dialog visited and saved, the saver lowering the
    // resolution with its guardian, and an empty shader cache: 28 for the dialog, 20 for the
    // saver, 16 for the preview. Twice that is asked for: a desktop session adds its own (the
    // session bus, the accessibility bus, an input method), which a test display has not.
    if (commandLine.empty() || (first == '/' && second == 'C')) return {"the settings dialog", 56};
    if (first == '/' && second == 'S') return {"the saver", 40};
    if (first == '/' && second == 'P') return {"the preview", 32};
    // The password change and unknown switches only start Qt and end.
    return {"vexascr", 32};
}

}  // namespace vexa
