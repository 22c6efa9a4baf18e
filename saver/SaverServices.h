#pragma once
// The two services that Main and the saver window share: reading a registry value of the
// current user as text, and telling the system that a saver is running.
#include <cstdint>
#include <string>

#include "core/Context.h"

namespace vexa {

// The value as text; "" when the root is not a predefined key, the key or value is missing, or
// the value is longer than 255 bytes. A DWORD reads as its number with at least three digits,
// cut to its size less one (1 gives "001", 1234 gives "123").
std::string ReadRegistryString(Context& ctx, std::uint32_t root, const std::string& subKey,
                               const std::string& valueName);

// Sets or clears the system's mark that a screen saver is running.
void SetSaverRunning(Context& ctx, bool running);

}  // namespace vexa
