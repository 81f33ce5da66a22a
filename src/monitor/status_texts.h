#pragma once

#include <string_view>

// Status texts written into conditions and actions; shown in the task list's "状态" column.
namespace vardex::status {

inline constexpr std::string_view kConditionHolds = "√ 条件满足！";
inline constexpr std::string_view kProcessMissing = "× 条件不满足：进程不存在";
inline constexpr std::string_view kProcessFound = "× 条件不满足：进程被发现";
inline constexpr std::string_view kActionSkipped = "其他：条件不满足，跳过执行";

inline constexpr std::string_view kStartAlreadyRunning = "其他：目标进程已存在，跳过启动";
inline constexpr std::string_view kStartSucceeded = "成功：启动进程成功！";
inline constexpr std::string_view kStartFailed = "失败：启动进程失败！";
inline constexpr std::string_view kEndSucceeded = "成功：启动结束成功！";
inline constexpr std::string_view kEndFailed = "失败：启动结束失败！";
inline constexpr std::string_view kEndNotRunning = "其他：目标进程不存在，无法操作";

}  // namespace vardex::status
