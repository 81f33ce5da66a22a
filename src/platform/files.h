#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

// The file operations the program needs beyond the standard library: where the program and the
// user's settings live, whole-file reads, a replacement that is never seen half-written, creation
// of a file that must not exist yet. Paths are UTF-8 texts. Operations that can fail say why in
// `error`, so that the caller can report it with what it was doing.
namespace vardex {

// Files the program will not use, beside the system's own reasons.
enum class FileRefusal {
    // A pipe, a device, a socket: reading one may never end, or never stop.
    NotRegularFile = 1,
    // A link whose target belongs to someone else than the link's owner.
    LinkToAnotherUsersFile,
};
std::error_code make_error_code(FileRefusal refusal);

// The running program's full path; empty when the system does not say.
std::string executablePath();

// The folder for the user's own settings; empty when no such folder can be told. On Linux
// $XDG_CONFIG_HOME when it is an absolute path, else .config in the home folder: $HOME when it is
// an absolute path, else the account's home folder from the password database.
std::string userConfigFolder();

// Whether the path names a file or a folder (through a link: whether its target exists).
bool fileExists(const std::string& path);

// Whether files can be created in the folder (empty: the current folder).
bool isWritableFolder(const std::string& folder);

// Creates the folder and every missing folder above it; folders made here are private to the
// user. True when the folder exists afterwards.
bool makeFolders(const std::string& folder, std::error_code& error);

// The largest file the program reads or copies whole.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t{16} << 20;

// The whole file. Fails for a file larger than `maxBytes` (std::errc::file_too_large), for a
// folder (std::errc::is_a_directory) and for anything else that is no regular file
// (FileRefusal::NotRegularFile), without waiting for a pipe's writer.
bool readWholeFile(const std::string& path, std::string& bytes, std::error_code& error,
                   std::size_t maxBytes = kMaxWholeFileBytes);

// Replaces the file's content as one step: the bytes go to a temporary file in the same folder,
// are flushed to the disk, and the temporary file is then renamed over the old one. A failure at
// any point leaves the old file whole. A symbolic link to a regular file of the link's own user
// (who must be the tool's user unless the tool runs as root) is followed, so the link stays; the
// file keeps its permissions (and its owner, when the tool runs as root). A new file gets the
// usual permissions for new files. Anything else (a folder, a pipe, a device, a link to one of
// them, to nothing or to another user's file) is refused and left as it is.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::error_code& error);

// Whether writeFileAtomically would replace what is at `path`; when not, `error` says why.
bool isReplaceable(const std::string& path, std::error_code& error);

enum class NewFileResult { Written, Exists, Failed };
// Copies `source` to `target`, which must not exist yet; the copy is flushed to the disk. It has
// the source's permission bits and, when the tool runs as root, the source's owner. The source
// must be a regular file of at most `maxBytes`, as for readWholeFile.
NewFileResult copyToNewFile(const std::string& source, const std::string& target,
                            std::error_code& error, std::size_t maxBytes = kMaxWholeFileBytes);

// True when no file is at the path afterwards, also when there was none.
bool removeFile(const std::string& path, std::error_code& error);

// Removes temporary files that writeFileAtomically left beside `path` when its process was
// killed in the middle of a write.
void removeStaleTemporaryFiles(const std::string& path);

}  // namespace vardex

template <>
struct std::is_error_code_enum<vardex::FileRefusal> : std::true_type {};
