/*
 * Implements the part of the file functions that is the same on every platform, on top of
 * std::filesystem, C streams and ReplacementFile. A UTF-8 path goes through PathOf or OpenFile on
 * its way to the system, and names come back through PathText. The std::filesystem calls that can
 * fail take an error code, which ErrorNumberOf turns into the errno value that callers get.
 * Splitting, joining and comparing names works on the text alone, without looking at the disk.
 */
#include "platform/files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace brackwen {
namespace {

namespace fs = std::filesystem;

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Appends to content without clearing it; ReadWholeFile empties it first. A short read does not
// end the loop, only one that gives nothing, and ferror then tells an error from the end of the
// input.
int ReadWholeStream(std::FILE* stream, std::string& content) {
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content.append(buffer, n);
  return std::ferror(stream) ? (errno != 0 ? errno : EIO) : 0;
}

int ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  errno = 0;
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    const int error = errno != 0 ? errno : ENOENT;
    // Windows refuses to open a folder as if access to it were denied.
    int ignored = 0;
    if (error == EACCES && KindOf(path, ignored) == FileKind::kFolder) return EISDIR;
    return error;
  }
  const int error = ReadWholeStream(file, content);
  std::fclose(file);
  return error;
}

int WriteWholeFile(const std::string& path, std::string_view content) {
  ReplacementFile file;
  // The order matters: path gets the new content only in MoveTo, which is not reached when Create
  // or Write fails.
  if (int error = file.Create(path)) return error;
  std::size_t written = 0;
  if (int error = file.Write(content.data(), content.size(), written)) return error;
  return file.MoveTo(path, /*durable=*/false);
}

int WriteNewFile(const std::string& path, std::string_view content) {
  // This early check saves writing content in vain. A file that appears after it is caught by
  // MoveTo, which is told not to replace.
  if (PathExists(path)) return EEXIST;
  ReplacementFile file;
  if (int error = file.Create(path)) return error;
  std::size_t written = 0;
  if (int error = file.Write(content.data(), content.size(), written)) return error;
  return file.MoveTo(path, /*durable=*/false, /*replace=*/false);
}

FileKind KindOf(const std::string& path, int& error) {
  std::error_code code;
  const fs::file_status status = fs::status(PathOf(path), code);
  error = ErrorNumberOf(code);
  switch (status.type()) {
    case fs::file_type::regular:
      return FileKind::kFile;
    case fs::file_type::directory:
      return FileKind::kFolder;
    case fs::file_type::not_found:
      // The library may report a missing file by its type alone, without an error code.
      if (error == 0) error = ENOENT;
      return FileKind::kNothing;
    default:
      // A failed status call ends here with its error kept, while a device or a pipe arrives with
      // error 0 and is kOther.
      return error != 0 ? FileKind::kNothing : FileKind::kOther;
  }
}

bool PathExists(const std::string& path) {
  std::error_code error;
  // A failed query gives the type none, not not_found, so a path that cannot be examined counts as
  // existing.
  return fs::symlink_status(PathOf(path), error).type() != fs::file_type::not_found;
}

int ListFolder(const std::string& folder, std::vector<std::string>& names) {
  std::error_code error;
  // Names are added to those already in the vector. An error in opening or advancing ends the loop
  // and keeps the names found so far.
  for (fs::directory_iterator it(PathOf(folder), error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(PathText(it->path().filename()));
  }
  return ErrorNumberOf(error);
}

int RemoveFile(const std::string& path) {
  std::error_code error;
  // remove returns false without an error when there was nothing to remove.
  if (!fs::remove(PathOf(path), error) && !error) return ENOENT;
  return ErrorNumberOf(error);
}

std::string FileNameOf(std::string_view path) { return PathText(PathOf(path).filename()); }

std::string FolderOf(std::string_view path) { return PathText(PathOf(path).parent_path()); }

bool IsRelativePath(std::string_view path) { return PathOf(path).is_relative(); }

std::string AbsolutePath(std::string_view path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(PathOf(path), error);
  return error || absolute.empty() ? std::string(path) : PathText(absolute);
}

std::string NormalPath(std::string_view path) { return PathText(PathOf(path).lexically_normal()); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  // "bin" and "bin/" both give "bin/x" for the name "x".
  if (!IsPathSeparator(path.back())) path += PathSeparator();
  return path + std::string(name);
}

bool HasExtension(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  std::string_view name = path.substr(start);
  std::size_t point = name.rfind('.');
  // A point at position 0 marks a hidden file, not an extension: ".names" has none, but "iris."
  // has an empty one and counts.
  return point != std::string_view::npos && point > 0;
}

bool EndsWithExtension(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  // For "shop.names" and ".names" this is the part from byte 10 - 6 = 4. The size check above
  // keeps the subtraction from wrapping around.
  const std::string_view end = name.substr(name.size() - extension.size());
  if (!FileNamesIgnoreCase()) return end == extension;
  // ASCII letters only: no byte of a UTF-8 sequence is taken for one.
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (FoldAscii(end[i]) != FoldAscii(extension[i])) return false;
  }
  return true;
}

}  // namespace brackwen
