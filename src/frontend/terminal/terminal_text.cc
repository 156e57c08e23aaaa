#include "frontend/terminal/terminal_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/steps.h"

namespace brackwen {
namespace {

constexpr const char* SGR_RESET = "\033[0m";
constexpr const char* SGR_BOLD = "\033[1m";
constexpr const char* SGR_RED = "\033[31m";
constexpr const char* SGR_BLUE = "\033[1;34m";
constexpr const char* SGR_GREY = "\033[90m";

// Appends `text` cut to the `room` visible characters left, coloured when `sgr` is given.
void AppendCut(std::string& out, std::string_view text, const char* sgr, std::size_t& room) {
  std::string_view shown = text.substr(0, std::min(text.size(), room));
  room -= shown.size();
  if (shown.empty()) return;
  if (sgr) out += sgr;
  out += shown;
  if (sgr) out += SGR_RESET;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Fold(c);
  return out;
}

}  // namespace

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

std::string ElapsedText(double seconds) {
  long total = seconds > 0 ? static_cast<long>(seconds) : 0;
  char buffer[32];
  if (total >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", total / 60, total % 60);
  }
  return buffer;
}

std::string CountText(long records, double seconds) {
  std::string text = std::to_string(records) + " records";
  if (records > 0 && seconds >= 0.001) {
    text += "   " + std::to_string(std::lround(records / seconds)) + " records/s";
  }
  return text + "   " + ElapsedText(seconds);
}

std::vector<std::string> WindowLines(const WindowView& view, bool color, int columns) {
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  auto sgr = [color](const char* code) { return color ? code : nullptr; };
  std::vector<std::string> lines(WINDOW_ROWS);

  std::size_t room = width;
  AppendCut(lines[0], PROGRAM_TITLE, sgr(SGR_BOLD), room);
  AppendCut(lines[0], "   ", nullptr, room);
  AppendCut(lines[0], PROGRAM_HEADING, sgr(SGR_RED), room);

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
    AppendCut(lines[5], CountText(view.records, view.seconds), sgr(SGR_RED), room);
  }

  room = width;
  AppendCut(lines[6], std::string(width, '-'), sgr(SGR_GREY), room);
  return lines;
}

YesNoReply ParseYesNo(std::string_view line) {
  std::string reply = Folded(Trimmed(line));
  if (reply == "y" || reply == "yes") return YesNoReply::kYes;
  if (reply.empty() || reply == "n" || reply == "no") return YesNoReply::kNo;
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
    for (char c : reply) {
      result.number = result.number > LIMIT ? LIMIT : result.number * 10 + (c - '0');
    }
  } else {
    result.kind = ListReply::kText;
    result.text = std::string(reply);
  }
  return result;
}

std::vector<std::size_t> LinesContaining(const std::vector<std::string>& lines,
                                         std::string_view text) {
  std::string wanted = Folded(text);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Folded(lines[i]).find(wanted) != std::string::npos) found.push_back(i);
  }
  return found;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy matching with one point to go back to: the last "*" seen.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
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
  if (!original.ends_with('\n') && file.ends_with('\n')) {
    file.remove_suffix(1);
    if (file.ends_with('\r')) file.remove_suffix(1);
  }
  return std::string(file);
}

namespace {

// Builds the text of HtmlToText: running text is gathered into a paragraph, which is wrapped
// when a block ends.
class TextBuilder {
 public:
  explicit TextBuilder(std::size_t width) : width_(width) {}

  void Word(std::string_view text) {
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        space_ = !paragraph_.empty();
      } else {
        if (space_) paragraph_ += ' ';
        space_ = false;
        paragraph_ += c;
      }
    }
  }

  void Raw(std::string_view text) {
    for (char c : text) out_ += c == NBSP ? ' ' : c;
  }

  void EndLine() {
    if (!out_.empty() && !out_.ends_with('\n')) out_ += '\n';
  }

  // Ends the running paragraph, wrapped, with the prefix before its first line and the indent
  // before the others.
  void Flush() {
    if (!paragraph_.empty()) {
      std::string indent(Columns(prefix_), ' ');
      std::string line = prefix_;
      std::size_t used = Columns(prefix_);
      bool line_empty = true;
      std::size_t start = 0;
      while (start < paragraph_.size()) {
        std::size_t end = paragraph_.find(' ', start);
        if (end == std::string::npos) end = paragraph_.size();
        std::string_view word(paragraph_.data() + start, end - start);
        std::size_t columns = Columns(word);
        if (!line_empty && used + 1 + columns > width_) {
          out_ += line + "\n";
          line = indent;
          used = indent.size();
          line_empty = true;
        }
        if (!line_empty) {
          line += ' ';
          ++used;
        }
        line += word;
        used += columns;
        line_empty = false;
        start = end + 1;
      }
      for (char& c : line) c = c == NBSP ? ' ' : c;
      out_ += line + "\n";
      last_ = paragraph_;
      paragraph_.clear();
    }
    space_ = false;
    prefix_ = indent_;
  }

  // A blank line before what follows, unless there is one already or nothing yet.
  void Gap() {
    Flush();
    if (!out_.empty() && !out_.ends_with("\n\n")) out_ += '\n';
  }

  void Underline(char c) {
    for (char& ch : last_) ch = ch == NBSP ? ' ' : ch;
    out_ += std::string(Columns(last_), c) + "\n";
  }

  void SetIndent(std::string indent) { indent_ = prefix_ = std::move(indent); }
  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  const std::string& indent() const { return indent_; }

  std::string Take() {
    Flush();
    while (out_.ends_with("\n\n")) out_.pop_back();
    if (!out_.empty() && !out_.ends_with('\n')) out_ += '\n';
    return out_;
  }

  static constexpr char NBSP = '\x01';

 private:
  // Characters on screen: UTF-8 continuation bytes take no column.
  static std::size_t Columns(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  }

  std::size_t width_;
  std::string out_;
  std::string paragraph_;
  std::string last_;
  std::string indent_;
  std::string prefix_;
  bool space_ = false;
};

