// The terminal (the console): what it is, how large, and the modes that the terminal front end
// switches: the echo while a password is typed, and the scrolling region, which must be given
// back however the process ends. console-posix.cc implements it for POSIX terminals.
#ifndef BRACKWEN_PLATFORM_CONSOLE_H_
#define BRACKWEN_PLATFORM_CONSOLE_H_

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brackwen {

// Whether `stream` is connected to a terminal.
bool IsTerminal(std::FILE* stream);

// Whether `stream` is a terminal that obeys the sequences that move the cursor, confine the
// scrolling and colour the text: on POSIX one whose TERM is set and not "dumb".
bool TakesScreenControl(std::FILE* stream);

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The size of the terminal behind `stream`; nothing when it is not a terminal or does not say.
std::optional<TerminalSize> GetTerminalSize(std::FILE* stream);

// Writes `prompt` to `out` and reads one line of `in` for a password, without its line end.
// When `in` is a terminal, what is typed is not shown: the echo is off from before the prompt
// (anything typed earlier is discarded) until the line has been read, and comes back however the
// read ends, also when a signal ends the process (the signal then takes its course as before) or
// stops it (the echo goes off again when it continues). Nothing when the input ends before
// anything was typed (`ended` then becomes true, as it does after a last line without a line
// end), and nothing when a signal interrupts the read without ending the process. The line's
// buffer holds no other copy of the password when it is returned.
std::optional<std::string> ReadSecretLine(std::FILE* in, std::FILE* out, std::string_view prompt,
                                          bool& ended);

// The next byte of what the user typed at the terminal `stream`, as std::fgetc gives it: EOF at
// the end of the input, and EOF with errno EINTR when a signal broke off the read. A console on
// Windows is read as the UTF-16 text that the user typed, given here as UTF-8 (the console's own
// code page may not hold it), with the line ending in a single "\n" and Ctrl-Z as the end of the
// input; anything else is read with std::fgetc.
int ReadTerminalByte(std::FILE* stream);

// While an object of this class lives, the terminal behind `stream` hands every key to the
// program as it is typed and shows none of them by itself (the program echoes what it takes), so
// that a prompt sees Escape and the arrow keys at once; interrupts still come as signals. The
// terminal is as it was again when the object goes. Inactive (`active` false) when `stream` is no
// terminal, and on Windows, whose console edits the line itself.
class KeyByKey {
 public:
  explicit KeyByKey(std::FILE* stream);
  ~KeyByKey();
  KeyByKey(const KeyByKey&) = delete;
  KeyByKey& operator=(const KeyByKey&) = delete;
  bool active() const { return saved_ != nullptr; }

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Whether the terminal behind `stream` has input within `milliseconds`: the rest of a key's
// sequence follows its Escape byte at once. False where it cannot be told.
bool InputWithin(std::FILE* stream, int milliseconds);

// Writes the UTF-8 text `text` whole to `stream` and flushes it: false when not all of it could
// be written. A console on Windows gets it through the console's own UTF-16 call, so that it
// shows as the text it is whatever the console's code page (the C runtime would hand the bytes
// on one by one, or read them in a code page); anything else gets the bytes as they are.
bool WriteText(std::FILE* stream, std::string_view text);

// What the programs that Brackwen starts in the console (the pager) write is shown as UTF-8 (on
// Windows the console's output code page is UTF-8 while the program runs, and its own again when
// it ends). Nothing on POSIX, whose terminals take the bytes as they come.
void UseUtf8Console();

// Standard output and standard error that the program was not given go to the console of the
// program that started it, if it has one: for a program of the desktop, which gets no console
// of its own on Windows, so that --help and --batch still print where they were started (in
// UTF-8, as UseUtf8Console). Nothing on systems where every program inherits the streams of its
// parent.
void UseParentConsole();

// While an object of this class lives, the quit key (Ctrl-\ on POSIX) first gives the whole
// screen of the terminal on standard error back to scrolling (the front end confines scrolling
// to the part below its window) and then ends the process as it would have; so does an
// interrupt that ends the process at once (InterruptGuard). The handler uses no state of its
// own, so one guard at a time is enough.
class ScrollRegionGuard {
 public:
  ScrollRegionGuard();
  ~ScrollRegionGuard();
  ScrollRegionGuard(const ScrollRegionGuard&) = delete;
  ScrollRegionGuard& operator=(const ScrollRegionGuard&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_CONSOLE_H_
