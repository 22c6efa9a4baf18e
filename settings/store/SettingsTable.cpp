/*
 * Moves numbers between SaverSettings and table rows through the member pointer or colour index a
 * row carries, so callers need not name fields. A row sets at most one of the three.
 */
#include "settings/store/SettingsTable.h"

#include "core/Numbers.h"

namespace vexa::settings {

std::int32_t FieldValue(const SaverSettings& settings, const Setting& setting) {
    const Field& f = setting.field;
    if (f.wide) return settings.*f.wide;
    if (f.narrow) return settings.*f.narrow;
    // Index 0 means no colour, so colorEnabled[0] is never reached from here.
    if (f.color) return settings.colorEnabled[f.color];
    return 0;
}

void SetField(SaverSettings& settings, const Setting& setting, std::int32_t value) {
    const Field& f = setting.field;
    if (f.wide) settings.*f.wide = value;
    if (f.narrow) settings.*f.narrow = static_cast<std::int16_t>(value);
    if (f.color) settings.colorEnabled[f.color] = static_cast<std::int16_t>(value);
}

std::int32_t ReadAtWidth(const Setting& setting, std::string_view text, const std::string& what) {
    if (setting.width() == Width::Bits32) return ReadInt32(text, what);
    return ReadInt16(text, what);
}

}  // namespace vexa::settings
