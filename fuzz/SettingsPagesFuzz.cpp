// The settings dialog's page loaders with any texts in the store. Input lines (FuzzSupport.h):
// the thirteen General entries in the order LoadGeneralPage reads them, the five Advanced ones
// in the order LoadAdvancedPage reads them, then one line that makes the machine low-end ("1")
// or not.
//
// LoadGeneralPage never lets a failure out and stops exactly where the first one is: the page
// then shows what a small model of its steps expects. LoadAdvancedPage traps nothing: a failure
// may come out of it, but only where an entry cannot be read; every value read shows on its
// control, and one the control cannot show falls back to the page's default. A page loaded
// whole, saved and loaded again in a new dialog shows the same.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "context/Context.h"
#include "core/Failure.h"
#include "core/Numbers.h"
#include "core/TextColor.h"
#include "fuzz/FuzzSupport.h"
#include "platform/fake/FakePlatform.h"
#include "settings/FrmSettings.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"

namespace vexa::fuzz {
namespace {

constexpr std::size_t SectionCount(std::string_view section) {
    std::size_t n = 0;
    for (const settings::Setting& s : settings::kSettings) n += section == s.section;
    return n;
}

// The entries of a section, in the order its page reads them.
template <std::size_t N>
constexpr std::array<settings::Setting, N> SectionEntries(std::string_view section) {
    std::array<settings::Setting, N> entries{};
    std::size_t n = 0;
    for (const settings::Setting& s : settings::kSettings) {
        if (section == s.section) entries[n++] = s;
    }
    return entries;
}

constexpr std::size_t kGeneralCount = SectionCount(settings::kGeneralSection);
constexpr std::size_t kAdvancedCount = SectionCount(settings::kAdvancedSection);
constexpr std::size_t kMachineLine = kGeneralCount + kAdvancedCount;

// The General entries: each interval's total, number and unit, with the seven colours between
// the two intervals.
constexpr auto kGeneralEntries = SectionEntries<kGeneralCount>(settings::kGeneralSection);
// The Advanced ones: speed, viewport, effect, reduce, resolution.
constexpr auto kChoices = SectionEntries<kAdvancedCount>(settings::kAdvancedSection);

std::string GeneralDefault(std::size_t line) {
    return DecimalText(kGeneralEntries[line].dialogDefault);
}

struct Unit {
    int min, max, onSelection, factor;
};
constexpr Unit kUnits[] = {{5, 60, 5, 1}, {1, 30, 1, 60}};

// What the pages show, and the fields behind them.
struct IntervalView {
    int unit = -1;
    std::string shown = "30";
    std::int32_t field = 0;
    bool operator==(const IntervalView&) const = default;
};
struct GeneralView {
    IntervalView text, color;
    std::array<int, 8> boxes{};
    std::array<std::int16_t, 8> enabled{};
    bool operator==(const GeneralView&) const = default;
};
struct AdvancedView {
    std::array<std::int16_t, kAdvancedCount> fields{};  // speed, viewport, effect, reduce, autoRes
    std::array<int, kAdvancedCount> controls{};         // slider, three lists, option group
    bool changed = false;
    bool operator==(const AdvancedView&) const = default;
};

template <class T>
T* Child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(name);
    if (!w) Broken(std::string("the dialog has no control ") + name);
    return w;
}

const char* const kBoxNames[8] = {"",         "chkBlue",   "chkGreen", "chkRed",
                                  "chkWhite", "chkYellow", "chkCyan",  "chkMagenta"};

GeneralView SeeGeneral(FrmSettings& form, const Context& ctx) {
    GeneralView v;
    v.text = {Child<QComboBox>(form, "cboChgText")->currentIndex(),
              Child<QLineEdit>(form, "txtChgText")->text().toStdString(),
              ctx.settings.textIntervalSec};
    v.color = {Child<QComboBox>(form, "cboChgColor")->currentIndex(),
               Child<QLineEdit>(form, "txtChgCol")->text().toStdString(),
               ctx.settings.colorIntervalSec};
    for (std::size_t i = 1; i <= kColorCount; ++i) {
        const Qt::CheckState s = Child<QCheckBox>(form, kBoxNames[i])->checkState();
        v.boxes[i] = s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
        v.enabled[i] = ctx.settings.colorEnabled[i];
    }
    return v;
}

AdvancedView SeeAdvanced(FrmSettings& form, const Context& ctx) {
    const SaverSettings& s = ctx.settings;
    AdvancedView v;
    for (std::size_t i = 0; i < kAdvancedCount; ++i)
        v.fields[i] = static_cast<std::int16_t>(settings::FieldValue(s, kChoices[i]));
    int res = -1;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "optRes" + std::to_string(i);
        if (Child<QRadioButton>(form, name.c_str())->isChecked()) res = i;
    }
    v.controls = {Child<QSlider>(form, "sldSpeed")->value(),
                  Child<QComboBox>(form, "cboScreenSiz")->currentIndex(),
                  Child<QComboBox>(form, "cbo3DEffect")->currentIndex(),
                  Child<QComboBox>(form, "cboReduce")->currentIndex(), res};
    v.changed = ctx.dialog.advancedChanged;
    return v;
}

