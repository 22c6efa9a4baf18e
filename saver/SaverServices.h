#pragma once
// The two system services the saver window shares with Main: reading a registry value as text,
// and telling the system that a saver is running.
#include <cstdint>
#include <string>

namespace vexa {

struct Context;

// The value valueName of root\subKey as text; "" when the root is not a predefined key, the key
// or the value is missing, or the value is longer than 255 bytes. A DWORD value reads as the
// first three characters of its decimal text, zero-padded to at least three digits (1 gives
// "001", 1234 gives "123"); any other value as its bytes less the last (the terminating null).
std::string ReadRegistryString(Context& ctx, std::uint32_t root, const std::string& subKey,
                               const std::string& valueName);

// ScreenSaveUsePassword of HKEY_CURRENT_USER\Control Panel\Desktop, read as a 16-bit number;
// an overflow names the value and where it is kept.
std::int16_t ReadPasswordSetting(Context& ctx);

// Tells the system that a screen saver is, or is no longer, running.
void SetSaverRunning(Context& ctx, bool running);

}  // namespace vexa
