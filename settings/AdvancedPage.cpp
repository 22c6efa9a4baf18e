// The Advanced page: 3D motion, size, speed, reduced-speed period and lower resolution.
#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "settings/FrmSettings.h"
#include "settings/SettingsRules.h"
#include "settings/store/Effects.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"

namespace vexa {

namespace {

const char* const kSizeItems[] = {"50% of Screen", "60% of Screen", "70% of Screen",
                                  "80% of Screen", "90% of Screen"};
const char* const kReduceItems[] = {"Never",      "12AM - 6AM", "6AM - 12PM", "12PM - 6PM",
                                    "6PM - 12AM", "11PM - 7AM", "7AM - 3PM",  "3PM - 11PM"};

// The page's default for an entry; size and resolution depend on the machine.
std::int16_t Default(const settings::Setting& entry, bool lowEnd = false) {
    return static_cast<std::int16_t>(entry.dialogDefaultFor(lowEnd));
}

template <std::size_t N>
void Fill(settings::ComboBox& box, const char* const (&items)[N]) {
    box.clear();
    for (const char* item : items) box.addItem(item);
    box.fitToItems();
}

}  // namespace

void FrmSettings::FillAdvancedLists() {
    Fill(*cboScreenSiz_, kSizeItems);
    cbo3DEffect_->clear();
    for (const settings::Effect& effect : settings::kEffects) cbo3DEffect_->addItem(effect.caption);
    cbo3DEffect_->fitToItems();
    Fill(*cboReduce_, kReduceItems);
}

std::int16_t FrmSettings::ReadChoice(const settings::Setting& entry, bool lowEnd) {
    const std::int16_t defaultValue = Default(entry, lowEnd);
    Reading(entry.section, entry.key, "");
    const std::string text = settings::GetSetting(ctx_, settings::kAppName, entry.section,
                                                  entry.key, DecimalText(defaultValue));
    Reading(entry.section, entry.key, text);
    // One its control cannot show (a hand-edited store) gives the page's default; one too
    // large for its 16 bits stops the load.
    const std::int16_t v = ReadInt16(text);
    return (v >= entry.lowest && v <= entry.highest) ? v : defaultValue;
}

void FrmSettings::MarkAdvancedChanged() {
    SetApplyEnabled(true);
    ctx_.dialog.advancedChanged = true;
}

void FrmSettings::AdvancedSelectionChange(std::int16_t& field, int value) {
    if (value == field) return;
    field = static_cast<std::int16_t>(value);
    MarkAdvancedChanged();
}

void FrmSettings::cbo3DEffect_Click() {
    AdvancedSelectionChange(ctx_.settings.effect, cbo3DEffect_->listIndex());
}
void FrmSettings::cboScreenSiz_Click() {
    AdvancedSelectionChange(ctx_.settings.viewport, cboScreenSiz_->listIndex());
}
void FrmSettings::cboReduce_Click() {
    AdvancedSelectionChange(ctx_.settings.reduce, cboReduce_->listIndex());
}
void FrmSettings::sldSpeed_Change() {
    AdvancedSelectionChange(ctx_.settings.speed, sldSpeed_->value());
}
void FrmSettings::optRes_Click(int index) { AdvancedSelectionChange(ctx_.settings.autoRes, index); }
void FrmSettings::cmdAdvDef_Click() { SetAdvancedDefaults(); }

void FrmSettings::LoadAdvancedPage() {
    SaverSettings& s = ctx_.settings;
    const bool low = settings::IsLowEndMachine(ctx_);
    // The lists hold their items from the start, so a load that stops still leaves a page that
    // the user or Get Defaults can set.
    try {
        // Each field is set before its control, so the handlers find nothing changed.
        s.speed = ReadChoice(settings::kSpeed, low);
        sldSpeed_->setValue(s.speed);
        s.viewport = ReadChoice(settings::kViewport, low);
        cboScreenSiz_->setListIndex(s.viewport);
        s.effect = ReadChoice(settings::kEffect, low);
        cbo3DEffect_->setListIndex(s.effect);
        s.reduce = ReadChoice(settings::kReduce, low);
        cboReduce_->setListIndex(s.reduce);
        s.autoRes = ReadChoice(settings::kAutoRes, low);
        optRes_->select(s.autoRes);
    } catch (const Failure& failure) {
        // Stopped at an entry that cannot be read: the page keeps what was set up to there, and
        // each field takes what its control shows (-1 for an empty list), so whatever the user
        // then chooses counts as a change.
        advancedStopped_ = true;
        advancedProblem_ = LoadProblem(failure, "Advanced");
        s.speed = static_cast<std::int16_t>(sldSpeed_->value());
        s.viewport = static_cast<std::int16_t>(cboScreenSiz_->listIndex());
        s.effect = static_cast<std::int16_t>(cbo3DEffect_->listIndex());
        s.reduce = static_cast<std::int16_t>(cboReduce_->listIndex());
        s.autoRes = static_cast<std::int16_t>(optRes_->selected());
    }
}

void FrmSettings::SaveAdvancedPage() {
    const bool low = advancedStopped_ && settings::IsLowEndMachine(ctx_);
    for (const settings::Setting* entry : settings::kAdvancedSaveOrder) {
        // Only a page whose load stopped has a list left empty (-1); it is written as its
        // default, never as a value the page cannot produce.
        const std::int32_t value = settings::FieldValue(ctx_.settings, *entry);
        settings::SaveSetting(ctx_, settings::kAppName, entry->section, entry->key,
                              DecimalText(value >= 0 ? value : Default(*entry, low)));
    }
}

void FrmSettings::SetAdvancedDefaults() {
    // Every control changes before its field, so each default that differs from what the page
    // shows counts as a change, the machine's size and resolution included.
    SaverSettings& s = ctx_.settings;
    sldSpeed_->setValue(Default(settings::kSpeed));
    cboReduce_->setListIndex(Default(settings::kReduce));
    s.reduce = Default(settings::kReduce);
    const bool low = settings::IsLowEndMachine(ctx_);
    cboScreenSiz_->setListIndex(Default(settings::kViewport, low));
    s.viewport = Default(settings::kViewport, low);
    cbo3DEffect_->setListIndex(Default(settings::kEffect, low));
    s.effect = Default(settings::kEffect, low);
    optRes_->select(Default(settings::kAutoRes, low));
    s.autoRes = Default(settings::kAutoRes, low);
    // After a load that stopped, the defaults repair what the store holds: always a change.
    if (advancedStopped_) {
        advancedStopped_ = false;
        MarkAdvancedChanged();
    }
}

}  // namespace vexa
