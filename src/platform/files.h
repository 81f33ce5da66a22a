#pragma once

#include <string>
#include <string_view>

// The few file operations the configuration needs beyond the standard library: a replacement
// that is never seen half-written, creation of a file that must not exist yet, and where the
// program and the user's settings live.
namespace vardex {

// The running program's full path; empty when the system does not say.
std::string executablePath();

// Whether files can be created in the folder (empty: the current folder).
bool isWritableFolder(const std::string& folder);

// The folder for per-user settings ($XDG_CONFIG_HOME, else ~/.config); empty when unknown.
std::string userConfigFolder();

// Replaces the file's content as one step: the bytes go to a temporary file in the same folder,
// are flushed to the disk, and the temporary file is then renamed over the old one. A failure at
// any point leaves the old file whole. A symbolic link is followed, so the link stays; the file
// keeps its permissions. False when the file could not be written.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

enum class NewFileResult { Written, Exists, Failed };
// Copies `source` to `target`, which must not exist yet; the copy is flushed to the disk.
NewFileResult copyToNewFile(const std::string& source, const std::string& target);

// Removes temporary files that writeFileAtomically left beside `path` when its process was
// killed in the middle of a write.
void removeStaleTemporaryFiles(const std::string& path);

}  // namespace vardex
