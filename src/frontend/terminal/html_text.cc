/*
 * Turns HTML into plain text in one pass, without building a tree: the renderer cuts the input
 * into tags and the text between them, and drives a builder that holds the output. Outside a pre
 * block, text gathers in a paragraph that is wrapped only when a tag ends the block, so a new
 * indent or prefix must be set after the flush of what came before. Inside a pre block, text goes
 * straight to the output. Tags it does not know change nothing.
 */
#include "frontend/terminal/html_text.h"

#include <cstdlib>
#include <vector>

#include "frontend/terminal/terminal_text.h"

namespace brackwen {
namespace {

// Builds the text of HtmlToText: running text is gathered into a paragraph, which is wrapped
// when a block ends.
class TextBuilder {
 public:
  explicit TextBuilder(std::size_t width) : width_(width) {}

  // Folds each run of blanks into one space, held back in space_ until the next character, so that
  // none starts or ends a paragraph. The flag outlives the call: "a ", "names" and "\nfile" give
  // "a names file".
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

  // Bypasses the paragraph, which must be flushed first or its text would come out after this.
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
      // A word that would pass width_ starts a new line; one too wide for any line is kept whole.
      // At width 16 with the prefix "  - ", "two words" reaches column 13 and "that" would need
      // 18, so it moves to a line that starts with four blanks.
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
      // Only now, with the breaks settled: as plain spaces earlier, these would have been places
      // to break.
      for (char& c : line) c = c == NBSP ? ' ' : c;
      out_ += line + "\n";
      last_ = paragraph_;
      paragraph_.clear();
    }
    space_ = false;
    // A prefix such as a list mark serves one paragraph; the next starts at the indent.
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

  // Also resets the prefix, so SetPrefix has to come after it.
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

// Decodes once: what an entity yields is not scanned again. An ampersand that starts no known
// entity stays as it is.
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
    // The semicolon must stand within ten characters, so that a bare ampersand does not pair with
    // a distant one.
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
      // Only ASCII codes become characters: 65 or x41 gives "A", while 8212 gives "?".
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

// Reads an HTML document from start to end, turning its text and tags into a TextBuilder's.
class HtmlRenderer {
 public:
  explicit HtmlRenderer(std::size_t width) : text_(width) {}

  std::string Render(std::string_view html) {
    std::size_t i = 0;
    while (i < html.size()) {
      if (html[i] != '<') {
        std::size_t end = html.find('<', i);
        if (end == std::string_view::npos) end = html.size();
        Text(html.substr(i, end - i));
        i = end;
        continue;
      }
      pre_opened_ = false;
      // Comments come before tags because they may hold ">"; an unclosed one swallows the rest of
      // the document.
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
      // The name ends at a blank or slash, so attributes fall away and "br/" reads as "br".
      Tag(Folded(inside.substr(0, inside.find_first_of(" \t\r\n/"))), closing);
    }
    return text_.Take();
  }

 private:
  // Running text between two tags.
  void Text(std::string_view raw) {
    if (!skipping_) {
      std::string decoded = DecodeEntities(raw);
      if (pre_) {
        // As in a browser, a line end right after <pre> is not part of the text.
        if (pre_opened_ && decoded.starts_with('\n')) decoded.erase(0, 1);
        text_.Raw(decoded);
      } else {
        text_.Word(decoded);
      }
    }
    pre_opened_ = false;
  }

  void Tag(const std::string& tag, bool closing) {
    // Counted, and ahead of the test below, so that a style inside the head goes to 2 and back to
    // 1 and text stays hidden until the head closes.
    if (tag == "head" || tag == "style" || tag == "script") {
      skipping_ += closing ? -1 : 1;
      return;
    }
    if (skipping_) return;
    if (tag == "pre") {
      Pre(closing);
    } else if (tag == "p" || tag == "table" || tag == "dl") {
      text_.Gap();
    } else if (IsHeading(tag)) {
      Heading(tag, closing);
    } else if (tag == "ul" || tag == "ol") {
      List(tag, closing);
    } else if (tag == "li" && !closing) {
      ListItem();
    } else if (tag == "dt" && !closing) {
      text_.Flush();
      text_.SetIndent("  ");
    } else if (tag == "dd") {
      text_.Flush();
      text_.SetIndent(closing ? "" : "        ");
    } else if (tag == "br" || tag == "tr" || tag == "div") {
      text_.Flush();
    } else if ((tag == "td" || tag == "th") && !closing) {
      // A cell starts with a blank that may break and two that may not, so the cells "a" and "b"
      // read "a   b", and a narrow width breaks between cells.
      text_.Word(" ");
      text_.Word(std::string(1, TextBuilder::NBSP) + TextBuilder::NBSP);
    }
  }

  void Pre(bool closing) {
    if (closing) {
      --pre_;
      // Raw text may stop in mid-line; Gap alone would then only end that line and leave no blank
      // one.
      text_.EndLine();
      text_.Gap();
    } else {
      text_.Gap();
      ++pre_;
      pre_opened_ = true;
    }
  }

  void Heading(const std::string& tag, bool closing) {
    if (closing) {
      text_.Flush();
      if (tag == "h1") text_.Underline('=');
      if (tag == "h2") text_.Underline('-');
    }
    text_.Gap();
  }

  void List(const std::string& tag, bool closing) {
    if (closing) {
      text_.Flush();
      if (!lists_.empty()) lists_.pop_back();
      if (!indents_.empty()) {
        text_.SetIndent(indents_.back());
        indents_.pop_back();
      }
      if (lists_.empty()) text_.Gap();
    } else {
      // Only the outermost list is set off by blank lines; a nested one follows its item directly.
      if (lists_.empty()) text_.Gap();
      text_.Flush();
      lists_.push_back(tag == "ol" ? 1 : 0);
      // The indent outside the list: the base for its items, and what closing it restores. A list
      // inside an outermost "- " item saves four blanks, so its own marks stand after six.
      indents_.push_back(text_.indent());
    }
  }

  void ListItem() {
    text_.Flush();
    std::string base = indents_.empty() ? "" : indents_.back();
    std::string mark = "- ";
    if (!lists_.empty() && lists_.back() > 0) mark = std::to_string(lists_.back()++) + ". ";
    // As wide as the mark, so that wrapped lines fall under the text: "10. " in an outermost list
    // gives six blanks.
    text_.SetIndent(base + "  " + std::string(mark.size(), ' '));
    text_.SetPrefix(base + "  " + mark);
  }

  TextBuilder text_;
  int skipping_ = 0;  // inside <head>, <style> or <script>
  int pre_ = 0;
  bool pre_opened_ = false;  // nothing read yet since the last <pre>
  std::vector<int> lists_;   // for each open list: 0 for <ul>, else the next number of an <ol>
  std::vector<std::string> indents_;
};

}  // namespace

std::string HtmlToText(std::string_view html, std::size_t width) {
  return HtmlRenderer(width).Render(html);
}

}  // namespace brackwen
