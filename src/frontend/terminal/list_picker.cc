/*
 * Keeps the state of a list that is narrowed by a filter, and lays it out as rows of text for a
 * terminal. Two kinds of index meet here: order_ and shown_ hold positions in lines_, while
 * highlight_ and top_ are positions in shown_. A new filter rebuilds shown_ and resets those two,
 * the moves change only the highlight, and laying out the rows then adjusts top_ to follow it.
 */
#include "frontend/terminal/list_picker.h"

#include <algorithm>

#include "diag/visible_text.h"
#include "frontend/terminal/terminal_text.h"
#include "ui/list_search.h"

namespace brackwen {
namespace {

constexpr std::string_view KEYS_TEXT =
    "Up/Down to move, Enter to choose, Esc to go back, ? for help";
// Cells between a line and its note; a note never takes more than half the row.
constexpr std::size_t NOTE_GAP = 3;

std::string Coloured(const std::string& text, const char* sgr, bool color) {
  if (!color || text.empty()) return text;
  return sgr + text + SGR_RESET;
}

}  // namespace

// Takes whole characters while they fit, so the result may be narrower than asked: with one cell
// left, a two-cell character is not taken. A decoded length of 0 advances one byte, without which
// the loop would not end.
std::string CutToWidth(std::string_view text, std::size_t width) {
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    const Utf8Char c = DecodeUtf8(text, end);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    const std::size_t cells = DisplayWidth(text.substr(end, length));
    if (used + cells > width) break;
    used += cells;
    end += length;
  }
  return std::string(text.substr(0, end));
}

ListPicker::ListPicker(const std::vector<std::string>& lines, const std::vector<std::string>& notes,
                       const std::vector<bool>& first)
    : lines_(lines), notes_(notes) {
  // Two passes put the lines flagged in `first` ahead and keep the given order within both groups;
  // lines beyond its end count as not flagged.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const bool is_first = i < first.size() && first[i];
      if (is_first == (pass == 0)) order_.push_back(i);
    }
  }
  SetFilter("");
}

void ListPicker::SetFilter(std::string text) {
  filter_ = std::move(text);
  std::vector<bool> holds(lines_.size());
  for (std::size_t i : LinesContaining(lines_, filter_)) holds[i] = true;
  shown_.clear();
  // A line's number, as the numbered list took it, leads.
  std::size_t number = 0;
  // At most nine digits, so that std::stoul cannot overflow; a longer number is only searched for
  // as text.
  const bool digits = !filter_.empty() && filter_.size() < 10 &&
                      filter_.find_first_not_of("0123456789") == std::string::npos;
  if (digits) number = std::stoul(filter_);
  if (number >= 1 && number <= lines_.size()) {
    shown_.push_back(number - 1);
    holds[number - 1] = false;
  }
  for (std::size_t i : order_) {
    if (holds[i]) shown_.push_back(i);
  }
  highlight_.reset();
  if (!filter_.empty() && !shown_.empty()) highlight_ = 0;
  top_ = 0;
}

void ListPicker::Move(long delta) {
  if (shown_.empty()) return;
  // The first move only lights the first row, whatever its direction or size.
  if (!highlight_) {
    highlight_ = 0;
    return;
  }
  // Signed, so that a step above the first row is clamped to 0 instead of wrapping round.
  const long last = static_cast<long>(shown_.size()) - 1;
  highlight_ =
      static_cast<std::size_t>(std::clamp(static_cast<long>(*highlight_) + delta, 0L, last));
}

void ListPicker::MoveToFirst() {
  if (!shown_.empty()) highlight_ = 0;
}

void ListPicker::MoveToLast() {
  if (!shown_.empty()) highlight_ = shown_.size() - 1;
}

std::optional<std::size_t> ListPicker::Highlighted() const {
  if (!highlight_) return std::nullopt;
  return shown_[*highlight_];
}

