// Files and paths beyond what the standard library gives: whole files read at once, temporary
// files for the user's programs, and the rules of paths as users type them. Implemented by
// files.cc for every platform and files-posix.cc for what differs.
#ifndef BRACKWEN_PLATFORM_FILES_H_
#define BRACKWEN_PLATFORM_FILES_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace brackwen {

// Reads the whole file `path`, byte for byte, into `content`: 0, or the error number when it
// cannot be opened or read (`content` then holds what was read).
int ReadWholeFile(const std::string& path, std::string& content);

// The same for an open stream, read from where it stands to its end (standard input).
int ReadWholeStream(std::FILE* stream, std::string& content);

// Creates a new file that only the user can read, in the folder for temporary files, with a
// name that ends in `suffix`, and writes `content` to it. Returns its path, or nothing on
// failure. The caller removes the file.
std::optional<std::string> WriteTemporaryFile(std::string_view suffix, std::string_view content);

// Whether `path` names a file, not a folder, that this process may open for reading.
bool IsReadableFile(const std::string& path);

// Whether `c` separates the components of a path.
bool IsPathSeparator(char c);

// The separator that the platform writes between the components of a path.
char PathSeparator();

// `name` in the folder `folder`, with the platform's separator between them; `name` alone when
// `folder` is empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// Whether the last component of `path` has an extension: a "." after its first character.
bool HasExtension(std::string_view path);

// A path as the user typed it, with "~" and "~/..." naming the home folder as a shell reads
// them; every other path as it stands.
std::string ExpandHome(std::string_view path);

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_FILES_H_