// The text an entry gives, or false when the store fails on it.
bool Read(const StoreText& t, const std::string& defaultText, std::string& text) {
    if (t.kind == StoreText::Fails) return false;
    text = t.kind == StoreText::Missing ? defaultText : t.text;
    return true;
}

template <class F>
bool Fits(F read) {
    try {
        read();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// LoadGeneralPage's steps for one interval, on the model; false where the load stops.
bool ModelInterval(IntervalView& v, const std::vector<StoreText>& t, std::size_t first) {
    std::string total, number, unitText;
    if (!Read(t[first], GeneralDefault(first), total)) return false;
    if (!Fits([&] { v.field = ReadInt32(total); })) return false;
    if (!Read(t[first + 1], GeneralDefault(first + 1), number)) return false;
    if (!Read(t[first + 2], GeneralDefault(first + 2), unitText)) return false;
    std::int16_t unit = 0;
    if (!Fits([&] { unit = ReadInt16(unitText); })) return false;
    if (unit < 0) unit = 0;
    if (unit > 1) return false;
    // Choosing the unit shows its first number and makes the total follow it.
    const Unit& u = kUnits[unit];
    v.unit = unit;
    v.shown = std::to_string(u.onSelection);
    v.field = u.onSelection * u.factor;
    std::int16_t n = 0;
    if (!Fits([&] { n = ReadInt16(number); })) return false;
    // A number the unit can show is shown as stored (as far as a text box can hold the bytes:
    // invalid UTF-8 becomes U+FFFD), any other as the nearest limit.
    const int shownNumber = std::clamp<int>(n, u.min, u.max);
    v.shown = shownNumber == n ? QString::fromStdString(number).toStdString()
                               : std::to_string(shownNumber);
    v.field = shownNumber * u.factor;
    return true;
}

// The colours: each box takes its value, and a box whose value changes (its click) makes the
// keep-one-colour rule due. Once the seven are set, or the load stopped among them, the rule
// ticks Blue if no colour is allowed.
bool ModelColors(GeneralView& v, const std::vector<StoreText>& t) {
    bool due = false;
    const auto keepOne = [&] {
        if (due && std::count(v.enabled.begin() + 1, v.enabled.end(), std::int16_t{1}) == 0) {
            v.boxes[1] = 1;
            v.enabled[1] = 1;
        }
    };
    for (std::size_t i = 1; i <= kColorCount; ++i) {
        const std::size_t line = 2 + i;
        std::string text;
        std::int16_t value = 0;
        if (!Read(t[line], GeneralDefault(line), text) || !Fits([&] { value = ReadInt16(text); }) ||
            value < 0 || value > 2) {
            keepOne();
            return false;
        }
        if (value != v.boxes[i]) {
            v.boxes[i] = value;
            due = true;
        }
        v.enabled[i] = static_cast<std::int16_t>(v.boxes[i]);
    }
    keepOne();
    return true;
}

GeneralView ModelGeneral(const std::vector<StoreText>& t, bool& complete) {
    GeneralView v;
    complete = ModelInterval(v.text, t, 0) && ModelColors(v, t) && ModelInterval(v.color, t, 10);
    // A load that stopped leaves an interval whose unit box is still empty at -1 seconds, so that
    // choosing a unit counts as a change.
    if (!complete) {
        for (IntervalView* interval : {&v.text, &v.color})
            if (interval->unit < 0) interval->field = -1;
    }
    return v;
}

// LoadAdvancedPage's reads on the model; the index of the entry that fails, or kAdvancedCount.
std::size_t ModelAdvanced(AdvancedView& v, const std::vector<StoreText>& t, bool lowEnd) {
    for (std::size_t i = 0; i < kAdvancedCount; ++i) {
        const settings::Setting& c = kChoices[i];
        const std::int16_t fallback = static_cast<std::int16_t>(c.dialogDefaultFor(lowEnd));
        const StoreText& entry = t[kGeneralCount + i];
        if (entry.kind == StoreText::Fails) return i;
        const std::string text =
            entry.kind == StoreText::Missing ? std::to_string(fallback) : entry.text;
        std::int16_t value = 0;
        if (!Fits([&] { value = ReadInt16(text); })) return i;
        v.fields[i] = value >= c.lowest && value <= c.highest ? value : fallback;
        v.controls[i] = v.fields[i];
    }
    return kAdvancedCount;
}

std::string Describe(const IntervalView& v) {
    return "unit " + std::to_string(v.unit) + ", shows " + Shown(v.shown) + ", " +
           std::to_string(v.field) + " s";
}

void ExpectGeneral(const GeneralView& got, const GeneralView& want) {
    FUZZ_EXPECT(got.text == want.text,
                "message interval: " + Describe(got.text) + " instead of " + Describe(want.text));
    FUZZ_EXPECT(got.color == want.color,
                "colour interval: " + Describe(got.color) + " instead of " + Describe(want.color));
    for (std::size_t i = 1; i <= kColorCount; ++i) {
        FUZZ_EXPECT(got.boxes[i] == want.boxes[i] && got.enabled[i] == want.enabled[i],
                    std::string(kBoxNames[i]) + ": box " + std::to_string(got.boxes[i]) +
                        ", field " + std::to_string(got.enabled[i]) + " instead of box " +
                        std::to_string(want.boxes[i]) + ", field " +
                        std::to_string(want.enabled[i]));
    }
}

void Fill(fake::FakePlatform& fake, const std::vector<StoreText>& t) {
    fake.log.clearFailures();
    for (std::size_t i = 0; i < kGeneralCount + kAdvancedCount; ++i) {
        const bool general = i < kGeneralCount;
        const settings::Setting& entry = general ? kGeneralEntries[i] : kChoices[i - kGeneralCount];
        if (t[i].kind == StoreText::Text) fake.store.set(entry.section, entry.key, t[i].text);
    }
}

// The store fails at the first failing line of [first, first + count): the reads before it are
// the ones of that range that come earlier.
void PlanStoreFailure(fake::FakePlatform& fake, const std::vector<StoreText>& t, std::size_t first,
                      std::size_t count) {
    fake.log.clearFailures();
    for (std::size_t i = first; i < first + count; ++i) {
        if (t[i].kind == StoreText::Fails) {
            fake.log.failOn("store.get", 1, static_cast<int>(i - first));
            return;
        }
    }
}

void MakeMachine(fake::FakePlatform& fake, bool lowEnd) {
    if (!lowEnd) return;
    fake.system.setPlatform(1);
    fake.system.setTotalPhysical(16LL * 1024 * 1024);
}

}  // namespace
}  // namespace vexa::fuzz

