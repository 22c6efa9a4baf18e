#pragma once
// What the screen shows, read back by a test's own X client (XClient.h), and the measures the
// tests take of it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace vexa::test {

// A place and size in pixels.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < right() && py < bottom();
    }
};

// Index 1..7 of a text colour (Blue, Green, Red, White, Yellow, Cyan, Magenta).
extern const std::array<const char*, 8> kColorNames;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Picture&) const = default;

    // The box around every lit pixel (a channel clearly above black) inside region; nullopt when
    // none is lit.
    std::optional<Box> litBox(Box region) const;
    std::optional<Box> litBox() const { return litBox({0, 0, width, height}); }
    // Lit pixels inside region counted by the text colour whose hue they have (index 1..7;
    // index 0 counts the lit pixels of no text colour's hue).
    std::array<int, 8> colorCounts(Box region) const;
    // The text colour of most lit pixels in region, when at least minPixels are lit; else 0.
    int dominantColor(Box region, int minPixels = 50) const;
    // Pixels inside b whose three channels together are clearly brighter than black.
    int litInside(const Box& b) const;
    // Pixels outside b that differ from the same pixel of other (all of them for another size).
    int changedOutside(const Box& b, const Picture& other) const;

    QImage image() const;
    // Writes the picture in the format its file name ends with (.png, .ppm); false when it could
    // not.
    bool save(const std::string& file) const;
};

}  // namespace vexa::test
