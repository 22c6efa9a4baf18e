#pragma once
// Every call made to the fake, in order, and the failures a test has planned for them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexa::fake {

class CallLog {
public:
    // Records the call and throws vexa::Failure(Injected) when a failure is planned for it.
    void call(const std::string& name, const std::string& detail = "");
    // Records without any chance of failure (for services that cannot fail).
    void note(const std::string& name, const std::string& detail = "");

    // The next `times` calls of name fail (after `skip` calls that succeed); -1 means for ever.
    void failOn(const std::string& name, int times = -1, int skip = 0);
    void clearFailures() { plans_.clear(); }

    const std::vector<std::string>& entries() const { return entries_; }
    // Entries whose name starts with prefix, in order.
    std::vector<std::string> matching(const std::string& prefix) const;
    std::size_t count(const std::string& name) const;
    void clear() { entries_.clear(); }
    // Long virtual runs turn the record off to stay small; failures still apply.
    bool recording = true;

private:
    struct Plan {
        int skip;
        int times;
    };
    std::vector<std::string> entries_;
    std::map<std::string, Plan> plans_;
};

}  // namespace vexa::fake
