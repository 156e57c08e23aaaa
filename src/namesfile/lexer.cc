#include "namesfile/lexer.h"

#include "diag/report.h"

namespace brackwen {
namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int NamesLexer::NextChar() {
  if (pending_newline_) ++run_.PositionCount;
  int c = LEX_END_OF_FILE;
  if (next_ < content_.size()) c = static_cast<unsigned char>(content_[next_++]);
  pending_newline_ = c == '\n';
  return c;
}

void NamesLexer::PushBack(int c) {
  // The end of the file is never consumed, so there is nothing to give back.
  if (c != LEX_END_OF_FILE) --next_;
  // The pushed-back character is counted when it is read again.
  pending_newline_ = false;
}

int NamesLexer::NextEscaped() {
  int c = NextChar();
  if (c != '\r') return c;
  int n = NextChar();
  if (n == '\n') return n;
  PushBack(n);
  return c;
}

int NamesLexer::SkipComment() {
  int c;
  do {
    c = NextChar();
  } while (c != '\n' && c != LEX_END_OF_FILE);
  return c;
}

bool NamesLexer::ScanName(std::string& name, std::size_t size, int stop) {
  int c = NextChar();
  while (IsBlank(c) || c == '|') {
    if (c == '|') SkipComment();
    c = NextChar();
  }
  if (c == LEX_END_OF_FILE) {
    last_delimiter_ = LEX_END_OF_FILE;
    return false;
  }

  std::string text;
  const int ended_at = ReadName(c, size, stop, text);
  last_delimiter_ = ended_at;
  if (ended_at == ':') {
    int n = NextChar();
    if (n == '=') {
      last_delimiter_ = '=';
    } else {
      PushBack(n);
    }
  }

  std::size_t end = text.size();
  while (end > 0 && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  text.resize(end);
  name = std::move(text);
  if (name.empty()) {
    char shown =
        ended_at == LEX_END_OF_FILE || IsBlank(ended_at) ? '.' : static_cast<char>(ended_at);
    ReportError(run_, ERR_MISSING_NAME, {}, std::string_view(&shown, 1));
  }
  return true;
}

int NamesLexer::ReadName(int c, std::size_t size, int stop, std::string& text) {
  std::size_t countdown = size;
  for (;;) {
    if (c == stop || c == ',' || c == '\n' || c == LEX_END_OF_FILE) return c;
    if (c == '|') return SkipComment();
    // One position per character stored, per run of blanks, or for a closing period.
    if (--countdown == 0) ReportError(run_, ERR_OVERLENGTH_NAME);
    if (c == '.') {
      int n = NextChar();
      if (n == '|') return SkipComment();
      if (IsBlank(n) || n == LEX_END_OF_FILE) return n;
      text += '.';
      c = n;
      continue;
    }
    if (c == '\\') {
      c = NextEscaped();
      if (c == LEX_END_OF_FILE) continue;  // ends the name, adding nothing
      if (!IsBlank(c)) {
        text += static_cast<char>(c);
        c = NextChar();
        continue;
      }
      // An escaped blank, a line feed included, is one space that continues the name.
    } else if (c != ' ' && c != '\t' && c != '\r') {
      text += static_cast<char>(c);
      c = NextChar();
      continue;
    }
    text += ' ';
    do {
      c = NextChar();
    } while (c == ' ' || c == '\t');
  }
}

void NamesLexer::SkipDefinition() {
  bool after_period = false;  // the last significant character was a period
  for (;;) {
    int c = NextChar();
    if (c == LEX_END_OF_FILE) return;
    if (c == '|') {
      c = SkipComment();
      if (c == LEX_END_OF_FILE) return;
    }
    if (c == '\n') {
      if (after_period) return;
    } else if (c == '\\') {
      NextEscaped();
    } else if (!IsBlank(c)) {
      after_period = c == '.';
    }
  }
}

}  // namespace brackwen
