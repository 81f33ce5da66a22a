#include "core/config_file.h"

#include <system_error>

#include "core/text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/report.h"

namespace vardex {
namespace {

// Far beyond any real configuration (a thousand large tasks take about 2 MB); a larger file is
// treated as unreadable rather than read into memory.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

// The folder that holds the file is made when it is missing (the user's settings folder on a
// first run).
bool makeParentFolder(const std::string& path, std::error_code& error) {
    std::string_view folder = folderWithSeparatorOf(path);
    if (folder.size() > 1) {
        folder.remove_suffix(1);
    }
    return folder.empty() || makeFolders(std::string(folder), error);
}

}  // namespace

std::string configPathBeside(const std::string& executablePath) {
    const std::string path = trimBlanks(executablePath);
    if (path.empty()) {
        return std::string();
    }
    const std::size_t separator = lastPathSeparator(path);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name, or the leading dot of a hidden file, starts no extension.
    if (dot == std::string::npos || dot <= nameStart) {
        return path + ".config";
    }
    return path.substr(0, dot + 1) + "config";
}

std::string chooseConfigPath(const std::string& besidePath, bool besideUsable,
                             const std::string& userConfigFolder) {
    if (!besidePath.empty() && besideUsable) {
        return besidePath;
    }
    const std::string name =
        besidePath.empty() ? std::string("vardex.config") : std::string(fileNameOf(besidePath));
    if (userConfigFolder.empty()) {
        return besidePath.empty() ? name : besidePath;
    }
    return joinFolderAndName(joinFolderAndName(userConfigFolder, "vardex"), name);
}

std::string configPath() {
    return ConfigFile::forExecutable(executablePath()).path();
}

ConfigFile::ConfigFile(std::string path, std::string seedPath)
    : m_path(std::move(path)), m_seedPath(std::move(seedPath)) {}

bool isSystemProgramFolder(std::string_view folder) {
    for (std::string_view root : {"/usr/", "/bin/", "/sbin/"}) {
        if (folder.substr(0, root.size()) == root || folder == root.substr(0, root.size() - 1)) {
            return true;
        }
    }
    return false;
}

ConfigFile ConfigFile::forExecutable(const std::string& executablePath) {
    const std::string beside = configPathBeside(executablePath);
    const std::string folder(folderWithSeparatorOf(beside));
    const bool ours = !beside.empty() && !isSystemProgramFolder(folder);
    const bool usable = ours && isWritableFolder(folder);
    const std::string chosen = chooseConfigPath(beside, usable, userConfigFolder());
    // A file beside the program in a folder that no save could replace would take every change
    // and keep none: its rules move to the user's folder instead.
    const bool seeded = ours && chosen != beside && fileExists(beside);
    return ConfigFile(chosen, seeded ? beside : std::string());
}

void ConfigFile::loadConfig(TaskTable& table, std::int32_t& interval,
                            const std::function<void(std::int32_t)>& onInterval,
                            ConfigOptions* options) {
    if (!fileExists(m_path)) {
        std::error_code error;
        const bool created = makeParentFolder(m_path, error) &&
                             ((!m_seedPath.empty() &&
                               copyToNewFile(m_seedPath, m_path, error) != NewFileResult::Failed) ||
                              writeFileAtomically(m_path, sampleConfig(), error));
        if (!created) {
            reportFailure("cannot create the rules file " + m_path, error);
            return;
        }
    }
    removeStaleTemporaryFiles(m_path);
    std::string bytes;
    std::error_code error;
    const bool readable = readWholeFile(m_path, bytes, error, kMaxFileBytes);
    if (!readable) {
        reportFailure("cannot read the rules file " + m_path, error);
    }
    const DecodedConfig decoded = readable ? decodeConfigBytes(bytes) : DecodedConfig{};
    const bool whole = readConfigText(decoded.text, table, interval, onInterval, options);
    // Whatever the file held that the load could not keep is the user's: the next save keeps a
    // copy of the file first.
    m_backupPending = !readable || !decoded.whole || !whole;
}

bool ConfigFile::keepUnreadableFile(std::error_code& error) {
    if (!fileExists(m_path)) {
        return true;
    }
    std::string backup = m_path + ".bak";
    for (int n = 1; n <= 100; ++n) {
        switch (copyToNewFile(m_path, backup, error)) {
            case NewFileResult::Written:
                return true;
            case NewFileResult::Failed:
                return false;
            case NewFileResult::Exists:
                backup = m_path + ".bak." + std::to_string(n);
                break;
        }
    }
    return false;
}

bool ConfigFile::saveConfig(const TaskTable& table, std::int32_t interval,
                            const ConfigOptions& options) {
    const std::string text = writeConfigText(table, interval, options);
    std::error_code error;
    if (!makeParentFolder(m_path, error)) {
        return saveFailed("cannot save the rules to " + m_path, error);
    }
    // Whether the save may replace what is there is settled before anything of it is copied.
    if (!isReplaceable(m_path, error)) {
        return saveFailed("cannot save the rules to " + m_path, error);
    }
    if (m_backupPending) {
        // Without a copy of the unreadable file, overwriting it would lose it for good.
        if (!keepUnreadableFile(error)) {
            return saveFailed(
                "cannot keep a copy of the unread rules file " + m_path + " before saving over it",
                error);
        }
        m_backupPending = false;
    }
    if (!writeFileAtomically(m_path, text, error)) {
        return saveFailed("cannot save the rules to " + m_path, error);
    }
    m_lastSaveFailure.clear();
    return true;
}

bool ConfigFile::saveFailed(const std::string& what, const std::error_code& error) {
    // Every change the user makes saves; a reason that stays is said once, not at every change.
    std::string failure = what + ": " + error.message();
    if (failure != m_lastSaveFailure) {
        reportFailure(what, error);
        m_lastSaveFailure = std::move(failure);
    }
    return false;
}

void startupLoad(ConfigFile& file, TaskTable& table, std::int32_t& interval,
                 const std::function<void(std::int32_t)>& setTimerPeriod,
                 const std::function<void()>& refreshTaskList) {
    file.loadConfig(table, interval, setTimerPeriod);
    if (refreshTaskList) {
        refreshTaskList();
    }
}

}  // namespace vardex
