/*
 * Builds the numbered error messages and decides what an error does to the run. FormatError puts
 * the position in front of the text that Message picks by code; ReportError shows the result, then
 * throws for a fatal code or counts the error. RunState carries what they share: the step and
 * position for the prefix, and ErrorCount, which also silences later errors once it has reached
 * ERROR_LIMIT.
 */
#include "diag/report.h"

#include "diag/fatal.h"
#include "diag/visible_text.h"

namespace brackwen {
namespace {

// Replaces each "%s" of `format` with the next of `args`.
std::string Fill(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Only the format is scanned, so a "%s" inside an argument stays as it is. A "%s" with no
    // argument left is copied literally.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string Message(unsigned code, std::string_view name, std::string_view value,
                    std::string_view path) {
  switch (code) {
    case 0:
      // Nothing separates path and value, so a reason that is to stand on its own line has to
      // begin with the line break.
      return Fill("cannot open file %s%s\n", {path, value});
    case 1:
      return Fill("`:' or `:=' expected after attribute name `%s'\n", {name});
    case 2:
      return Fill("unexpected eof while reading attribute `%s'\n", {name});
    case 3:
      return Fill("attribute `%s' has only one value `%s'\n", {name, value});
    case 4:
      return Fill("bad value of `%s' for attribute `%s'\n", {value, name});
    case 5:
      return Fill("multiple attributes with name `%s'\n", {name});
    case 6:
      return Fill("value `%s' is listed twice for attribute `%s'\n", {value, name});
    case 8:
      return "unable to allocate sufficient memory\n";
    case 9:
      return Fill("too many values for attribute `%s' (max %s)\n", {name, value});
    case 10:
      return Fill("bad number of discrete values for attribute `%s'\n", {name});
    case 11:
      return Fill("target attribute `%s' not found\n", {name});
    case 12:
      return Fill("target attribute `%s' cannot be of type %s\n", {name, value});
    case 13:
      return "overlength name: check data file formats\n";
    case 14:
      return "unexpected end of file\n";
    case 15:
      return Fill("missing name or value before `%s'\n", {value});
    case 16:
      return Fill("bad date `%s' for attribute `%s'\n", {value, name});
    case 17:
      return Fill("bad time `%s' for attribute `%s'\n", {value, name});
    case 18:
      return Fill("bad timestamp `%s' for attribute `%s'\n", {value, name});
    case 19:
      return Fill("unknown attribute name `%s'\n", {name});
    case 22:
      return Fill("target attribute `%s' cannot be computed (:=): it needs a type\n", {name});
    default:
      // A code without a text, such as 7, still gets its position prefix from FormatError.
      return {};
  }
}

}  // namespace

bool IsFatalError(unsigned code) {
  // ReportError never returns from these codes and never counts them.
  return code == 0 || code == 8 || code == 10 || code == 11 || code == 13;
}

std::string FormatError(const RunState& run, unsigned code, std::string_view name,
                        std::string_view value) {
  // Names and values come from the user's files and the database: the message shows their
  // control characters rather than pass them to the terminal.
  const std::string path = VisibleText(run.CurrentFilePath);
  std::string text;
  // These codes get no position; as 30 has no text either, its message is empty.
  if (code != 0 && code != 8 && code != 30) {
    if (run.CurrentStep == 3) {
      text = "Record " + std::to_string(run.PositionCount) + ":\n";
    } else {
      text = "Line " + std::to_string(run.PositionCount) + " of `" + path + "':\n";
    }
  }
  // Error 0's value is the system's reason why the file cannot be opened, on a line of its own.
  text += Message(code, VisibleText(name),
                  code == ERR_CANNOT_OPEN ? std::string(value) : VisibleText(value), path);
  return text;
}

void ReportError(RunState& run, unsigned code, std::string_view name, std::string_view value) {
  // Returning before the increment keeps ErrorCount at the limit, so the equality test below is
  // met once and the user is not asked again.
  if (run.ErrorCount >= ERROR_LIMIT) {
    if (IsFatalError(code)) throw FatalExit(1);
    return;
  }
  run.ui.Tell(Subject{.topic = Topic::kNumberedError}, "Error", FormatError(run, code, name, value),
              Icon::kError);
  if (IsFatalError(code)) throw FatalExit(1);
  if (++run.ErrorCount == ERROR_LIMIT) {
    // Tested before ContinueAfterErrors, so a run with both flags set still shows this notice.
    if (run.ReadOnPastErrorLimit) {
      run.ui.Tell(Subject{}, "Error Limit",
                  "Error message limit reached.\nThe rest of the result is read all the same; "
                  "the summary counts what did not fit.",
                  Icon::kNone);
      return;
    }
    if (run.ContinueAfterErrors) return;
    Subject subject{.topic = Topic::kErrorLimit};
    if (!run.ui.AskYesNo(subject, "Error Limit",
                         "Error message limit reached.\nDo you wish to continue?", Icon::kNone)) {
      throw FatalExit(1);
    }
  }
}

std::string Counted(long long count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count) + " ";
  // Only 1 takes the singular: Counted(0, "row") gives "0 rows".
  if (count == 1) return text.append(one);
  if (many.empty()) return text.append(one) + "s";
  return text.append(many);
}

}  // namespace brackwen
