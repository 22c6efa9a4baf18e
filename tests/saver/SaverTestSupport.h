#pragma once
// A fresh process on the fake platform for each test, with helpers to script a whole saver run
// in virtual time and to read back what reached the text control.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "context/Context.h"
#include "platform/fake/FakePlatform.h"
#include "saver/FrmSaver.h"
#include "settings/store/SettingsTable.h"
#include "settings/store/Store.h"
#include "tests/support/Named.h"

namespace vexa::test {

constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kDay = 24 * 60 * kMinute;

class SaverRunTest : public ::testing::Test {
protected:
    fake::FakePlatform fake;
    Context ctx{fake.platform()};

    // Ends a run that nothing else ended, and says so.
    std::uint64_t watchdogMs = 10 * kDay;
    // Virtual time at which ShowSaverForm returned, that is, the saver loop ended.
    std::uint64_t loopEndedAt = 0;

    // Stores an entry of the settings table; a key the program does not have is a mistake of
    // the test, which would otherwise run on the default unawares.
    void Store(const char* section, const std::string& key, const std::string& value) {
        if (!settings::FindSetting(section, key)) {
            ADD_FAILURE() << "the program has no setting \"" << key << "\" in [" << section << "]";
            return;
        }
        fake.store.set(section, key, value);
    }
    void General(const std::string& key, const std::string& value) {
        Store(settings::kGeneralSection, key, value);
    }
    void Advanced(const std::string& key, const std::string& value) {
        Store(settings::kAdvancedSection, key, value);
    }
    // Allows exactly the colours named (store keys).
    void AllowOnly(const std::vector<std::string>& colors) {
        for (const auto& c : colors) {
            const settings::Setting* entry = settings::FindSetting(settings::kGeneralSection, c);
            if (!entry || !entry->field.color) ADD_FAILURE() << "\"" << c << "\" is no colour";
        }
        for (std::size_t index = 1; index <= kColorCount; ++index) {
            const settings::Setting& color = settings::ColorSetting(index);
            bool on = false;
            for (const auto& c : colors) on = on || c == color.key;
            General(color.key, on ? "1" : "0");
        }
    }

    // Runs fn in the first event pass at or after virtual time t.
    void At(std::uint64_t t, std::function<void()> fn) { fake.events.at(t, std::move(fn)); }
    void KeyAt(std::uint64_t t) { fake.keyAt(t, 65); }

    // A whole run: the load carries the loop; then the program's event loop runs until the
    // form has unloaded.
    void Run() {
        fake.events.at(watchdogMs, [this] {
            ADD_FAILURE() << "the run did not end by itself";
            fake.windows.keyDown(27);
        });
        ShowSaverForm(ctx);
        loopEndedAt = fake.clock.now();
        fake.events.run();
    }

    // Values put into a property of the text control, in order, as they were passed: T is
    // std::string for Text, std::int64_t for colours and ZOrder, bool for flags, double for
    // numbers and twips.
    template <typename T>
    std::vector<T> Puts(const std::string& property) const {
        std::vector<T> values;
        for (const auto& c : fake.log.calls())
            if (c.name == "renderer.put" + property) values.push_back(std::get<T>(c.value));
        return values;
    }
    std::vector<double> NumberPuts(const std::string& property) const {
        return Puts<double>(property);
    }
    // Names of the properties put (and ZOrder), in order.
    std::vector<std::string> PutNames() const {
        std::vector<std::string> names;
        const std::string prefix = "renderer.put";
        for (const auto& c : fake.log.calls())
            if (c.name.rfind(prefix, 0) == 0) names.push_back(c.name.substr(prefix.size()));
        return names;
    }
    // The pauses asked of the clock, in milliseconds, in order.
    std::vector<std::int64_t> Sleeps() const {
        std::vector<std::int64_t> values;
        for (const auto& c : fake.log.calls())
            if (c.name == "clock.sleep") values.push_back(std::get<std::int64_t>(c.value));
        return values;
    }
    // Frames animated: every complete frame ends with one Depth put.
    std::size_t Frames() const { return fake.log.count("renderer.putDepth"); }
    // The last interval given to a timer, or -1.
    int LastInterval(const std::string& timer) const {
        auto entries = fake.log.matching("timer.setInterval(" + timer + ",");
        if (entries.empty()) return -1;
        const auto& e = entries.back();
        return std::stoi(e.substr(e.find(',') + 1));
    }
    bool EverEnabled(const std::string& timer) const {
        return fake.log.count("timer.setEnabled(" + timer + ",true)") > 0;
    }
    bool Unloaded() const { return ctx.loadedForms == 0 && fake.windows.saverWindow() == nullptr; }
};

}  // namespace vexa::test
