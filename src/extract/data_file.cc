/*
 * Collects record lines in a memory buffer and passes them in blocks to a new file. Open comes
 * first, Write fills the buffer, and Commit or KeepPartial ends the work. All of them empty the
 * buffer through WriteBuffer, which alone advances the line and byte counts, so these tell what
 * the file holds, not what is still buffered. Write and Commit report an error through Fail, which
 * throws, while KeepPartial hands it back to its caller.
 */
#include "extract/data_file.h"

#include <algorithm>
#include <cerrno>

#include "diag/fatal.h"
#include "platform/files.h"

namespace brackwen {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 18;

}  // namespace

DataFileWriter::DataFileWriter(RunState& run) : run_(run) {}

int DataFileWriter::Open(const std::string& path, bool may_replace) {
  path_ = path;
  partial_path_ = path + ".partial";
  may_replace_ = may_replace;
  replaces_ = PathExists(path);
  if (int error = file_.Create(path)) return error;
  open_ = true;
  buffer_.reserve(OUTPUT_BUFFER_SIZE);
  return 0;
}

void DataFileWriter::Write(std::string_view line) {
  buffer_.append(line);
  ++buffered_lines_;
  // Checked after the append, so a line is never split between two blocks and the buffer may pass
  // the limit by part of one line.
  if (buffer_.size() >= OUTPUT_BUFFER_SIZE) {
    if (int error = WriteBuffer()) Fail(error);
  }
}

void DataFileWriter::Flush() {
  if (int error = WriteBuffer()) Fail(error);
}

void DataFileWriter::Commit() {
  Flush();
  int error = file_.MoveTo(path_, /*durable=*/true, may_replace_);
  if (error == EEXIST && !may_replace_) {
    // Another import holds the data file's lock, so something else put it there.
    std::string kept;
    error = file_.MoveToFreeName(path_ + ".new", "", /*durable=*/true, kept);
    if (error == 0) {
      // Cleared before the throw, so that a KeepPartial called afterwards returns 0 and leaves the
      // kept file alone.
      open_ = false;
      kept_whole_ = true;
      run_.ui.Tell(
          Subject{}, "Error",
          (name_.empty() ? "A data file " : "A file ") + FileNameOf(path_) +
              " appeared while the import ran; it was left as it is.\n" +
              (lines_ == 1 ? std::string("The record of this import is in ")
                           : "The " + std::to_string(lines_) + " records of this import are in ") +
              FileNameOf(kept) + ".\n",
          Icon::kError);
      throw FatalExit(1);
    }
  }
  if (error != 0) Fail(error);
  open_ = false;
  committed_ = true;
}

void CommitTogether(std::initializer_list<DataFileWriter*> writers) {
  // With every buffer emptied here, the Flush inside each Commit has nothing left to write.
  for (DataFileWriter* writer : writers) writer->Flush();
  for (DataFileWriter* writer : writers) writer->Commit();
}

long DataFileWriter::KeepPartial(int& error) {
  error = 0;
  if (!open_) return 0;
  open_ = false;
  if (!failed_) WriteBuffer();  // a failure here only means fewer lines
  if (lines_ == 0) {
    file_.Remove();
    return 0;
  }
  error = file_.MoveToFreeName(path_ + ".partial", "", /*durable=*/false, partial_path_);
  if (error != 0) {
    file_.Remove();
    return 0;
  }
  return lines_;
}

int DataFileWriter::WriteBuffer() {
  if (buffer_.empty() || failed_) return 0;
  std::size_t written = 0;
  int error = file_.Write(buffer_.data(), buffer_.size(), written);
  if (error == 0) {
    lines_ += buffered_lines_;
    bytes_ += buffer_.size();
  } else {
    failed_ = true;
    // Only whole lines count; a line cut by the failure is cut off the file.
    std::size_t end = std::string_view(buffer_.data(), written).rfind('\n');
    // With lines of 6 bytes and a write that stops after 10, the last line feed is at 5: whole is
    // 6, one line counts and 4 bytes are cut off.
    std::size_t whole = end == std::string_view::npos ? 0 : end + 1;
    lines_ +=
        std::count(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(whole), '\n');
    bytes_ += whole;
    if (whole != written) file_.Truncate(bytes_);
  }
  buffer_.clear();
  buffered_lines_ = 0;
  return error;
}

void DataFileWriter::Fail(int error) {
  // Also set when the move failed, so KeepPartial skips the buffer but still keeps the lines
  // already in the file.
  failed_ = true;
  buffer_.clear();
  buffered_lines_ = 0;
  run_.ui.Tell(Subject{}, "Error",
               "cannot write file " + (name_.empty() ? run_.CurrentFilePath : name_) + "\n" +
                   SystemErrorText(error) + "\n",
               Icon::kError);
  throw FatalExit(1);
}

}  // namespace brackwen
