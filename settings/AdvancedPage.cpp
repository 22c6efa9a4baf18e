// The Advanced page: 3D motion, size, speed, reduced-speed period and lower resolution.
#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "settings/FrmSettings.h"
#include "settings/SettingsRules.h"
#include "settings/store/Store.h"

namespace vexa {

namespace {

const char* const kSizeItems[] = {"50% of Screen", "60% of Screen", "70% of Screen",
                                  "80% of Screen", "90% of Screen"};
const char* const kEffectItems[] = {
    "Rotate X-Axis and Zoom",  "Rotate Y-Axis and Zoom",  "Rotate Z-Axis and Zoom",
    "Rotate X & Y and Zoom",   "Rotate X & Z and Zoom",   "Rotate Y & Z and Zoom",
    "Rotate XYZ and Low Zoom", "Rotate XYZ and Med Zoom", "Rotate XYZ and High Zoom"};
const char* const kReduceItems[] = {"Never",      "12AM - 6AM", "6AM - 12PM", "12PM - 6PM",
                                    "6PM - 12AM", "11PM - 7AM", "7AM - 3PM",  "3PM - 11PM"};

// The page's defaults; size and resolution depend on the machine.
constexpr std::int16_t kDefaultSpeed = 9;
constexpr std::int16_t kDefaultReduce = 1;
constexpr std::int16_t kDefaultEffect = 7;
std::int16_t DefaultViewport(bool lowEnd) { return lowEnd ? 0 : 2; }
std::int16_t DefaultAutoRes(bool lowEnd) { return lowEnd ? 2 : 0; }

template <std::size_t N>
void Fill(Settings::ComboBox& box, const char* const (&items)[N]) {
    box.clear();
    for (const char* item : items) box.addItem(item);
    box.fitToItems();
}

}  // namespace

void FrmSettings::FillAdvancedLists() {
    Fill(*cboScreenSiz_, kSizeItems);
    Fill(*cbo3DEffect_, kEffectItems);
    Fill(*cboReduce_, kReduceItems);
}

std::int16_t FrmSettings::ReadChoice(const char* key, std::int16_t defaultValue, int lowest,
                                     int highest) {
    Reading(Settings::kAdvancedSection, key, "");
    const std::string text = Settings::GetSetting(
        ctx_, Settings::kAppName, Settings::kAdvancedSection, key, DecimalText(defaultValue));
    Reading(Settings::kAdvancedSection, key, text);
    // One its control cannot show (a hand-edited store) gives the page's default; one too
    // large for its 16 bits stops the load.
    const std::int16_t v = ReadInt16(text);
    return (v >= lowest && v <= highest) ? v : defaultValue;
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
    const bool low = Settings::IsLowEndMachine(ctx_);
    // The lists hold their items from the start, so a load that stops still leaves a page that
    // the user or Get Defaults can set.
    try {
        // Each field is set before its control, so the handlers find nothing changed.
        s.speed = ReadChoice("Speed", kDefaultSpeed, 1, 9);
        sldSpeed_->setValue(s.speed);
        s.viewport = ReadChoice("Viewport", DefaultViewport(low), 0, 4);
        cboScreenSiz_->setListIndex(s.viewport);
        s.effect = ReadChoice("3D Effect", kDefaultEffect, 0, 8);
        cbo3DEffect_->setListIndex(s.effect);
        s.reduce = ReadChoice("Reduce", kDefaultReduce, 0, 7);
        cboReduce_->setListIndex(s.reduce);
        s.autoRes = ReadChoice("Auto Res", DefaultAutoRes(low), 0, 2);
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
    const SaverSettings& s = ctx_.settings;
    auto save = [this](const char* key, std::int16_t value, std::int16_t defaultValue) {
        // Only a page whose load stopped has a list left empty (-1); it is written as its
        // default, never as a value the page cannot produce.
        Settings::SaveSetting(ctx_, Settings::kAppName, Settings::kAdvancedSection, key,
                              DecimalText(value >= 0 ? value : defaultValue));
    };
    const bool low = advancedStopped_ && Settings::IsLowEndMachine(ctx_);
    save("Speed", s.speed, kDefaultSpeed);
    save("Reduce", s.reduce, kDefaultReduce);
    save("Viewport", s.viewport, DefaultViewport(low));
    save("3D Effect", s.effect, kDefaultEffect);
    save("Auto Res", s.autoRes, DefaultAutoRes(low));
}

void FrmSettings::SetAdvancedDefaults() {
    // Every control changes before its field, so each default that differs from what the page
    // shows counts as a change, the machine's size and resolution included.
    SaverSettings& s = ctx_.settings;
    sldSpeed_->setValue(kDefaultSpeed);
    cboReduce_->setListIndex(kDefaultReduce);
    s.reduce = kDefaultReduce;
    const bool low = Settings::IsLowEndMachine(ctx_);
    cboScreenSiz_->setListIndex(DefaultViewport(low));
    s.viewport = DefaultViewport(low);
    cbo3DEffect_->setListIndex(kDefaultEffect);
    s.effect = kDefaultEffect;
    optRes_->select(DefaultAutoRes(low));
    s.autoRes = DefaultAutoRes(low);
    // After a load that stopped, the defaults repair what the store holds: always a change.
    if (advancedStopped_) {
        advancedStopped_ = false;
        MarkAdvancedChanged();
    }
}

}  // namespace vexa
