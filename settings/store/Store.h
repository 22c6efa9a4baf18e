#pragma once
// The settings store as the program uses it: entries of the application "Morvane Vexa SS".
#include <string>

namespace vexa {
struct Context;
}  // namespace vexa

namespace vexa::settings {

inline constexpr const char* kAppName = "Morvane Vexa SS";
inline constexpr const char* kGeneralSection = "Settings - General";
inline constexpr const char* kAdvancedSection = "Settings - Advanced";
inline constexpr const char* kAppSection = "App General";
inline constexpr const char* kVersion = "2.0";
// The two entries of "App General", written at every Apply and OK and read by no one.
inline constexpr const char* kVersionKey = "Version";
inline constexpr const char* kAppPathKey = "App Path";

std::string GetSetting(Context& ctx, const std::string& application, const std::string& section,
                       const std::string& key, const std::string& defaultValue);
void SaveSetting(Context& ctx, const std::string& application, const std::string& section,
                 const std::string& key, const std::string& value);
// "Version" and "App Path" under "App General".
void SaveAppInfo(Context& ctx);

}  // namespace vexa::settings
