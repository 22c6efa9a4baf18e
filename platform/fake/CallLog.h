#pragma once
// Every call made to the fake, in order, and the failures a test has planned for them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace vexa::fake {

// The one value a call carried, as it was passed: flags, whole numbers (widened), numbers
// (floats widened exactly), texts.
using CallValue = std::variant<bool, std::int64_t, double, std::string>;

// A flag or number as a double (true is 1); NaN for a text.
double AsNumber(const CallValue& value);

class CallLog {
public:
    // Records the call and throws vexa::Failure(Injected) when a failure is planned for it.
    void call(const std::string& name, const std::string& detail = "");
    // The same, for a call whose value tests read back: detail is its text for the log, and
    // the value is also kept as it was passed (see calls()).
    void call(const std::string& name, const std::string& detail, CallValue value);
    // Records without any chance of failure (for services that cannot fail).
    void note(const std::string& name, const std::string& detail = "");

    // The next `times` calls of name fail (after `skip` calls that succeed); -1 means for ever.
    void failOn(const std::string& name, int times = -1, int skip = 0);
    void clearFailures() { plans_.clear(); }

    const std::vector<std::string>& entries() const { return entries_; }
    // The calls recorded with a value, in order; index is the call's place in entries().
    struct Call {
        std::size_t index = 0;
        std::string name;
        CallValue value;
    };
    const std::vector<Call>& calls() const { return calls_; }
    // entries(), with each call recorded with a value by its name alone.
    std::vector<std::string> names() const;
    // Entries whose name starts with prefix, in order.
    std::vector<std::string> matching(const std::string& prefix) const;
    std::size_t count(const std::string& name) const;
    void clear() {
        entries_.clear();
        calls_.clear();
    }
    // Long virtual runs turn the record off to stay small; failures still apply.
    bool recording = true;

private:
    struct Plan {
        int skip;
        int times;
    };
    std::vector<std::string> entries_;
    std::vector<Call> calls_;
    std::map<std::string, Plan> plans_;
};

}  // namespace vexa::fake
