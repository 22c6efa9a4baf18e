/*
 * Keeps a log of calls as text lines, with a second list holding the name and value of those that
 * carry one, and throws failures planned by name. A call is logged before its plan is consulted,
 * so one that throws still appears. Plans count down even while recording is off.
 */
#include "platform/fake/CallLog.h"

#include <cmath>

#include "core/Failure.h"

namespace vexa::fake {

double AsNumber(const CallValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    // NaN compares unequal to every number, itself included.
    return std::nan("");
}

std::vector<std::string> CallLog::names() const {
    std::vector<std::string> out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (next < calls_.size() && calls_[next].index == i) {
            out.push_back(calls_[next++].name);
        } else {
            out.push_back(entries_[i]);
        }
    }
    return out;
}

void CallLog::note(const std::string& name, const std::string& detail) {
    if (recording) entries_.push_back(detail.empty() ? name : name + "(" + detail + ")");
}

void CallLog::call(const std::string& name, const std::string& detail, CallValue value) {
    // The index must be taken before the line is added: with three entries it is 3, the slot
    // note() fills next, where names() looks for it.
    if (recording) calls_.push_back({entries_.size(), name, std::move(value)});
    call(name, detail);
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

// With times 2 and skip 1, the first call passes, the next two throw and later ones pass; a
// negative times never runs out.
void CallLog::failOn(const std::string& name, int times, int skip) { plans_[name] = {skip, times}; }

std::vector<std::string> CallLog::matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
}

std::size_t CallLog::count(const std::string& name) const {
    std::size_t n = 0;
    // The bracket keeps "put" from counting "putText(a)".
    for (const auto& e : entries_)
        if (e == name || e.compare(0, name.size() + 1, name + "(") == 0) ++n;
    return n;
}

}  // namespace vexa::fake
