#pragma once
// Every entry of the two settings sections, declared once: where it is stored, the field of
// SaverSettings that holds it, its width, the saver's default, the dialog's default and the
// values the dialog produces. The saver's reader, the pages, the fuzz targets and the tests'
// store writers take keys and defaults from here, as a screen saver of XScreenSaver declares its
// resources once in a table.
//
// A new setting is a new row here, in the reading order below (an Advanced one in that page's
// order of writing too), its field in SaverSettings and the widget on its page that loads and
// saves it; the table checks itself when it compiles.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "context/SaverRecords.h"
#include "core/TextColor.h"
#include "settings/store/Effects.h"
#include "settings/store/Store.h"

namespace vexa::settings {

enum class Width { Bits16, Bits32 };

// The field of SaverSettings an entry's number is held in; none for the entries only the dialog
// reads (an interval's number and unit as its page shows them).
struct Field {
    constexpr Field() = default;
    // From a field of either width, so that a row names the field alone.
    constexpr Field(std::int32_t SaverSettings::*field) : wide(field) {}
    constexpr Field(std::int16_t SaverSettings::*field) : narrow(field) {}
    std::int32_t SaverSettings::*wide = nullptr;
    std::int16_t SaverSettings::*narrow = nullptr;
    std::size_t color = 0;  // colorEnabled[color], 1 to 7
};
constexpr Field ColorField(std::size_t index) {
    Field f;
    f.color = index;
    return f;
}
inline constexpr Field kNoField{};

inline constexpr std::optional<std::int32_t> kNotRead = std::nullopt;

struct Setting {
    const char* section;
    const char* key;
    Field field;
    std::optional<std::int32_t> saverDefault;  // kNotRead: the saver does not read the entry
    std::int32_t dialogDefault;
    std::int32_t lowEndDefault;    // the dialog's default on a low-end machine
    std::int32_t lowest, highest;  // the values the dialog produces