namespace {
QApplication* application = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // One application for the whole run; widgets need it, and no display is needed. It goes
    // before the process ends, as in the program, so that Qt lets go of the font database.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application = new QApplication(*argc, *argv);
    std::atexit([] { delete application; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    using namespace vexa::fuzz;
    const std::vector<StoreText> t = StoreTexts(data, size, kMachineLine + 1);
    const bool lowEnd = t[kMachineLine].kind == StoreText::Text && t[kMachineLine].text == "1";

    fake::FakePlatform fake;
    fake.log.recording = false;
    MakeMachine(fake, lowEnd);
    Fill(fake, t);

    GeneralView general;
    AdvancedView advanced;
    bool generalComplete = false;
    std::size_t advancedFailAt = 0;
    {
        Context ctx{fake.platform()};
        FrmSettings form(ctx);

        PlanStoreFailure(fake, t, 0, kGeneralCount);
        form.LoadGeneralPage();  // a failure out of it would end the run here
        general = SeeGeneral(form, ctx);
        ExpectGeneral(general, ModelGeneral(t, generalComplete));

        PlanStoreFailure(fake, t, kGeneralCount, kAdvancedCount);
        AdvancedView want = SeeAdvanced(form, ctx);
        advancedFailAt = ModelAdvanced(want, t, lowEnd);
        // An entry that cannot be read stops the load there without a failure out of it: what
        // was read before stays, and from there on each field takes what its control shows, so
        // that the user or Get Defaults can set the rest.
        try {
            form.LoadAdvancedPage();
        } catch (const Failure& failure) {
            Broken(std::string("the Advanced page lets a failure out: ") + failure.what());
        }
        advanced = SeeAdvanced(form, ctx);
        for (std::size_t i = 0; i < kAdvancedCount; ++i) {
            if (i < advancedFailAt) {
                FUZZ_EXPECT(
                    advanced.fields[i] == want.fields[i] &&
                        advanced.controls[i] == want.controls[i],
                    std::string(kChoices[i].key) + ": field " + std::to_string(advanced.fields[i]) +
                        ", control " + std::to_string(advanced.controls[i]) + " instead of " +
                        std::to_string(want.fields[i]) + ", " + std::to_string(want.controls[i]));
            } else {
                FUZZ_EXPECT(advanced.fields[i] == advanced.controls[i],
                            std::string(kChoices[i].key) + ": after the stop the field is " +
                                std::to_string(advanced.fields[i]) + ", its control shows " +
                                std::to_string(advanced.controls[i]));
            }
        }
        FUZZ_EXPECT(!advanced.changed, "loading the Advanced page marks nothing as changed");
        FUZZ_EXPECT(SeeGeneral(form, ctx) == general, "loading the Advanced page leaves General");

        if (generalComplete && advancedFailAt == kAdvancedCount) {
            fake.log.clearFailures();
            form.SaveGeneralPage();
            form.SaveAdvancedPage();
        }
    }
    if (generalComplete && advancedFailAt == kAdvancedCount) {
        // What was saved loads again as it was shown.
        Context ctx{fake.platform()};
        FrmSettings form(ctx);
        form.LoadGeneralPage();
        try {
            form.LoadAdvancedPage();
        } catch (const Failure& failure) {
            Broken(std::string("a saved Advanced page does not load again: ") + failure.what());
        }
        FUZZ_EXPECT(SeeGeneral(form, ctx) == general, "a saved General page loads as it was shown");
        FUZZ_EXPECT(SeeAdvanced(form, ctx) == advanced,
                    "a saved Advanced page loads as it was shown");
    }
    QApplication::processEvents();
    return 0;
}
