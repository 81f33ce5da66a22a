#include "monitor/exit_grace.h"

#include <algorithm>

#include "core/text.h"

namespace vardex {

void ExitGrace::setSpan(std::int64_t ms) {
    const std::int64_t span = std::max<std::int64_t>(ms, 0);
    // Shortened or lengthened, a held process keeps the time it ended at.
    for (Held& held : m_held) {
        held.until += span - m_span;
    }
    m_span = span;
}

void ExitGrace::hold(std::int32_t processId, std::string exeName, std::int64_t now) {
    if (m_span <= 0) {
        return;
    }
    m_held.push_back({processId, std::move(exeName), now + m_span});
}

bool ExitGrace::release(std::int32_t processId, std::string_view exeName) {
    return std::erase_if(m_held, [&](const Held& held) {
               return held.processId == processId && held.exeName == exeName;
           }) != 0;
}

bool ExitGrace::expire(std::int64_t now) {
    return std::erase_if(m_held, [now](const Held& held) { return held.until <= now; }) != 0;
}

bool ExitGrace::holds(std::string_view lowerName) const {
    return !lowerName.empty() && std::any_of(m_held.begin(), m_held.end(), [&](const Held& held) {
        return asciiLower(held.exeName) == lowerName;
    });
}

std::optional<std::int64_t> ExitGrace::nextEnd() const {
    if (m_held.empty()) {
        return std::nullopt;
    }
    return std::min_element(m_held.begin(), m_held.end(),
                            [](const Held& a, const Held& b) { return a.until < b.until; })
        ->until;
}

}  // namespace vardex
