// What Brackwen needs of the operating system for the process as a whole: its own file, the
// current directory, the calendar, interrupts that end a run in an orderly way, files that take
// the place of others only when complete, and the system's texts for its error numbers.
//
// The platform layer is the lowest of all: it includes nothing of Brackwen's. Each header in
// src/platform names no type of any one system; platform-posix.cc implements this one for
// POSIX, and a port adds its own implementation beside it (platform-win32.cc). The other
// headers: files.h (whole files, temporary files, paths), process.h (running programs),
// console.h (the terminal).
#ifndef BRACKWEN_PLATFORM_PLATFORM_H_
#define BRACKWEN_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

// The program's arguments as UTF-8 texts, its own name first: `argv` as it is on POSIX; on
// Windows the system's UTF-16 command line, split into words as the C runtime splits it (the
// C runtime's `argv` holds them in the system's code page, where "café" may not fit).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The program's name as messages and the usage text show it, from its first argument: on POSIX
// the argument as typed; on Windows, which gives the whole path of the program's file, the file
// name without its directory and without ".exe" (as a user types it in cmd.exe).
std::string ProgramName(std::string_view argv0);

// The value of the environment variable `name` as UTF-8; "" when it is not set.
std::string EnvironmentVariable(const char* name);

// The system's text for the error number `error` (an errno value), e.g. "No space left on
// device".
std::string SystemErrorText(int error);

// The full path of the running program's file; `argv0` (or "" without one) when the system
// does not tell.
std::string ExecutablePath(const char* argv0);

// The current working directory; "" when the system cannot tell.
std::string CurrentDirectory();

// The calendar year now, in universal time.
int CurrentYearUtc();

// The shell in which the user types the command lines that Brackwen shows (the one that repeats
// an import): a POSIX shell, or cmd.exe on Windows.
enum class UserShell { kPosix, kCmd };
UserShell CommandShell();

// The name under which the SQLite ODBC driver registers itself with the system's driver manager:
// "SQLite3" on Debian (libsqliteodbc), "SQLite3 ODBC Driver" on Windows (the driver's installer).
const char* SqliteDriverName();

// Overwrites the characters of `secret`, the unused part of its buffer included, and empties
// it. For passwords, which should not stay in memory after use; copies that a library made
// are out of its reach.
void WipeSecret(std::string& secret);

// Adds `c` to `secret`, moving to a larger buffer by hand so that the old one is wiped rather
// than left behind by the string's own growth.
void AppendSecret(std::string& secret, char c);

// While an object of this class lives, an interrupt (Ctrl-C), a request to terminate and the
// hang-up of the terminal do not end the process: they are only noted, for InterruptRequested,
// and a blocking read of the terminal returns early, so that the run can end itself and clean
// up. A second one that comes before the first was acknowledged ends the process at once, as
// the signal would have, after writing the text of SetForcedExitText to standard error and
// removing the file of an unfinished ReplacementFile. Signals that were ignored when the guard
// was made (nohup) stay ignored. A write beyond the file size limit fails with an error number
// rather than ending the process. One guard at a time; the destructor restores the handling
// that was there before.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Whether an interrupt has come that was not acknowledged. Cheap enough for every row.
bool InterruptRequested();
// The run is ending because of the interrupts so far; a later one is a new request.
void AcknowledgeInterrupt();
// Notes an interrupt as the first Ctrl-C would, for a user who asked to stop in another way (the
// close box of a window); none when one is already waiting to be acted on. Never ends the
// process. Any thread may call it.
void RequestInterrupt();
// Whether any interrupt has come while the current guard lives.
bool WasInterrupted();
// Waits until the terminal behind `stream` has input to read, or an interrupt comes; true when
// there is input (or an error that the read will report), false for an interrupt. An interrupt
// that comes just before the wait is not missed. `stream` must be unbuffered (see
// MakeUnbuffered), since what a buffer holds is not seen; a stream without a file descriptor is
// always ready.
bool WaitForInput(std::FILE* stream);
// Reads of `stream` take what has arrived and no more, so that WaitForInput sees all of it.
// Call it before the stream is first read.
void MakeUnbuffered(std::FILE* stream);
// For a thread that works beside the one that talks to the user and never waits for input:
// interrupts are no longer delivered to it, so that they reach the thread whose wait they must
// break (WaitForInput). Call it first on that thread.
void KeepInterruptsFromThisThread();
// The text, at most 255 bytes, that a forced end writes first (what gives the terminal back);
// empty for none.
void SetForcedExitText(std::string_view text);

