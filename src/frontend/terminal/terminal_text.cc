/*
 * Turns the import's state into text for the screen and typed text into replies, without reading
 * or writing a terminal. WindowLines builds the rows of the top window from a WindowView, using
 * AppendCut for cutting and colours and CountText for the figures. ParseYesNo and ParseListReply
 * both start from Trimmed, so blanks around an answer do not matter. The functions share no state,
 * so they can be called in any order.
 */
#include "frontend/terminal/terminal_text.h"

#include <cmath>
#include <cstdio>

#include "ui/steps.h"

namespace brackwen {
namespace {

// Appends `text` cut to the `room` visible characters left, coloured when `sgr` is given.
void AppendCut(std::string& out, std::string_view text, const char* sgr, std::size_t& room) {
  // `room` is counted down across calls for one row. With 5 left, "abcdefg" adds "abcde" and
  // leaves 0, and later pieces then add nothing, not even their colour codes.
  std::string_view shown = text.substr(0, std::min(text.size(), room));
  room -= shown.size();
  if (shown.empty()) return;
  if (sgr) out += sgr;
  out += shown;
  if (sgr) out += SGR_RESET;
}

}  // namespace

// The result is a view into the caller's text, so that text has to outlive it. A line of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

std::string CountText(long records, double seconds) {
  std::string text = std::to_string(records) + " records";
  // Below a millisecond the quotient would be meaningless or a division by zero. 2500 records in 2
  // seconds give 1250 records/s.
  if (records > 0 && seconds >= 0.001) {
    text += "   " + std::to_string(std::lround(records / seconds)) + " records/s";
  }
  return text + "   " + ElapsedText(seconds);
}

std::vector<std::string> WindowLines(const WindowView& view, bool color, int columns) {
  // One column stays free at the right edge, so that a full row does not make the terminal wrap.
  // 60 columns give 59 characters; 1 or fewer give empty rows.
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  auto sgr = [color](const char* code) { return color ? code : nullptr; };
  std::vector<std::string> lines(WINDOW_ROWS);

  std::size_t room = width;
  AppendCut(lines[0], PROGRAM_TITLE, sgr(SGR_BOLD), room);
  AppendCut(lines[0], "   ", nullptr, room);
  AppendCut(lines[0], PROGRAM_HEADING, sgr(SGR_RED), room);

  // The rows have fixed places: 0 the title, 1 to 4 the steps, 5 the count and 6 the rule. Another
  // number of steps would need WINDOW_ROWS and these indexes changed together.
  for (int i = 0; i < STEP_COUNT; ++i) {
    const char* mark = i < view.step ? "[x] " : i == view.step ? "[>] " : "[ ] ";
    const char* code = i == view.step ? SGR_BLUE : i > view.step ? SGR_GREY : nullptr;
    room = width;
    AppendCut(lines[1 + i], "  ", nullptr, room);
    AppendCut(lines[1 + i], std::string(mark) + StepTexts[i], sgr(code), room);
  }

  if (view.step >= STEP_COUNT - 1) {
    room = width;
    AppendCut(lines[5], "      ", nullptr, room);
    std::string count = view.phase == QueryPhase::kSent
                            ? QueryStatusText(view.phase, view.query_seconds, false)
                            : CountText(view.records, view.seconds);
    if (view.cancelling && view.phase != QueryPhase::kNone) {
      count += "   " + QueryStatusText(view.phase, 0, true);
    }
    AppendCut(lines[5], count, sgr(SGR_RED), room);
  }

  room = width;
  AppendCut(lines[6], std::string(width, '-'), sgr(SGR_GREY), room);
  return lines;
}

YesNoReply ParseYesNo(std::string_view line) {
  std::string reply = Folded(Trimmed(line));
  if (reply == "y" || reply == "yes") return YesNoReply::kYes;
  if (reply.empty()) return YesNoReply::kDefault;
  if (reply == "n" || reply == "no") return YesNoReply::kNo;
  if (reply == "?") return YesNoReply::kHelp;
  return YesNoReply::kUnclear;
}

ListReply ParseListReply(std::string_view line) {
  std::string_view reply = Trimmed(line);
  ListReply result;
  if (reply.empty()) return result;
  if (reply == "q" || reply == "Q") {
    result.kind = ListReply::kCancel;
  } else if (reply == "?") {
    result.kind = ListReply::kHelp;
  } else if (reply == "*") {
    result.kind = ListReply::kAll;
  } else if (reply.find_first_not_of("0123456789") == std::string_view::npos) {
    result.kind = ListReply::kNumber;
    // A number too large for any list stays too large rather than wrapping round.
    constexpr std::size_t LIMIT = static_cast<std::size_t>(-1) / 10 - 10;
    // LIMIT leaves space for one more digit: LIMIT * 10 + 9 still fits into size_t. Leading zeros
    // do no harm, as "007" gives 7.
    for (char c : reply) {
      result.number = result.number > LIMIT ? LIMIT : result.number * 10 + (c - '0');
    }
  } else {
    result.kind = ListReply::kText;
    result.text = std::string(reply);
  }
  return result;
}

bool HoldsPassword(std::string_view typed) {
  const std::string folded = Folded(typed);
  for (std::string_view key : {"pwd", "password"}) {
    for (std::size_t at = folded.find(key); at != std::string::npos;
         at = folded.find(key, at + 1)) {
      // The name counts only when "=" follows it, after blanks at most. "Password = x" is found,
      // while "passwords.db" has an "s" there and the search goes on behind it.
      const std::size_t next = folded.find_first_not_of(' ', at + key.size());
      if (next != std::string::npos && folded[next] == '=') return true;
    }
  }
  return false;
}

bool MatchesPattern(std::string_view name, std::string_view pattern, bool ignore_case) {
  auto same = [ignore_case](char a, char b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a == b || (ignore_case && fold(a) == fold(b));
  };
  // Greedy matching with one point to go back to: the last "*" seen.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      // The star first stands for no characters at all; each later mismatch makes it take one
      // more. For "x.names.names" and "*.names" the first ".names" fits but leaves text over, so
      // the star grows until it covers "x.names".
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string TextFromEditorFile(std::string_view file, std::string_view original) {
  // One line end at most is removed, with its carriage return: "x\r\n" becomes "x" when the
  // original was "x", and "x\n\n" becomes "x\n".
  if (!original.ends_with('\n') && file.ends_with('\n')) {
    file.remove_suffix(1);
    if (file.ends_with('\r')) file.remove_suffix(1);
  }
  return std::string(file);
}

}  // namespace brackwen
