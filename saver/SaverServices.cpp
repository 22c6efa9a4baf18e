#include "saver/SaverServices.h"

#include <vector>

#include "core/Numbers.h"
#include "platform/Registry.h"

namespace vexa {

std::string ReadRegistryString(Context& ctx, std::uint32_t root, const std::string& subKey,
                               const std::string& valueName) {
    if (root < kHkeyClassesRoot || root > kHkeyDynData) return "";
    Registry& registry = ctx.platform.registry;
    Registry::Key key = 0;
    if (!registry.openKey(root, subKey, key)) return "";

    constexpr std::uint32_t kCapacity = 255;
    std::vector<std::uint8_t> bytes(kCapacity, ' ');
    std::uint32_t type = 0;
    std::uint32_t size = kCapacity;
    std::string result;
    if (registry.queryValue(key, valueName, type, bytes, kCapacity, size)) {
        std::string buffer(bytes.begin(), bytes.end());
        if (type == kRegDword) {
            // The number passes through single precision, as the value was always read.
            const float v = static_cast<float>(bytes[0] + 256.0 * bytes[1] + 65536.0 * bytes[2] +
                                               16777216.0 * bytes[3]);
            buffer = Format000(v);
        }
        if (size > 0) result = buffer.substr(0, size - 1);
    }
    registry.closeKey(key);
    return result;
}

void SetSaverRunning(Context& ctx, bool running) { ctx.platform.screenSaver.setRunning(running); }

}  // namespace vexa
