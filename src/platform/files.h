// Files and paths: whole files read and written at once, temporary files for the user's
// programs, what a path names, and the rules of paths as users type them. Implemented by
// files.cc for every platform and files-posix.cc (files-win32.cc) for what differs.
//
// Every path here is a UTF-8 text, whatever the system's own encoding: on Windows the
// implementation calls the system's wide ("W") functions, since the narrow ones and the C
// runtime read a narrow path in the system's code page. So the rest of Brackwen opens, lists and
// inspects files only through this header, never with std::fopen, file streams or a
// std::filesystem::path made from a std::string.
#ifndef BRACKWEN_PLATFORM_FILES_H_
#define BRACKWEN_PLATFORM_FILES_H_

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brackwen {

// The std::filesystem path of the UTF-8 text `path`, and the UTF-8 text of `path`: the one way
// between the two. (On Windows std::filesystem::path(std::string) would read the text in the C
// runtime's code page, and path::string() write it so.)
std::filesystem::path PathOf(std::string_view path);
std::string PathText(const std::filesystem::path& path);

// The errno value of an error of std::filesystem: its own, or the closest to the system's code.
int ErrorNumberOf(const std::error_code& error);

// std::fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Writes `content` to the file `path`, which it creates or replaces once the new content is
// complete (ReplacementFile): 0, or the error number, and then the old file is as it was.
int WriteWholeFile(const std::string& path, std::string_view content);

// The same for a file that must not be there yet: EEXIST when something has the name `path`,
// whatever came there while the content was written; nothing is then replaced.
int WriteNewFile(const std::string& path, std::string_view content);

// What a path names.
enum class FileKind {
  kNothing,  // nothing: neither the path nor its folder exists
  kFile,     // a regular file
  kFolder,   // a folder (directory)
  kOther,    // something else: a device, a pipe, a socket
};

// What `path` names, following symbolic links. kNothing with `error` ENOENT (or ENOTDIR) when
// there is nothing of that name, kNothing with another error number when the system cannot tell
// (a folder on the way that may not be read, a path that is too long); `error` is 0 otherwise.
FileKind KindOf(const std::string& path, int& error);

// Whether something has the name `path`: a file, a folder, or a symbolic link even when what it
// points to is gone. Anything but a definite "nothing there" counts as something: a file that
// might be there is not to be overwritten without a question.
bool PathExists(const std::string& path);

// The names of the entries of the folder `folder`, in the system's order, without "." and "..":
// 0, or the error number (with the names read until then).
int ListFolder(const std::string& folder, std::vector<std::string>& names);

// Removes the file `path`: 0, or the error number (ENOENT when there is none).
int RemoveFile(const std::string& path);

// The last component of `path` ("shop.names" of "data/shop.names"); "" when it ends in a
// separator.
std::string FileNameOf(std::string_view path);

// The folder part of `path`: "data" of "data/shop.names", "" of "shop.names", the root of a path
// right below the root ("/" of "/shop.names", "C:\" of "C:\shop.names" on Windows).
std::string FolderOf(std::string_view path);

// Whether `path` depends on the current directory (on Windows also "\\x" and "C:x" do).
bool IsRelativePath(std::string_view path);

// `path` made absolute against the current directory, as it stands otherwise; `path` itself when
// the current directory is not known.
std::string AbsolutePath(std::string_view path);

// `path` without "." components, with "dir/.." pairs taken out and one separator between
// components, the platform's separator on Windows. The file system is not asked: a "dir" that is a
// symbolic link is taken out all the same.
std::string NormalPath(std::string_view path);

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

// Whether the system takes file names that differ only in the case of their letters for the same
// name: Windows does, POSIX systems do not.
bool FileNamesIgnoreCase();

// Whether the file name `name` ends in `extension` (".names") as the system compares names:
// byte for byte, or on Windows capitals and small letters of ASCII alike ("SHOP.NAMES").
bool EndsWithExtension(std::string_view name, std::string_view extension);

// A path as the user typed it, with "~" and "~/..." naming the home folder as a shell reads
// them; every other path as it stands.
std::string ExpandHome(std::string_view path);

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_FILES_H_
