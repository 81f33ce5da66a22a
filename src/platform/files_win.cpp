// File operations on Windows. Paths arrive as UTF-8 and reach the system as UTF-16.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <charconv>
#include <string>

#include "platform/files.h"
#include "platform/handle_win.h"
#include "platform/paths.h"
#include "platform/text_win.h"

namespace vardex {
namespace {

using win::UniqueHandle;

// The folder part of a path without its final separator; "." when there is none.
std::wstring folderOf(const std::string& path) {
    std::string_view folder = folderWithSeparatorOf(path);
    if (folder.empty()) {
        return L".";
    }
    // Keep the separator of a drive's root ("C:\"): "C:" alone means that drive's current folder.
    if (folder.size() > 1 && !folder.ends_with(":\\") && !folder.ends_with(":/")) {
        folder.remove_suffix(1);
    }
    return win::widen(folder);
}

std::wstring join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        return folder + L'\\' + name;
    }
    return folder + name;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    return full.empty() ? path : full;
}

std::wstring knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
        result = path;
    }
    ::CoTaskMemFree(path);
    return result;
}

// Whether `path` is `folder` or lies inside it, letter case aside.
bool isInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size()) {
        return false;
    }
    if (::CompareStringOrdinal(path.data(), static_cast<int>(folder.size()), folder.data(),
                               static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

// Programs installed under Program Files or the Windows folder keep the user's settings in the
// user's folder, as the system's rules for those folders say. Testing whether a file can be made
// there would answer yes when the program runs elevated (at logon, say) and no otherwise, and so
// give the same user two configuration files.
bool isInstalledProgramFolder(const std::wstring& folder) {
    const std::wstring full = fullPath(folder);
    for (REFKNOWNFOLDERID id :
         {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_Windows}) {
        if (isInside(full, knownFolder(id))) {
            return true;
        }
    }
    return false;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// The prefix of the temporary files for `name`: ".<name>.tmp.", followed by the writer's process
// id, a dot and a counter.
std::wstring temporaryPrefix(std::string_view name) {
    return L"." + win::widen(name) + L".tmp.";
}

// A symbolic link is replaced by nothing: the file it points at is written instead.
std::wstring linkTarget(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    UniqueHandle file(::CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return path;
    }
    std::wstring target(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file.get(), target.data(),
                                               static_cast<DWORD>(target.size()), 0);
    if (length >= target.size()) {
        target.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(file.get(), target.data(),
                                             static_cast<DWORD>(target.size()), 0);
    }
    if (length == 0 || length >= target.size()) {
        return path;
    }
    target.resize(length);
    // The system answers in its long form: \\?\C:\... or \\?\UNC\server\share\...
    if (target.starts_with(L"\\\\?\\UNC\\")) {
        return L"\\\\" + target.substr(8);
    }
    if (target.starts_with(L"\\\\?\\")) {
        return target.substr(4);
    }
    return target;
}

bool processIsRunning(DWORD processId) {
    UniqueHandle process(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        // Any other answer than "no such process" (access denied) means that one runs.
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    }
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

std::string executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return win::narrow(buffer);
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool isWritableFolder(const std::string& folder) {
    const std::wstring wide = folder.empty() ? std::wstring(L".") : win::widen(folder);
    if (isInstalledProgramFolder(wide)) {
        return false;
    }
    // Asking the system to make a file is the one answer that takes every rule into account
    // (access lists, read-only media, policies).
    static std::atomic<unsigned> counter{0};
    const std::wstring probe =
        join(wide, L".vardex-write-test." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                       std::to_wstring(counter++));
    UniqueHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.valid();
}

std::string userConfigFolder() {
    // %APPDATA% first, so that it can be pointed elsewhere as on Linux with XDG_CONFIG_HOME.
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        return win::narrow(std::wstring_view(buffer, length));
    }
    return win::narrow(knownFolder(FOLDERID_RoamingAppData));
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::wstring target = linkTarget(win::widen(path));
    // A file the user made read-only is not to be changed. Windows refuses to replace it anyway;
    // asking first gives the same answer on every system that runs this program.
    const DWORD existing = ::GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
        win::reportError("cannot write " + path, ERROR_ACCESS_DENIED);
        return false;
    }
    const std::string targetUtf8 = win::narrow(target);
    const std::wstring folder = folderOf(targetUtf8);
    const std::wstring prefix = temporaryPrefix(fileNameOf(targetUtf8));

    static std::atomic<unsigned> counter{0};
    std::wstring temporary;
    UniqueHandle file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = join(folder, prefix + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                     std::to_wstring(counter++));
        file.reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS) {
            win::reportError("cannot write " + path, ::GetLastError());
            return false;
        }
    }
    if (!file) {
        return false;
    }
    bool ok = writeAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    file.reset();
    // The file keeps what the user set on it (hidden, say); the new content takes its place.
    if (ok && existing != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributesW(
            temporary.c_str(),
            existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE));
    }
    // One step: other programs see the old file or the new one, never a part. Write-through: the
    // call returns once the change is on the disk.
    if (ok && !::MoveFileExW(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = ::GetLastError();
    }
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        win::reportError("cannot write " + path, error);
    }
    return ok;
}

NewFileResult copyToNewFile(const std::string& source, const std::string& target) {
    UniqueHandle in(::CreateFileW(win::widen(source).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) {
        return NewFileResult::Failed;
    }
    const std::wstring wideTarget = win::widen(target);
    UniqueHandle out(::CreateFileW(wideTarget.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFileResult::Exists
                                                                           : NewFileResult::Failed;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(out.get(), std::string_view(buffer, got))) {
            ok = false;
            break;
        }
    }
    ok = ok && ::FlushFileBuffers(out.get());
    out.reset();
    if (!ok) {
        ::DeleteFileW(wideTarget.c_str());
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

void removeStaleTemporaryFiles(const std::string& path) {
    const std::wstring folder = folderOf(path);
    const std::wstring prefix = temporaryPrefix(fileNameOf(path));
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(join(folder, prefix + L"*").c_str(), FindExInfoBasic,
                                             &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // The pattern also matches short (8.3) names: the long name is checked again.
        const std::wstring_view name(found.cFileName);
        if (!name.starts_with(prefix)) {
            continue;
        }
        // <prefix><pid>.<counter>: only a file whose writer has gone is stale.
        const std::string rest = win::narrow(name.substr(prefix.size()));
        DWORD processId = 0;
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), processId);
        if (parsed.ec != std::errc() || processId == 0 || parsed.ptr == rest.data() + rest.size() ||
            *parsed.ptr != '.') {
            continue;
        }
        if (!processIsRunning(processId)) {
            ::DeleteFileW(join(folder, std::wstring(name)).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace vardex
