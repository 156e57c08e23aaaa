// The list of a question at a terminal that reads key by key: what is typed narrows the lines
// at once, and the arrow keys move a highlight over what is left. The state and the screen's
// rows, without a terminal, so that both can be tested; TerminalUi reads the keys and draws.
#ifndef BRACKWEN_FRONTEND_TERMINAL_LIST_PICKER_H_
#define BRACKWEN_FRONTEND_TERMINAL_LIST_PICKER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

class ListPicker {
 public:
  // `lines` as the question gives them, each with a note shown after it (`notes[i]`, the
  // column's type; missing or empty for none). The lines whose `first[i]` is set (the main
  // table's columns) are listed before the others; each group keeps its order, and every line
  // keeps its number. The picker keeps references: the vectors must outlive it.
  ListPicker(const std::vector<std::string>& lines, const std::vector<std::string>& notes,
             const std::vector<bool>& first);

  // The lines that hold `text` in their names (LinesContaining), in the picker's order; a
  // number of a line puts that line first. The highlight goes to the first of them; with no
  // text there is none, as when the list opens, so that a stray Enter chooses nothing.
  void SetFilter(std::string text);
  const std::string& filter() const { return filter_; }

  // Moves the highlight by `delta` lines, stopping at either end; without a highlight, any
  // move puts it on the first line.
  void Move(long delta);
  void MoveToFirst();
  void MoveToLast();

  // The position in `lines` of the highlighted line; nothing when no line is left.
  std::optional<std::size_t> Highlighted() const;
  std::size_t ShownCount() const { return shown_.size(); }
  const std::string& Line(std::size_t i) const { return lines_[i]; }

  // The rows of a screen `rows` high (at least 4) and `columns` wide: the title with how many
  // lines are shown, the filter, the list scrolled so that the highlight is in it, and the keys.
  // Each row fits into `columns` - 1 cells; the highlighted line is marked with ">" (and shown
  // in reverse when `color`). Keeps the list's scroll position for the next call. The keys'
  // row names the numbers too: "Number (1-N)", as the numbered list's prompt does.
  std::vector<std::string> ScreenRows(std::string_view title, int rows, int columns, bool color);

  // The screen's row and cell where the cursor waits: after the filter's text.
  static constexpr int FILTER_ROW = 1;
  static constexpr std::string_view FILTER_LABEL = "Filter: ";

 private:
  const std::vector<std::string>& lines_;
  const std::vector<std::string>& notes_;
  std::vector<std::size_t> order_;  // every line, the first ones first
  std::string filter_;
  std::vector<std::size_t> shown_;        // positions in lines_, in order_'s order
  std::optional<std::size_t> highlight_;  // index into shown_
  std::size_t top_ = 0;                   // index into shown_ of the first row in view
};

// `text` cut to the characters that fill at most `width` cells (DisplayWidth).
std::string CutToWidth(std::string_view text, std::size_t width);

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_TERMINAL_LIST_PICKER_H_
