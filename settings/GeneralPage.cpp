// The General page: message and colour intervals (number and unit) and the allowed colours.
#include <algorithm>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/TextColor.h"
#include "settings/FrmSettings.h"
#include "settings/SettingsRules.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"

namespace vexa {

namespace {

struct UnitLimits {
    int min, max, increment, onSelection;
};
// By unit index: 0 seconds, 1 minutes.
constexpr UnitLimits kUnits[] = {{5, 60, 5, 5}, {1, 30, 1, 1}};

// The entry's text, or the dialog's default for it.
std::string Get(Context& ctx, const settings::Setting& entry) {
    return settings::GetSetting(ctx, settings::kAppName, entry.section, entry.key,
                                DecimalText(entry.dialogDefault));
}

void Save(Context& ctx, const settings::Setting& entry, const std::string& value) {
    settings::SaveSetting(ctx, settings::kAppName, entry.section, entry.key, value);
}

}  // namespace

void FrmSettings::MarkGeneralChanged() {
    SetApplyEnabled(true);
    ctx_.dialog.generalChanged = true;
}

void FrmSettings::UnitChange(Interval& interval) {
    const int unit = interval.unit->listIndex();
    if (unit < 0 || unit > 1) {
        interval.upDown->setEnabled(false);
        return;
    }
    const UnitLimits& limits = kUnits[unit];
    interval.upDown->setEnabled(true);
    interval.upDown->setMin(limits.min);
    interval.upDown->setMax(limits.max);
    interval.upDown->setIncrement(limits.increment);
    interval.upDown->setValue(limits.onSelection);
    // The box may already have shown the new unit's first number (5 minutes becoming 5
    // seconds): its Change did not run, yet the total must follow the unit.
    NumberChange(interval);
}

void FrmSettings::NumberChange(Interval& interval) {
    const std::int16_t number = ReadInt16(interval.number->text());
    const std::int16_t seconds =
        settings::ToTotalSeconds(number, static_cast<std::int16_t>(interval.unit->listIndex()));
    if (seconds == *interval.field) return;
    *interval.field = seconds;
    MarkGeneralChanged();
}

void FrmSettings::cboChgText_Click() { UnitChange(textInterval_); }
void FrmSettings::txtChgText_Change() { NumberChange(textInterval_); }
void FrmSettings::cboChgColor_Click() { UnitChange(colorInterval_); }
void FrmSettings::txtChgCol_Change() { NumberChange(colorInterval_); }

void FrmSettings::chkColor_Click(int index) {
    ctx_.settings.colorEnabled[static_cast<std::size_t>(index)] =
        static_cast<std::int16_t>(chkColor_[static_cast<std::size_t>(index)]->value());
    MarkGeneralChanged();
    KeepOneColor();
}

void FrmSettings::KeepOneColor() {
    // While the load sets the seven boxes, the colours still to come may be allowed: the rule
    // waits for the last of them.
    if (loadingColors_) {
        colorRuleDue_ = true;
        return;
    }
    const auto& enabled = ctx_.settings.colorEnabled;
    const auto allowed = std::count(enabled.begin() + 1, enabled.end(), std::int16_t{1});
    if (allowed == 0) chkColor_[1]->setValue(1);
}

void FrmSettings::cmdGenDef_Click() { SetGeneralDefaults(); }

void FrmSettings::LoadInterval(Interval& interval, const settings::IntervalSettings& entries) {
    const settings::Setting& total = entries.total;
    const settings::Setting& numberEntry = entries.number;
    const settings::Setting& unitEntry = entries.unit;
    Reading(total.section, total.key, "");
    const std::string totalText = Get(ctx_, total);
    Reading(total.section, total.key, totalText);
    *interval.field = ReadInt32(totalText);
    Reading(numberEntry.section, numberEntry.key, "");
    const std::string numberText = Get(ctx_, numberEntry);
    Reading(unitEntry.section, unitEntry.key, "");
    const std::string unitText = Get(ctx_, unitEntry);
    Reading(unitEntry.section, unitEntry.key, unitText);
    // The unit items are in the box from its creation, so a page whose load stopped early can
    // still be set by hand or by Get Defaults.
    std::int16_t unit = ReadInt16(unitText);
    if (unit < 0) unit = 0;             // no such unit: seconds, as on a fresh machine
    interval.unit->setListIndex(unit);  // 2 or more: no such item, the load stops here
    // A number the unit cannot show (45 seconds can, 600 minutes cannot) is brought to the
    // nearest limit, so the arrows work from it and the total cannot overflow.
    Reading(numberEntry.section, numberEntry.key, numberText);
    const int number = ReadInt16(numberText);
    const UnitLimits& limits = kUnits[unit];
    if (number >= limits.min && number <= limits.max) {
        interval.number->setText(numberText);
    } else {
        interval.number->setText(DecimalText(std::clamp(number, limits.min, limits.max)));
    }
}

void FrmSettings::LoadColors() {
    // A box's Click runs the keep-one-colour rule, which would tick Blue whenever no colour set
    // so far is allowed: a stored greyed Blue, set first, would always come back ticked. The rule
    // runs once the seven are set, or the load stopped among them, and ticks Blue only when no
    // colour is allowed then.
    colorRuleDue_ = false;
    loadingColors_ = true;
    try {
        for (int i = 1; i <= kColorCount; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const settings::Setting& entry = settings::ColorSetting(k);
            Reading(entry.section, entry.key, "");
            const std::string text = Get(ctx_, entry);
            Reading(entry.section, entry.key, text);
            const std::int16_t v = ReadInt16(text);
            chkColor_[k]->setValue(v);
            ctx_.settings.colorEnabled[k] = static_cast<std::int16_t>(chkColor_[k]->value());
        }
    } catch (const Failure&) {
        FinishColorLoad();
        throw;
    }
    FinishColorLoad();
}

void FrmSettings::FinishColorLoad() {
    loadingColors_ = false;
    if (!colorRuleDue_) return;
    colorRuleDue_ = false;
    KeepOneColor();  // Blue's Click, where it ticks Blue, sets Blue's field with the box
}

void FrmSettings::LoadGeneralPage() {
    try {
        LoadInterval(textInterval_, settings::kTextInterval);
        LoadColors();
        LoadInterval(colorInterval_, settings::kColorInterval);
    } catch (const Failure& failure) {
        // The page keeps what was set up to the failing step, and the user is told which entry
        // stopped it. The fields take what the controls show: each colour its box, an interval
        // whose unit box is empty -1, so that choosing a unit always counts as a change.
        generalStopped_ = true;
        generalProblem_ = LoadProblem(failure, "General");
        for (int i = 1; i <= kColorCount; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            ctx_.settings.colorEnabled[k] = static_cast<std::int16_t>(chkColor_[k]->value());
        }
        for (Interval* interval : {&textInterval_, &colorInterval_}) {
            if (interval->unit->listIndex() < 0) *interval->field = -1;
        }
    }
}

namespace {

// What an interval writes: its field, number and unit as the page shows them. Only a page whose
// load stopped has a unit box left empty; that interval is written as the number shown in the
// default unit, seconds (the box then still shows its first "30"), never as an index of -1 or
// a total of 0.
struct IntervalEntries {
    std::string total, number, unit;
};

IntervalEntries Written(std::int32_t field, const std::string& shown, int unit) {
    if (unit >= 0) return {DecimalText(field), shown, DecimalText(unit)};
    const UnitLimits& seconds = kUnits[0];
    const int number = std::clamp<int>(ReadInt16(shown), seconds.min, seconds.max);
    return {DecimalText(number), DecimalText(number), "0"};
}

}  // namespace

void FrmSettings::SaveGeneralPage() {
    const SaverSettings& s = ctx_.settings;
    const IntervalEntries text =
        Written(s.textIntervalSec, txtChgText_->text(), cboChgText_->listIndex());
    const IntervalEntries color =
        Written(s.colorIntervalSec, txtChgCol_->text(), cboChgColor_->listIndex());
    const auto saveInterval = [this](const settings::IntervalSettings& entries,
                                     const IntervalEntries& written) {
        Save(ctx_, entries.total, written.total);
        Save(ctx_, entries.number, written.number);
        Save(ctx_, entries.unit, written.unit);
    };
    saveInterval(settings::kTextInterval, text);
    for (std::size_t k = 1; k <= kColorCount; ++k) {
        Save(ctx_, settings::ColorSetting(k), DecimalText(s.colorEnabled[k]));
    }
    saveInterval(settings::kColorInterval, color);
}

void FrmSettings::SetGeneralDefaults() {
    const auto defaults = [](Interval& interval, const settings::IntervalSettings& entries) {
        interval.unit->setListIndex(entries.unit.dialogDefault);
        interval.number->setText(DecimalText(entries.number.dialogDefault));
        *interval.field = entries.total.dialogDefault;
    };
    defaults(textInterval_, settings::kTextInterval);
    for (std::size_t k = 1; k <= kColorCount; ++k) {
        chkColor_[k]->setValue(settings::ColorSetting(k).dialogDefault);
    }
    defaults(colorInterval_, settings::kColorInterval);
    // After a load that stopped, the defaults repair what the store holds: always a change.
    if (generalStopped_) {
        generalStopped_ = false;
        MarkGeneralChanged();
    }
}

}  // namespace vexa