    // A number is read into its field's width: 32 bits for the two interval totals, 16 for
    // every other entry, those without a field too.
    constexpr Width width() const { return field.wide ? Width::Bits32 : Width::Bits16; }
    constexpr std::int32_t dialogDefaultFor(bool lowEnd) const {
        return lowEnd ? lowEndDefault : dialogDefault;
    }
};

inline constexpr std::int32_t kEffectCount = static_cast<std::int32_t>(kEffects.size());

// Every entry, in the order the readers read them: the saver its own (those with a saver
// default), each page its section's. The General page also writes its section in this order.
inline constexpr auto kSettings = std::to_array<Setting>({
    // section, key, field; the saver's default, the dialog's, the dialog's on a low-end machine;
    // the lowest and the highest value the dialog produces
    {kGeneralSection, "Text TotSec", &SaverSettings::textIntervalSec, 30, 30, 30, 5, 1800},
    {kGeneralSection, "Text Sec", kNoField, kNotRead, 30, 30, 1, 60},
    {kGeneralSection, "Text Min Idx", kNoField, kNotRead, 0, 0, 0, 1},
    {kGeneralSection, kTextColorNames[1].data(), ColorField(1), 1, 1, 1, 0, 1},
    {kGeneralSection, kTextColorNames[2].data(), ColorField(2), 1, 1, 1, 0, 1},
    {kGeneralSection, kTextColorNames[3].data(), ColorField(3), 1, 1, 1, 0, 1},
    {kGeneralSection, kTextColorNames[4].data(), ColorField(4), 0, 0, 0, 0, 1},
    {kGeneralSection, kTextColorNames[5].data(), ColorField(5), 1, 1, 1, 0, 1},
    {kGeneralSection, kTextColorNames[6].data(), ColorField(6), 1, 1, 1, 0, 1},
    {kGeneralSection, kTextColorNames[7].data(), ColorField(7), 1, 1, 1, 0, 1},
    {kGeneralSection, "Color TotSec", &SaverSettings::colorIntervalSec, 30, 30, 30, 5, 1800},
    {kGeneralSection, "Color Sec", kNoField, kNotRead, 30, 30, 1, 60},
    {kGeneralSection, "Color Min Idx", kNoField, kNotRead, 0, 0, 0, 1},
    {kAdvancedSection, "Speed", &SaverSettings::speed, 9, 9, 9, 1, 9},
    {kAdvancedSection, "Viewport", &SaverSettings::viewport, 1, 2, 0, 0, 4},
    {kAdvancedSection, "3D Effect", &SaverSettings::effect, 7, 7, 7, 0, kEffectCount - 1},
    {kAdvancedSection, "Reduce", &SaverSettings::reduce, 1, 1, 1, 0, 7},
    {kAdvancedSection, "Auto Res", &SaverSettings::autoRes, 0, 0, 2, 0, 2},
});

// The row of that key; a key the table lacks does not compile.
consteval const Setting& Row(std::string_view key) {
    for (const Setting& s : kSettings) {
        if (key == s.key) return s;
    }
    throw "no such setting";
}

inline constexpr const Setting& kTextTotSec = Row("Text TotSec");
inline constexpr const Setting& kTextSec = Row("Text Sec");
inline constexpr const Setting& kTextMinIdx = Row("Text Min Idx");
inline constexpr const Setting& kColorTotSec = Row("Color TotSec");
inline constexpr const Setting& kColorSec = Row("Color Sec");
inline constexpr const Setting& kColorMinIdx = Row("Color Min Idx");
inline constexpr const Setting& kSpeed = Row("Speed");
inline constexpr const Setting& kViewport = Row("Viewport");
inline constexpr const Setting& kEffect = Row("3D Effect");
inline constexpr const Setting& kReduce = Row("Reduce");
inline constexpr const Setting& kAutoRes = Row("Auto Res");

// The entry of colour index, 1 to 7 by TextColor.
constexpr const Setting& ColorSetting(std::size_t index) {
    for (const Setting& s : kSettings) {
        if (index != 0 && s.field.color == index) return s;
    }
    throw std::out_of_range("no colour of index " + std::to_string(index));
}

// An interval of the General page: the total in seconds, and the number and unit it shows.
struct IntervalSettings {
    const Setting& total;
    const Setting& number;
    const Setting& unit;
};
inline constexpr IntervalSettings kTextInterval{kTextTotSec, kTextSec, kTextMinIdx};
inline constexpr IntervalSettings kColorInterval{kColorTotSec, kColorSec, kColorMinIdx};

// The order the Advanced page writes its section in.
inline constexpr auto kAdvancedSaveOrder =
    std::to_array<const Setting*>({&kSpeed, &kReduce, &kViewport, &kEffect, &kAutoRes});

// The entry of section with that key; none when the program has no such setting.
constexpr const Setting* FindSetting(std::string_view section, std::string_view key) {
    for (const Setting& s : kSettings) {
        if (section == s.section && key == s.key) return &s;
    }
    return nullptr;
}

// Each entry once, each colour once, every default one of the values the dialog produces, and
// the Advanced page writes each entry of its section once.
consteval bool TableIsSound() {
    for (const Setting& s : kSettings) {
        if (FindSetting(s.section, s.key) != &s) return false;
        if (std::string_view(s.section) == kAdvancedSection &&
            std::count(kAdvancedSaveOrder.begin(), kAdvancedSaveOrder.end(), &s) != 1)
            return false;
        if (s.dialogDefault < s.lowest || s.dialogDefault > s.highest) return false;
        if (s.lowEndDefault < s.lowest || s.lowEndDefault > s.highest) return false;
        if (s.saverDefault && (*s.saverDefault < s.lowest || *s.saverDefault > s.highest))
            return false;
    }
    for (std::size_t color = 1; color <= kColorCount; ++color) {
        std::size_t n = 0;
        for (const Setting& s : kSettings) n += s.field.color == color;
        if (n != 1) return false;
    }
    return true;
}
static_assert(TableIsSound());

// The number the entry's field holds in settings (0 for an entry without a field).
std::int32_t FieldValue(const SaverSettings& settings, const Setting& setting);
// Sets the entry's field to value, which fits its width; an entry without a field takes nothing.
void SetField(SaverSettings& settings, const Setting& setting, std::int32_t value);

// text read as a number of the entry's width; an overflow names what (see ReadInt16).
std::int32_t ReadAtWidth(const Setting& setting, std::string_view text, const std::string& what);

}  // namespace vexa::settings
