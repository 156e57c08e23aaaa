// The names file as a stream of names, each ended by a delimiter that the reader acts on.
//
// A name runs up to a colon (or ":="), a comma, a line end, a comment ("|" to the end of the
// line), a period followed by a blank, or the end of the file. A backslash takes the next
// character literally; a run of blanks inside a name is one space; blanks around a name are
// dropped. A carriage return is a blank like any other, so CRLF files read like LF files.
//
// Two choices that the rules above leave open:
// - An empty name that ended at the end of the file is reported (error 15) with the text ".",
//   as if the file had ended with a line end: such a name is always a lone period or a lone
//   backslash at the very end, and "." is also what a line end shows.
// - A backslash that is the last character of the file adds nothing to the name; the name ends
//   there, at the end of the file.
#ifndef BRACKWEN_NAMESFILE_LEXER_H_
#define BRACKWEN_NAMESFILE_LEXER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "diag/run_state.h"

namespace brackwen {

// What NextChar returns at the end of the file; every byte reads as 0 to 255.
inline constexpr int LEX_END_OF_FILE = -1;
// Room for a name with its terminator: a name may take at most 999 positions.
inline constexpr std::size_t LEX_NAME_BUFFER_SIZE = 1000;

// Reads one names file. `content` and `run` must outlive the lexer. The lexer keeps
// run.PositionCount at the line of the character read last (the caller sets it to 1 before the
// first read) and reports its errors (13, 15) through ReportError.
class NamesLexer {
 public:
  NamesLexer(RunState& run, std::string_view content) : run_(run), content_(content) {}

  // The next byte of the file, or LEX_END_OF_FILE (again and again once the file has ended).
  // A line feed belongs to the line it ends: the count moves on with the character after it.
  int NextChar();

  // Reads the next name into `name` and records what ended it in LastDelimiter(). Returns false,
  // leaving `name` as it was, when the file ends before a name begins. An empty name is
  // reported as error 15 and returned as the empty text. A name reaching its `size`th position
  // is error 13, which ends the run. `stop` ends a name besides the fixed delimiters.
  bool ScanName(std::string& name, std::size_t size = LEX_NAME_BUFFER_SIZE, int stop = ':');

  // Passes over the rest of a definition: up to the first line feed after its closing period,
  // with only blanks, comments and escapes in between, or up to the end of the file.
  void SkipDefinition();

  // What ended the name read last: ':' for a colon, '=' for ":=", ',' for a comma, '\n' for a
  // line end, a comment or a period before a line feed, ' ', '\t' or '\r' for a period before
  // that blank, LEX_END_OF_FILE for the end of the file.
  int LastDelimiter() const { return last_delimiter_; }

 private:
  // Reads the text of a name that starts with `c` into `text`, up to what ends it, which it
  // returns: `stop`, ',', '\n' or LEX_END_OF_FILE as read, the line feed after a comment, or
  // the blank (or end) after a closing period. A run of blanks becomes one space, which the
  // caller trims at the end.
  int ReadName(int c, std::size_t size, int stop, std::string& text);
  // Reads up to and including the line feed that ends a comment; returns that line feed, or
  // LEX_END_OF_FILE.
  int SkipComment();
  // The character after a backslash. An escaped carriage return and line feed read as the one
  // escaped line feed, so that a line continues the same way in CRLF and LF files.
  int NextEscaped();
  // Returns the character just read by NextChar to the file, so that it is read again.
  void PushBack(int c);

  RunState& run_;
  std::string_view content_;
  std::size_t next_ = 0;  // index of the next byte of content_
  bool pending_newline_ = false;
  int last_delimiter_ = LEX_END_OF_FILE;
};

}  // namespace brackwen

#endif  // BRACKWEN_NAMESFILE_LEXER_H_
