#include "platform/fake/CallLog.h"

#include "core/Failure.h"

namespace vexa::fake {

void CallLog::note(const std::string& name, const std::string& detail) {
    if (recording) entries_.push_back(detail.empty() ? name : name + "(" + detail + ")");
}

void CallLog::call(const std::string& name, const std::string& detail) {
    note(name, detail);
    auto it = plans_.find(name);
    if (it == plans_.end()) return;
    Plan& p = it->second;
    if (p.skip > 0) {
        --p.skip;
        return;
    }
    if (p.times == 0) return;
    if (p.times > 0) --p.times;
    throw Failure(FailureKind::Injected, "injected failure: " + name);
}

void CallLog::failOn(const std::string& name, int times, int skip) { plans_[name] = {skip, times}; }

std::vector<std::string> CallLog::matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
}

std::size_t CallLog::count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (e == name || e.compare(0, name.size() + 1, name + "(") == 0) ++n;
    return n;
}

}  // namespace vexa::fake