std::string DecodeEntities(std::string_view text) {
  static const struct {
    const char* name;
    const char* text;
  } ENTITIES[] = {{"amp", "&"},      {"lt", "<"},      {"gt", ">"},     {"quot", "\""},
                  {"apos", "'"},     {"nbsp", "\x01"}, {"mdash", "--"}, {"ndash", "-"},
                  {"hellip", "..."}, {"rarr", "->"},   {"larr", "<-"}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += text[i];
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    std::string decoded;
    if (name.size() > 1 && name[0] == '#') {
      long code = name[1] == 'x' || name[1] == 'X'
                      ? std::strtol(std::string(name.substr(2)).c_str(), nullptr, 16)
                      : std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
      decoded = code > 0 && code < 128 ? std::string(1, static_cast<char>(code)) : "?";
    } else {
      for (const auto& entity : ENTITIES) {
        if (name == entity.name) decoded = entity.text;
      }
    }
    if (decoded.empty()) {
      out += text[i];
      continue;
    }
    out += decoded;
    i = semi;
  }
  return out;
}

bool IsHeading(std::string_view tag) {
  return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

}  // namespace

std::string HtmlToText(std::string_view html, std::size_t width) {
  TextBuilder text(width);
  int skipping = 0;  // inside <head>, <style> or <script>
  int pre = 0;
  bool pre_opened = false;  // nothing read yet since the last <pre>
  std::vector<int> lists;   // for each open list: 0 for <ul>, else the next number of an <ol>
  std::vector<std::string> indents;
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      std::size_t end = html.find('<', i);
      if (end == std::string_view::npos) end = html.size();
      if (!skipping) {
        std::string decoded = DecodeEntities(html.substr(i, end - i));
        if (pre) {
          // As in a browser, a line end right after <pre> is not part of the text.
          if (pre_opened && decoded.starts_with('\n')) decoded.erase(0, 1);
          text.Raw(decoded);
        } else {
          text.Word(decoded);
        }
      }
      pre_opened = false;
      i = end;
      continue;
    }
    pre_opened = false;
    if (html.substr(i, 4) == "<!--") {
      std::size_t end = html.find("-->", i);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    std::size_t end = html.find('>', i);
    if (end == std::string_view::npos) break;
    std::string_view inside = html.substr(i + 1, end - i - 1);
    i = end + 1;
    bool closing = !inside.empty() && inside[0] == '/';
    if (closing) inside.remove_prefix(1);
    std::size_t name_end = inside.find_first_of(" \t\r\n/");
    std::string tag = Folded(inside.substr(0, name_end));

    if (tag == "head" || tag == "style" || tag == "script") {
      skipping += closing ? -1 : 1;
      continue;
    }
    if (skipping) continue;
    if (tag == "pre") {
      if (closing) {
        --pre;
        text.EndLine();
        text.Gap();
      } else {
        text.Gap();
        ++pre;
        pre_opened = true;
      }
    } else if (tag == "p" || tag == "table" || tag == "dl") {
      text.Gap();
    } else if (IsHeading(tag)) {
      if (closing) {
        text.Flush();
        if (tag == "h1") text.Underline('=');
        if (tag == "h2") text.Underline('-');
      }
      text.Gap();
    } else if (tag == "ul" || tag == "ol") {
      if (closing) {
        text.Flush();
        if (!lists.empty()) lists.pop_back();
        if (!indents.empty()) {
          text.SetIndent(indents.back());
          indents.pop_back();
        }
        if (lists.empty()) text.Gap();
      } else {
        if (lists.empty()) text.Gap();
        text.Flush();
        lists.push_back(tag == "ol" ? 1 : 0);
        indents.push_back(text.indent());
      }
    } else if (tag == "li" && !closing) {
      text.Flush();
      std::string base = indents.empty() ? "" : indents.back();
      std::string mark = "- ";
      if (!lists.empty() && lists.back() > 0) mark = std::to_string(lists.back()++) + ". ";
      text.SetIndent(base + "  " + std::string(mark.size(), ' '));
      text.SetPrefix(base + "  " + mark);
    } else if (tag == "dt" && !closing) {
      text.Flush();
      text.SetIndent("  ");
    } else if (tag == "dd") {
      text.Flush();
      text.SetIndent(closing ? "" : "        ");
    } else if (tag == "br" || tag == "tr" || tag == "div") {
      text.Flush();
    } else if ((tag == "td" || tag == "th") && !closing) {
      text.Word(" ");
      text.Word(std::string(1, TextBuilder::NBSP) + TextBuilder::NBSP);
    }
  }
  return text.Take();
}

}  // namespace brackwen
