// File operations on Windows. Paths arrive as UTF-8 and reach the system as UTF-16; failures are
// the system's error codes.

#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/account_win.h"
#include "platform/error_win.h"
#include "platform/files.h"
#include "platform/handle_win.h"
#include "platform/paths.h"
#include "platform/text_win.h"
#include "platform/user.h"

namespace vardex {
namespace {

using win::lastSystemError;
using win::systemError;
using win::UniqueHandle;

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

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
    if (!folder.empty() && !isSeparator(folder.back())) {
        return folder + L'\\' + name;
    }
    return folder + name;
}

// The length of the part of the path that names no folder to create: "C:\" or "C:", the
// "\\server\share\" of a network path, the "\" of the current drive's root.
std::size_t rootLength(std::wstring_view path) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share\ (also \\?\C:\): up to and including the fourth separator.
        std::size_t separators = 0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (isSeparator(path[i]) && ++separators == 4) {
                return i + 1;
            }
        }
        return path.size();
    }
    if (path.size() >= 2 && path[1] == L':') {
        return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    }
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

DWORD attributesOf(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str());
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the folder part of the path names a file, which the system tells as "path not found"
// and Linux as "not a directory".
bool folderPartIsAFile(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) {
        return false;
    }
    const DWORD above = attributesOf(path.substr(0, cut));
    return above != INVALID_FILE_ATTRIBUTES && !isFolder(above);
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

// Reads from the file until its end, or until more than `maxBytes` have come.
bool readAll(HANDLE file, std::string& bytes, std::size_t maxBytes, std::error_code& error) {
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            error = lastSystemError();
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.append(buffer, got);
        if (bytes.size() > maxBytes) {
            error = std::make_error_code(std::errc::file_too_large);
            return false;
        }
    }
}

// The prefix of the temporary files for `name`: ".<name>.tmp.", followed by the writer's process
// id, a dot and a counter.
std::wstring temporaryPrefix(std::string_view name) {
    return L"." + win::widen(name) + L".tmp.";
}

// A symbolic link is replaced by nothing: the file it points at is written instead.
std::wstring linkTarget(const std::wstring& path) {
    const DWORD attributes = attributesOf(path);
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

// The file's own access list goes to its replacement, which would otherwise have its folder's:
// what the user allowed or denied on the file stays as it was. Inherited entries are the
// folder's for both files and come again by themselves. Nothing changes when the list cannot be
// read or set; the replacement then has the folder's rights, as a new file has.
void takeAccessList(const std::wstring& from, HANDLE to) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (list != nullptr && ::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
        ::SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
    }
    ::LocalFree(descriptor);
}

// Opens a file to read it whole, and only when it is a file on a disk: a folder is "is a
// directory", a pipe, a console or another device is refused (reading one may never end).
UniqueHandle openRegularFile(const std::string& path, std::error_code& error) {
    const std::wstring wide = win::widen(path);
    UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD failure = ::GetLastError();
        // A folder cannot be opened as a file; say so as on Linux rather than "access denied".
        error = failure == ERROR_ACCESS_DENIED && isFolder(attributesOf(wide))
                    ? std::make_error_code(std::errc::is_a_directory)
                    : systemError(failure);
        return UniqueHandle();
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = make_error_code(FileRefusal::NotRegularFile);
        return UniqueHandle();
    }
    return file;
}

// The owner of the object the handle was opened on; empty when it cannot be read.
std::vector<unsigned char> ownerOf(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<unsigned char> sid;
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
        owner != nullptr && ::IsValidSid(owner)) {
        const auto* bytes = static_cast<const unsigned char*>(owner);
        sid.assign(bytes, bytes + ::GetLengthSid(owner));
    }
    ::LocalFree(descriptor);
    return sid;
}