std::vector<std::string> ListPicker::ScreenRows(std::string_view title, int rows, int columns,
                                                bool color) {
  // The last column stays free. Title, filter and keys take three rows, which leaves 21 of 24 for
  // the list.
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  const std::size_t list_rows = rows > 3 ? static_cast<std::size_t>(rows - 3) : 1;
  std::vector<std::string> out;

  std::string count = std::to_string(shown_.size()) + " of " + std::to_string(lines_.size());
  std::string head = CutToWidth(title, width > count.size() + 2 ? width - count.size() - 2 : 0);
  std::string head_row = Coloured(head, SGR_BOLD, color);
  if (DisplayWidth(head) + 2 + count.size() <= width) head_row += "  " + count;
  out.push_back(head_row);
  out.push_back(std::string(FILTER_LABEL) +
                CutToWidth(VisibleText(filter_), width > 8 ? width - 8 : 0));

  // The highlight stays in view: the list scrolls no more than it must.
  if (highlight_ && *highlight_ < top_) top_ = *highlight_;
  // With 21 list rows and the highlight at 30, top_ becomes 10 and the highlight sits on the
  // bottom row.
  if (highlight_ && *highlight_ >= top_ + list_rows) top_ = *highlight_ + 1 - list_rows;
  if (top_ + list_rows > shown_.size())
    top_ = shown_.size() > list_rows ? shown_.size() - list_rows : 0;

  // Sized by the count of all lines, so that filtering does not shift the columns.
  const std::size_t digits = std::to_string(lines_.size()).size();
  const std::size_t prefix = 2 + digits + 2;  // "> " or "  ", the number, two blanks
  std::size_t line_width = 0;
  std::size_t note_width = 0;
  for (std::size_t k = top_; k < shown_.size() && k < top_ + list_rows; ++k) {
    line_width = std::max(line_width, DisplayWidth(lines_[shown_[k]]));
    if (shown_[k] < notes_.size()) {
      note_width = std::max(note_width, DisplayWidth(VisibleText(notes_[shown_[k]])));
    }
  }
  const std::size_t room = width > prefix ? width - prefix : 0;
  note_width = room < 12 ? 0 : std::min(note_width, room / 2);
  // Cannot wrap below zero: notes get at most half of a room of 12 or more, so at 12 the line
  // still has 12 - 6 - 3 = 3 cells.
  if (note_width > 0) line_width = std::min(line_width, room - note_width - NOTE_GAP);

  for (std::size_t k = top_; k < top_ + list_rows; ++k) {
    // Rows past the end are filled too, which keeps the keys on the same row however few lines
    // match.
    if (k >= shown_.size()) {
      out.push_back(shown_.empty() && k == 0 ? "  (no line holds \"" + VisibleText(filter_) + "\")"
                                             : std::string());
      out.back() = CutToWidth(out.back(), width);
      continue;
    }
    const std::size_t i = shown_[k];
    const bool lit = highlight_ && k == *highlight_;
    const std::string number = std::to_string(i + 1);
    std::string row =
        (lit ? "> " : "  ") + std::string(digits - number.size(), ' ') + number + "  ";
    std::string line = CutToWidth(lines_[i], note_width > 0 ? line_width : room);
    row += line;
    std::string note = i < notes_.size() ? CutToWidth(VisibleText(notes_[i]), note_width) : "";
    if (!note.empty()) {
      // The line was cut to line_width, so the padding cannot be negative and the notes share one
      // column.
      row += std::string(line_width - DisplayWidth(line) + NOTE_GAP, ' ');
      row += lit ? note : Coloured(note, SGR_GREY, color);
    }
    out.push_back(lit ? Coloured(row, SGR_REVERSE, color) : row);
  }
  const std::string keys = "Number (1-" + std::to_string(lines_.size()) + ") or part of a name, " +
                           std::string(KEYS_TEXT);
  out.push_back(Coloured(CutToWidth(keys, width), SGR_GREY, color));
  return out;
}

}  // namespace brackwen
