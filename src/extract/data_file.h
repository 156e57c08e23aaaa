// The data file as the extraction writes it. The lines go to a new file beside the data file,
// which takes the data file's place only when the import is complete: a run that stops leaves
// the data file as it was, and keeps the complete lines written until then in a file of their
// own.
//
// Who does what: the import road (RunImport) makes the writer, opens it, lends it to
// RunExtraction, which only writes lines, and then ends it either way: Commit after the last row,
// or KeepPartial when the extraction stopped. Whatever is neither committed nor kept when the
// writer goes (an exception on the way) is removed with it.
#ifndef BRACKWEN_EXTRACT_DATA_FILE_H_
#define BRACKWEN_EXTRACT_DATA_FILE_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "diag/run_state.h"
#include "extract/record_sink.h"
#include "platform/platform.h"

namespace brackwen {

class DataFileWriter : public RecordSink {
 public:
  // Messages go to `run`, whose CurrentFilePath names the data file in them; `run` must outlive
  // this object. They name the files without their folder, that of the names file.
  explicit DataFileWriter(RunState& run);
  // Removes the new file unless it was committed or kept.
  ~DataFileWriter() override = default;
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;

  // Starts the new file for the data file `path`: 0, or the error number when it cannot be
  // created. `may_replace`: the user agreed to replace a data file of that name; without that
  // consent, Commit never replaces one, not even one that came while the import ran.
  int Open(const std::string& path, bool may_replace);

  // Adds one complete line, its line feed included. Lines reach the file in large blocks; a
  // write that fails shows the system's reason and throws FatalExit, and the file then still
  // ends with a complete line.
  void Write(std::string_view line) override;

  // Writes the lines still collected to the file. Fails as Write does.
  void Flush();

  // Writes the rest, makes the file durable and puts it in the place of the data file (of a
  // symbolic link itself, never of its target). Fails as Write does. When a data file came that
  // it may not replace, keeps the records as the first free name of path() + ".new" (-2, -3 ...),
  // tells the user so and throws FatalExit; kept_whole() is then true.
  void Commit();

  // After a failure: keeps the complete lines written so far as partial_path() and returns
  // their number; with none, removes the new file and returns 0. `error` is the reason when
  // they could not be kept (and are gone), else 0. A file of that name from an earlier run is
  // never replaced: the lines go to the first free name of path() + ".partial", "-2", "-3" ...
  long KeepPartial(int& error);

  // The name that messages give the file, when it is not the data file (a test file).
  void set_name(std::string name) { name_ = std::move(name); }

  const std::string& path() const { return path_; }
  // Where KeepPartial kept the lines, or would have.
  const std::string& partial_path() const { return partial_path_; }
  bool kept_whole() const { return kept_whole_; }
  // Whether something had the data file's name when Open was called.
  bool replaces() const { return replaces_; }
  // Whether the new file has taken the data file's place.
  bool committed() const { return committed_; }

 private:
  // Passes the collected lines to the file: 0 or the error number. After a failure the file is
  // cut back to its last complete line.
  int WriteBuffer();
  [[noreturn]] void Fail(int error);

  RunState& run_;
  ReplacementFile file_;
  std::string path_;
  std::string partial_path_;
  std::string name_;
  bool replaces_ = false;
  bool may_replace_ = false;
  bool kept_whole_ = false;  // complete, under another name than the data file's
  bool open_ = false;        // a new file exists that is neither committed nor kept
  bool committed_ = false;   // it has taken the data file's place
  bool failed_ = false;      // a write failed: nothing more is written
  std::string buffer_;
  long buffered_lines_ = 0;
  long lines_ = 0;                // complete lines in the file
  unsigned long long bytes_ = 0;  // their length
};

// Commits the writers (a data file and its test file) as one: every file is written whole
// before the first takes its place, so a write that fails leaves every old file as it was.
// Fails as Write does; a writer committed before the failure says so (committed).
void CommitTogether(std::initializer_list<DataFileWriter*> writers);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_DATA_FILE_H_
