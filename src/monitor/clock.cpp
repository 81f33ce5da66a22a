#include "monitor/clock.h"

#include <chrono>
#include <ctime>

namespace vardex {

std::int64_t SystemClock::uptimeMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

LocalDateTime SystemClock::localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string formatLastRunText(const LocalDateTime& t) {
    std::string text = std::to_string(t.year) + "年" + std::to_string(t.month) + "月" +
                       std::to_string(t.day) + "日";
    // The time is written down to its last part that is not zero.
    if (t.second != 0) {
        text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" +
                std::to_string(t.second) + "秒";
    } else if (t.minute != 0) {
        text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
    } else if (t.hour != 0) {
        text += std::to_string(t.hour) + "时";
    }
    return text;
}

}  // namespace vardex
