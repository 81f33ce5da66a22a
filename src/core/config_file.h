#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/config_format.h"
#include "core/task.h"

namespace vardex {

// The configuration file beside an executable: its name with the file name's extension replaced
// by "config", or with ".config" appended when the name has none ("vardex" gives
// "vardex.config", "tool.old.exe" gives "tool.old.config"). Blanks around the path are ignored.
// Empty for an empty path.
std::string configPathBeside(const std::string& executablePath);

// Where the file goes: beside the executable when that folder can be written (every save
// replaces the file through a new one beside it); otherwise (an installed program in a folder
// the user cannot write) in <userConfigFolder>/vardex/ under the same file name.
std::string chooseConfigPath(const std::string& besidePath, bool besideUsable,
                             const std::string& userConfigFolder);

// Folders where the system's package manager puts programs (/usr/..., /bin, /sbin). A program
// there is an installed one: its configuration is the user's own, never a file beside it, even
// when the tool runs as root and could write there.
bool isSystemProgramFolder(std::string_view folder);

class ConfigFile;

// The running program's configuration file: ConfigFile::forExecutable of its own path.
std::string configPath();

class ConfigFile {
public:
    // `seedPath`, when set, names a file whose content a first load takes over in place of the
    // sample (the rules a program kept beside itself before that folder became read-only).
    explicit ConfigFile(std::string path, std::string seedPath = {});
    // The file for the running program's path, by the rules above.
    static ConfigFile forExecutable(const std::string& executablePath);

    const std::string& path() const { return m_path; }

    // Fills the table and the interval from the file; a missing file is first created from the
    // seed file or with the sample. When it cannot be created either, the table and the interval
    // stay as they are.
    // `onInterval` (may be empty) receives the new interval before any task is read, so that the
    // caller can set its timer's period first. `options`, when given, receives the program's own
    // settings.
    void loadConfig(TaskTable& table, std::int32_t& interval,
                    const std::function<void(std::int32_t)>& onInterval = {},
                    ConfigOptions* options = nullptr);

    // Writes the interval and the whole table, replacing the file in one step. When the file
    // found at load time held something that the load could not keep (it could not be read, was
    // read as GBK, held a member of another type or one it does not know), it is first kept beside
    // itself as <name>.bak (or .bak.1, .bak.2, ...), once; when no copy can be made, nothing is
    // saved over it. False when the file could not be written; the reason goes to standard error,
    // once while it stays the same.
    bool saveConfig(const TaskTable& table, std::int32_t interval,
                    const ConfigOptions& options = {});

private:
    bool keepUnreadableFile(std::error_code& error);
    bool saveFailed(const std::string& what, const std::error_code& error);

    std::string m_path;
    std::string m_seedPath;
    bool m_backupPending = false;
    std::string m_lastSaveFailure;
};

// Start-up: the interval (handed to setTimerPeriod before any task is read), then the tasks,
// then one refresh of the task list. Runs before the window handles commands, so nothing else
// touches the table meanwhile.
void startupLoad(ConfigFile& file, TaskTable& table, std::int32_t& interval,
                 const std::function<void(std::int32_t)>& setTimerPeriod,
                 const std::function<void()>& refreshTaskList);

}  // namespace vardex
