/*
 * Points LOCPATH at the folder fixed at build time before calling setlocale, which looks there for
 * the locale; a failed call leaves the current locale in place.
 */
#include "tests/support/Locales.h"

#include <clocale>
#include <cstdlib>

namespace vexa::test {

std::string LocaleFolder() { return VEXA_TEST_LOCALES; }

std::vector<std::string> TestLocaleNames() {
    return {"C", "de_DE.UTF-8", "tr_TR.UTF-8", "fa_IR.UTF-8"};
}

bool UseLocale(const std::string& name) {
    setenv("LOCPATH", LocaleFolder().c_str(), 1);
    return std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

}  // namespace vexa::test