// The file that a save of `path` replaces: the path itself, or a link's target. A link is
// followed (the link stays, its target gets the new content) only to a file of the link's own
// owner, and, unless the program runs elevated, that owner must be the program's user: a link
// planted to another user's file is not written through. What is there must be a file on a
// disk, or nothing. `attributes` receives the file's attributes.
bool replaceableFile(const std::string& path, std::wstring& target, DWORD& attributes, bool& exists,
                     std::error_code& error) {
    target = win::widen(path);
    exists = false;
    attributes = attributesOf(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
            return true;
        }
        error = systemError(failure);
        return false;
    }
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const UniqueHandle link(
            ::CreateFileW(target.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        const UniqueHandle file(::CreateFileW(target.c_str(), READ_CONTROL, kShareAll, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!link || !file) {
            error = lastSystemError();  // a link to nothing is not followed into a new file
            return false;
        }
        const std::vector<unsigned char> owner = ownerOf(file.get());
        if (owner.empty() || owner != ownerOf(link.get()) ||
            (!isElevated() && owner != win::currentUserSid())) {
            error = make_error_code(FileRefusal::LinkToAnotherUsersFile);
            return false;
        }
        target = linkTarget(target);
        attributes = attributesOf(target);
    }
    if (isFolder(attributes)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    // A device's name ("NUL", "COM1") or a pipe's: no file on a disk.
    const UniqueHandle file(
        ::CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = make_error_code(FileRefusal::NotRegularFile);
        return false;
    }
    exists = true;
    return true;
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

std::string userConfigFolder() {
    // %APPDATA% first, so that it can be pointed elsewhere as on Linux with XDG_CONFIG_HOME.
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        return win::narrow(std::wstring_view(buffer, length));
    }
    return win::narrow(knownFolder(FOLDERID_RoamingAppData));
}

std::string programSettingsFolder() {
    const std::string settings = userConfigFolder();
    // Folders in AppData carry the program's name as it is spelled.
    return settings.empty() ? std::string() : joinFolderAndName(settings, "Vardex");
}

bool fileExists(const std::string& path) {
    const std::wstring wide = win::widen(path);
    const DWORD attributes = attributesOf(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return true;
    }
    // A link: whether what it points at exists.
    const UniqueHandle target(
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return target.valid();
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
    const UniqueHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                          nullptr));
    return file.valid();
}

bool makeFolders(const std::string& folder, std::error_code& error) {
    const std::wstring wide = win::widen(folder);
    // The folders take the rights of the folder they are made in; in the user's profile, where
    // the settings folder lies, those are the user's alone.
    for (std::size_t pos = rootLength(wide); pos <= wide.size(); ++pos) {
        if ((pos < wide.size() && !isSeparator(wide[pos])) || pos == 0 ||
            isSeparator(wide[pos - 1])) {
            continue;
        }
        const std::wstring level = wide.substr(0, pos);
        if (::CreateDirectoryW(level.c_str(), nullptr)) {
            continue;
        }
        const DWORD failure = ::GetLastError();
        // A level that exists is fine, also where the user could not have made it (a share's
        // root, a folder of another user's above the user's own).
        if (failure == ERROR_ALREADY_EXISTS || isFolder(attributesOf(level))) {
            continue;
        }
        error = folderPartIsAFile(level) ? std::make_error_code(std::errc::not_a_directory)
                                         : systemError(failure);
        return false;
    }
    const DWORD attributes = attributesOf(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = lastSystemError();
        return false;
    }
    if (!isFolder(attributes)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::error_code& error,
                   std::size_t maxBytes) {
    bytes.clear();
    // Others may go on reading, writing, replacing or removing it meanwhile, as on Linux.
    const UniqueHandle file = openRegularFile(path, error);
    if (!file) {
        return false;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 &&
        static_cast<std::uint64_t>(size.QuadPart) <= maxBytes) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    return readAll(file.get(), bytes, maxBytes, error);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::error_code& error) {
    std::wstring target;
    DWORD attributes = 0;
    bool exists = false;
    if (!replaceableFile(path, target, attributes, exists, error)) {
        return false;
    }
    const DWORD existing = exists ? attributes : INVALID_FILE_ATTRIBUTES;
    // A file the user made read-only is not to be changed. Windows refuses to replace it anyway;
    // asking first gives the same answer on every system that runs this program.
    if (exists && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
        error = systemError(ERROR_ACCESS_DENIED);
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
        file.reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS) {
            error = lastSystemError();
            return false;
        }
    }
    if (!file) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (existing != INVALID_FILE_ATTRIBUTES) {
        takeAccessList(target, file.get());
    }
    bool ok = writeAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
    if (!ok) {
        error = lastSystemError();
    }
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
        error = lastSystemError();
        ok = false;
    }
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
    }
    return ok;
}

bool isReplaceable(const std::string& path, std::error_code& error) {
    std::wstring target;
    DWORD attributes = 0;
    bool exists = false;
    return replaceableFile(path, target, attributes, exists, error);
}

NewFileResult copyToNewFile(const std::string& source, const std::string& target,
                            std::error_code& error, std::size_t maxBytes) {
    const UniqueHandle in = openRegularFile(source, error);
    if (!in) {
        return NewFileResult::Failed;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(in.get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return NewFileResult::Failed;
    }
    const std::wstring wideTarget = win::widen(target);
    UniqueHandle out(::CreateFileW(wideTarget.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        const DWORD failure = ::GetLastError();
        error = systemError(failure);
        return failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS
                   ? NewFileResult::Exists
                   : NewFileResult::Failed;
    }
    // A copy of a private file is as private as the file.
    takeAccessList(win::widen(source), out.get());
    bool ok = true;
    char buffer[65536];
    std::size_t copied = 0;
    while (ok) {
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        ok = writeAll(out.get(), std::string_view(buffer, got));
        copied += got;
        if (ok && copied > maxBytes) {
            // A file that grows while it is copied.
            ::SetLastError(ERROR_FILE_TOO_LARGE);
            ok = false;
        }
    }
    ok = ok && ::FlushFileBuffers(out.get());
    if (!ok) {
        error = ::GetLastError() == ERROR_FILE_TOO_LARGE
                    ? std::make_error_code(std::errc::file_too_large)
                    : lastSystemError();
    }
    out.reset();
    if (!ok) {
        ::DeleteFileW(wideTarget.c_str());
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

bool removeFile(const std::string& path, std::error_code& error) {
    const std::wstring wide = win::widen(path);
    if (::DeleteFileW(wide.c_str())) {
        return true;
    }
    DWORD failure = ::GetLastError();
    // The read-only attribute guards a file's content, not its name: on Linux only the folder's
    // rights decide whether a file can be removed, and so here.
    const DWORD attributes = attributesOf(wide);
    if (failure == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        !isFolder(attributes) && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (::DeleteFileW(wide.c_str())) {
            return true;
        }
        failure = ::GetLastError();
        ::SetFileAttributesW(wide.c_str(), attributes);
    }
    if (failure == ERROR_PATH_NOT_FOUND && folderPartIsAFile(wide)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
        return true;
    }
    error = systemError(failure);
    return false;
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
