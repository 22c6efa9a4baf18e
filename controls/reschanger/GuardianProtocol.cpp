/*
 * Turns the mode to put back into program arguments and reads it again from them. Arguments and
 * ParseArguments share one format, so a change to one needs the same change in the other:
 * 1920x1080 at 59940 mHz travels as "1920x1080@59940". Reading is strict, and a malformed argument
 * gives no order instead of a half-filled one.
 */
#include "controls/reschanger/GuardianProtocol.h"

#include <charconv>
#include <limits>

namespace vexa::guardian {
namespace {

std::string Pair(int a, int b) { return std::to_string(a) + "x" + std::to_string(b); }

// Takes plain digits up to limit; from_chars alone would accept a minus sign too. A text of 13
// digits fails even when it begins with zeros.
bool ReadWhole(std::string_view text, long& value, long limit) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value <= limit;
}

// Splits at the first x, so "1x2x3" fails on its second half. a and b stay untouched unless both
// halves are good.
bool ReadPair(std::string_view text, int& a, int& b) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    long first = 0, second = 0;
    const long limit = std::numeric_limits<int>::max();
    if (!ReadWhole(text.substr(0, x), first, limit) ||
        !ReadWhole(text.substr(x + 1), second, limit))
        return false;
    a = static_cast<int>(first);
    b = static_cast<int>(second);
    return true;
}

}  // namespace

std::vector<std::string> Arguments(const Order& order) {
    const DisplayMode& m = order.restoreTo;
    std::vector<std::string> arguments{
        order.display, Pair(m.width, m.height) + "@" + std::to_string(m.refreshMilliHz),
        Pair(m.screenWidth, m.screenHeight), Pair(m.screenMmWidth, m.screenMmHeight)};
    // Left out when empty: ParseArguments tells the two cases apart by the count.
    if (!m.output.empty()) arguments.push_back(m.output);
    return arguments;
}

std::optional<Order> ParseArguments(const std::vector<std::string>& arguments) {
    if ((arguments.size() != 4 && arguments.size() != 5) || arguments[0].empty())
        return std::nullopt;
    Order order;
    order.display = arguments[0];
    DisplayMode& m = order.restoreTo;
    std::string_view mode = arguments[1];
    const auto at = mode.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    long refresh = 0;
    if (!ReadPair(mode.substr(0, at), m.width, m.height) ||
        !ReadWhole(mode.substr(at + 1), refresh, std::numeric_limits<int>::max()) ||
        !ReadPair(arguments[2], m.screenWidth, m.screenHeight) ||
        !ReadPair(arguments[3], m.screenMmWidth, m.screenMmHeight))
        return std::nullopt;
    // Zero passes for the screen's pixels and millimetres, but not for the mode itself.
    if (m.width <= 0 || m.height <= 0) return std::nullopt;
    m.refreshMilliHz = refresh;
    if (arguments.size() == 5) {
        if (arguments[4].empty()) return std::nullopt;
        m.output = arguments[4];
    }
    return order;
}

}  // namespace vexa::guardian
