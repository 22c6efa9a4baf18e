#pragma once
// Reading pictures of the text control back from the X server, and measuring them.
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace vexa::gltext::test {

// The pixels of a window as the X server shows them, its child windows included.
QImage GrabWindow(unsigned long windowId);

// The pixels of area that differ clearly from back (a 0x00BBGGRR colour).
struct Ink {
    int count = 0;
    QRect box;                            // in the picture's coordinates; empty without ink
    double red = 0, green = 0, blue = 0;  // mean over the ink, 0..255
    std::vector<int> rows;                // ink per row of area
    // Runs of rows with ink, separated by empty rows; runs far lower than the tallest (the dot
    // of an i standing apart from its stem) do not count.
    int bands() const;
};
Ink MeasureInk(const QImage& image, const QRect& area, std::int32_t back);

// Pixels where any channel of a and b (of one size) differs by more than step.
int DifferingBy(const QImage& a, const QImage& b, int step);
// Pixels where any channel of a and b differs by more than a step of rounding.
int Differing(const QImage& a, const QImage& b);
// Pixels brighter than the faintest grey.
int Lit(const QImage& image);

// 0x00BBGGRR as Qt's colour.
QRgb ToRgb(std::int32_t color);

// Saves a picture in the build folder for a person to look at; returns its path.
QString SavePicture(const QImage& image, const QString& name);

}  // namespace vexa::gltext::test
