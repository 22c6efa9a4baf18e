#pragma once
// Locales for tests of locale-dependent faults, built once with the test support (localedef into
// the build tree, so that nothing needs installing): de_DE.UTF-8 and tr_TR.UTF-8, whose decimal
// separator is a comma, and fa_IR.UTF-8.
#include <string>
#include <vector>

namespace vexa::test {

// The folder that holds them: LOCPATH for a process that is to find them.
std::string LocaleFolder();

// The locales to try: "C" and the three above.
std::vector<std::string> TestLocaleNames();

// Makes `name` this process's C library locale (LOCPATH pointed at LocaleFolder()), as Qt does
// with the user's locale at its start. False when it cannot be loaded.
bool UseLocale(const std::string& name);

}  // namespace vexa::test
