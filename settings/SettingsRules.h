#pragma once
// The Settings module's procedures that need no page: interval totals, the low-end rule, the
// system summary and the centring of forms and labels.
#include <cstdint>
#include <string>

class QWidget;

namespace vexa {
struct Context;
}  // namespace vexa

namespace vexa::settings {

// number seconds for unit 0, else unit x 60 x number in 16-bit arithmetic (Overflow beyond it).
std::int16_t ToTotalSeconds(std::int16_t number, std::int16_t unit);

// A Windows 95/98 machine with less than 17 MB (17 x 1,024,000 bytes) of memory.
bool IsLowEndMachine(Context& ctx);

// The four lines of the System Info frame, and the name of the operating system.
struct SystemSummaryLines {
    std::string osName;
    std::string lines[4];
    std::string joined() const;  // CR LF between lines, none after the last
};
SystemSummaryLines SystemSummary(Context& ctx);
// "16 color", "256 color", "16 bit color", "24 bit color" or "Unknown color".
std::string ColorName(std::int32_t colorBits);

// Places form, its window frame included, in the middle of the primary monitor; a form larger
// than the monitor keeps its top-left corner on it.
void CenterForm(Context& ctx, QWidget& form);
// The Left, in pixels, that centres label on the form's outer width.
std::int16_t CenterLabelOnForm(Context& ctx, const QWidget& label, const QWidget& form);
// The Left, in twips, that centres label inside the tab control tab.
std::int16_t CenterLabelInTab(Context& ctx, const QWidget& label, const QWidget& tab);

}  // namespace vexa::settings
