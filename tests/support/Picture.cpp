#include "tests/support/Picture.h"

#include <QImage>
#include <QString>

#include <algorithm>

namespace vexa::test {
namespace {

// Lit, for the box and the colours: clearly brighter than the black background in any channel.
constexpr int kLitLevel = 40;
// Lit, for the count inside a box: the three channels together.
constexpr int kLitSum = 60;

int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }

}  // namespace

const std::array<const char*, 8> kColorNames = {"none",  "Blue",   "Green", "Red",
                                                "White", "Yellow", "Cyan",  "Magenta"};

std::optional<Box> Picture::litBox(Box region) const {
    int left = region.right(), top = region.bottom(), right = region.x - 1, bottom = region.y - 1;
    for (int y = std::max(region.y, 0); y < std::min(region.bottom(), height); ++y)
        for (int x = std::max(region.x, 0); x < std::min(region.right(), width); ++x) {
            const std::uint32_t p = at(x, y);
            if (Max3(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF) <= kLitLevel) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < left) return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

std::array<int, 8> Picture::colorCounts(Box region) const {
    // Channels that are on, as red-green-blue bits, to the text colour of that hue.
    static constexpr std::array<int, 8> kIndexOfHue = {0, 1, 2, 6, 3, 7, 5, 4};
    std::array<int, 8> counts{};
    for (int y = std::max(region.y, 0); y < std::min(region.bottom(), height); ++y)
        for (int x = std::max(region.x, 0); x < std::min(region.right(), width); ++x) {
            const std::uint32_t p = at(x, y);
            const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            const int m = Max3(r, g, b);
            if (m <= kLitLevel) continue;
            // Shading scales the colour and the highlight adds some white: a channel is on when
            // it holds more than half of the brightest one.
            const int hue = (r * 2 > m ? 4 : 0) | (g * 2 > m ? 2 : 0) | (b * 2 > m ? 1 : 0);
            ++counts[static_cast<std::size_t>(kIndexOfHue[static_cast<std::size_t>(hue)])];
        }
    return counts;
}

int Picture::dominantColor(Box region, int minPixels) const {
    const std::array<int, 8> counts = colorCounts(region);
    int total = 0, best = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        total += counts[i];
        if (i > 0 && counts[i] > counts[static_cast<std::size_t>(best)]) best = static_cast<int>(i);
    }
    return total >= minPixels ? best : 0;
}

int Picture::litInside(const Box& b) const {
    int n = 0;
    for (int y = std::max(0, b.y); y < std::min(height, b.bottom()); ++y)
        for (int x = std::max(0, b.x); x < std::min(width, b.right()); ++x) {
            const std::uint32_t p = at(x, y);
            n += static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > kLitSum;
        }
    return n;
}

int Picture::changedOutside(const Box& b, const Picture& other) const {
    if (other.width != width || other.height != height) return width * height;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!b.contains(x, y) && at(x, y) != other.at(x, y)) ++n;
    return n;
}

QImage Picture::image() const {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, 0xFF000000u | at(x, y));
    return img;
}

bool Picture::save(const std::string& file) const {
    return image().save(QString::fromStdString(file));
}

}  // namespace vexa::test