// 0 when a file `path` can be created, or can take the place of what is there now by renaming:
// nothing, a symbolic link (the link is replaced, never its target) or a regular file that the
// user may write, in a folder the user may write. Otherwise the error number that says why.
int CheckReplaceable(const std::string& path);

// A new file that is written whole before it takes the place of another, so that the other is
// never seen half written, and a run that stops leaves it as it was.
class ReplacementFile {
 public:
  ReplacementFile();
  // Removes the file unless it was moved into place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the new, empty file in the folder of `target`, named after it, with the
  // permissions of `target` when that is a regular file and those of any new file otherwise.
  // 0 or the error number.
  int Create(const std::string& target);
  // Appends `size` bytes. 0 or the error number; `written` is what reached the file either way.
  int Write(const char* data, std::size_t size, std::size_t& written);
  // Cuts the file to its first `size` bytes. 0 or the error number.
  int Truncate(std::uint64_t size);
  // Closes the file (after writing it through to the disk when `durable`) and renames it to
  // `path`, replacing whatever has that name (a symbolic link itself, never its target), or with
  // `replace` false only when nothing has it: EEXIST otherwise, whatever came there since it was
  // last looked at (the system renames without replacing in one step).
  // 0 or the error number; the file is then closed and still in its temporary place.
  int MoveTo(const std::string& path, bool durable, bool replace = true);
  // MoveTo without replacing, to the first free name of `stem` + `extension`, `stem` + "-2" +
  // `extension`, `stem` + "-3" + `extension` and so on: 0 with that name in `chosen`, or the
  // error number (EEXIST when a hundred names are taken).
  int MoveToFreeName(const std::string& stem, const std::string& extension, bool durable,
                     std::string& chosen);
  // Closes and removes the file.
  void Remove();

 private:
  // Creates and opens the file `path` for `target` (see Create) and registers it to be removed
  // when the process is ended: 0, EEXIST when something has that name, or the error number.
  int CreateNew(const std::string& path, const std::string& target);

  struct State;
  std::unique_ptr<State> state_;
};

// What ReplacementFile puts between the name of the file it replaces and its process id:
// "shop.data.tmp-1234" (and "shop.data.tmp-1234-1" when that was taken).
inline constexpr std::string_view TEMPORARY_INFIX = ".tmp-";

// A temporary file of a ReplacementFile for `target` that an earlier process left behind.
struct LeftTemporary {
  std::string path;
  long pid = 0;  // the process that made it
};

// The temporary files of ReplacementFile for `target` (in its folder) whose process is no
// longer running: a process that was killed could not remove its own.
std::vector<LeftTemporary> LeftTemporaries(const std::string& target);

// This process's id.
long CurrentProcessId();

// Whether a process with the id `pid` is running; true when the system cannot tell.
bool ProcessRunning(long pid);

// An exclusive lock on a file, held from Acquire until Release or destruction, so that two
// processes never do the same work at once. The system's own lock (flock, LockFileEx): it goes
// with the process, however that ends, so a killed process leaves no lock behind, only its
// file, which the next Acquire takes over.
class FileLock {
 public:
  FileLock();
  // Releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates or opens the file `path`, locks it without waiting, and writes `content` into it
  // (what names the process that holds it). 0 when locked; EAGAIN when another process holds
  // the lock, with what its file says in `holder`; another error number when the file cannot be
  // made or locked.
  int Acquire(const std::string& path, std::string_view content, std::string& holder);
  // Removes the file and releases the lock; nothing when none is held.
  void Release();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_PLATFORM_H_
