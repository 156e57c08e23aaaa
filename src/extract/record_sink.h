// Where the extraction puts its records: the data file, or the preview.
#ifndef BRACKWEN_EXTRACT_RECORD_SINK_H_
#define BRACKWEN_EXTRACT_RECORD_SINK_H_

#include <string_view>

namespace brackwen {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes one complete line, its line feed included. A failure shows its reason and throws
  // FatalExit.
  virtual void Write(std::string_view line) = 0;
  // The same for a record whose target attribute's field, within `line`, is `target`: for a
  // sink that tells records apart by their class.
  virtual void WriteRecord(std::string_view line, std::string_view target) {
    (void)target;
    Write(line);
  }
};

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_RECORD_SINK_H_
