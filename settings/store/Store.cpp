/*
 * Passes reads and writes of named text entries straight on to the store held by the context's
 * platform, keeping no copy of its own.
 */
#include "settings/store/Store.h"

#include "context/Context.h"
#include "platform/ProcessInfo.h"
#include "platform/SettingsStore.h"

namespace vexa::settings {

std::string GetSetting(Context& ctx, const std::string& application, const std::string& section,
                       const std::string& key, const std::string& defaultValue) {
    return ctx.platform.store.get(application, section, key, defaultValue);
}

void SaveSetting(Context& ctx, const std::string& application, const std::string& section,
                 const std::string& key, const std::string& value) {
    ctx.platform.store.save(application, section, key, value);
}

// The program folder is asked for at each call, so a repeated save overwrites the path with the
// current one.
void SaveAppInfo(Context& ctx) {
    SaveSetting(ctx, kAppName, kAppSection, kVersionKey, kVersion);
    SaveSetting(ctx, kAppName, kAppSection, kAppPathKey, ctx.platform.process.programFolder());
}

}  // namespace vexa::settings
