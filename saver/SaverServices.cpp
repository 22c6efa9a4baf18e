#include "saver/SaverServices.h"

#include <vector>

#include "context/Context.h"
#include "core/Numbers.h"
#include "core/ScopeGuards.h"
#include "platform/Registry.h"
#include "platform/ScreenSaverServices.h"

namespace vexa {
namespace {

constexpr std::uint32_t kValueCapacity = 255;

// The value's text as the program reads it, from a successful query.
std::string ValueText(std::uint32_t type, const std::vector<std::uint8_t>& buffer,
                      std::uint32_t size) {
    // Keeps size - 1 below from wrapping round on an empty value.
    if (size == 0) return "";
    std::string text(buffer.begin(), buffer.end());
    if (type == kRegDword) {
        // Lowest byte first: 210 and 4 make 210 + 4 * 256 = 1234.
        const double sum =
            buffer[0] + 256.0 * buffer[1] + 65536.0 * buffer[2] + 16777216.0 * buffer[3];
        const float v = static_cast<float>(sum);  // held in single precision
        text = Format000(v);
    }
    // A DWORD's size is its 4 bytes, however long its text, so 3 characters remain.
    const std::size_t n = size - 1;
    return text.substr(0, n);
}

}  // namespace

std::string ReadRegistryString(Context& ctx, std::uint32_t root, const std::string& subKey,
                               const std::string& valueName) {
    if (root < kHkeyClassesRoot || root > kHkeyDynData) return "";
    Registry& registry = ctx.platform.registry;
    Registry::Key key = 0;
    if (!registry.openKey(root, subKey, key)) return "";

    // Closes the key on both returns below, and if the query throws.
    const ScopeExit closing([&registry, key] { registry.closeKey(key); });
    std::vector<std::uint8_t> buffer(kValueCapacity, ' ');
    std::uint32_t type = 0;
    std::uint32_t size = kValueCapacity;
    if (registry.queryValue(key, valueName, type, buffer, kValueCapacity, size) &&
        size <= kValueCapacity)
        return ValueText(type, buffer, size);
    return "";
}

std::int16_t ReadPasswordSetting(Context& ctx) {
    const std::string text = ReadRegistryString(ctx, kHkeyCurrentUser, "Control Panel\\Desktop",
                                                "ScreenSaveUsePassword");
    const std::string where = ctx.platform.registry.source();
    return ReadInt16(text, "the registry value \"ScreenSaveUsePassword\" of "
                           "[HKEY_CURRENT_USER\\Control Panel\\Desktop]" +
                               (where.empty() ? std::string() : " in " + where));
}

void SetSaverRunning(Context& ctx, bool running) { ctx.platform.screenSaver.setRunning(running); }

}  // namespace vexa
