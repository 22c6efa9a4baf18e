/*
 * Grabs windows into images and reduces the images to numbers that tests can compare: the amount,
 * place, mean colour and rows of ink, the pixels that differ between two pictures, or the pixels
 * that are lit. A grab is converted to RGB32, which is also the format that the comparison reads
 * fastest. Ink is judged against a background colour given with red in the low byte, and its row
 * counts are what the count of text bands is later made from. The functions share no state, so
 * they can be called in any order.
 */
#include "tests/controls/renderer/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace vexa::gltext::test {

QImage GrabWindow(unsigned long windowId) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(static_cast<WId>(windowId))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Red sits in the lowest byte, the reverse of Qt's order: 0x00FF0000 becomes qRgb(0, 0, 255), pure
// blue.
QRgb ToRgb(std::int32_t color) {
    const auto v = static_cast<std::uint32_t>(color);
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

Ink MeasureInk(const QImage& image, const QRect& area, std::int32_t back) {
    const QRgb b = ToRgb(back);
    Ink ink;
    // One entry for each row of area, even rows that lie outside the picture, which stay 0. The
    // max keeps a negative height from turning into a huge size.
    ink.rows.assign(static_cast<std::size_t>(std::max(area.height(), 0)), 0);
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    double r = 0, g = 0, bl = 0;
    // Clipping keeps pixel() inside the image. An area wholly outside gives an empty rectangle,
    // whose bottom is above its top, so the loops do not run.
    const QRect bounded = area.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int diff = std::abs(qRed(p) - qRed(b)) + std::abs(qGreen(p) - qGreen(b)) +
                             std::abs(qBlue(p) - qBlue(b));
            // The three channel differences are added up: 16 in each makes 48 and counts as ink,
            // while a faint antialiased edge below that sum does not.
            if (diff < 48) continue;
            ++ink.count;
            ++ink.rows[static_cast<std::size_t>(y - area.top())];
            r += qRed(p);
            g += qGreen(p);
            bl += qBlue(p);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Without ink the box stays empty and the means stay 0, which also avoids dividing by zero.
    if (ink.count > 0) {
        ink.box = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
        ink.red = r / ink.count;
        ink.green = g / ink.count;
        ink.blue = bl / ink.count;
    }
    return ink;
}

// Runs of 4, 20 and 21 rows give 2 bands: the tallest is 21, and 4 * 3 = 12 falls short of it.
int Ink::bands() const {
    std::vector<int> runs;
    int run = 0;
    for (int n : rows) {
        if (n > 0) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    // Ink that reaches the last row has no empty row after it to close its run.
    if (run > 0) runs.push_back(run);
    const int tallest = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
    return static_cast<int>(
        std::count_if(runs.begin(), runs.end(), [&](int r) { return r * 3 >= tallest; }));
}

QString SavePicture(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(VEXA_PICTURE_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path, "PNG");
    return path;
}

int DifferingBy(const QImage& a, const QImage& b, int step) {
    const auto differ = [step](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) > step || std::abs(qGreen(p) - qGreen(q)) > step ||
               std::abs(qBlue(p) - qBlue(q)) > step;
    };
    int n = 0;
    // Pictures of the same size in the grab's format are read by the line: QImage::pixel is
    // some ten times slower, and the swing tests compare hundreds of whole windows.
    if (a.size() == b.size() && a.format() == QImage::Format_RGB32 &&
        b.format() == QImage::Format_RGB32) {
        for (int y = 0; y < a.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            // Equal pixels, the usual case, are passed over by one comparison before the channels
            // are taken apart.
            for (int x = 0; x < a.width(); ++x)
                if (p[x] != q[x] && differ(p[x], q[x])) ++n;
        }
        return n;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (differ(a.pixel(x, y), b.pixel(x, y))) ++n;
    return n;
}

// A channel may be off by 2 and still match; 3 counts as a difference.
int Differing(const QImage& a, const QImage& b) { return DifferingBy(a, b, 2); }

int Lit(const QImage& image) {
    int n = 0;
    // qGray weighs the channels unevenly, blue least: a pure blue of 50 comes to 7 and is not lit.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 8) ++n;
    return n;
}

}  // namespace vexa::gltext::test
