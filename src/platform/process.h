// Running other programs: the one way Brackwen starts a process (ChildProcess), and what the
// front ends build on it: the user's editor and pager, and the desktop's opener of documents.
// process-posix.cc implements it for POSIX.
#ifndef BRACKWEN_PLATFORM_PROCESS_H_
#define BRACKWEN_PLATFORM_PROCESS_H_

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

// The full path of `program` found where the system looks for programs (PATH), or `program`
// itself when it names a file by its path and can be run; nothing when there is none.
std::optional<std::string> FindProgram(std::string_view program);

// Where a standard stream of a child process is connected.
struct ChildStream {
  enum Kind {
    kInherit,  // to the same as ours
    kNull,     // to nothing: no input, output discarded
    kFile,     // to the file `path`: read for input; for output created (only the user may read
               // it) or emptied
    kStream,   // to the open stream `stream` of ours, which the child shares (the terminal)
    kPipe,     // input only: what ChildProcess::WriteInput sends
  };
  Kind kind = kInherit;
  std::string path;
  std::FILE* stream = nullptr;
};

// What to run and how.
struct ChildSpec {
  std::string program;            // a path, or a name that FindProgram would find
  std::vector<std::string> args;  // the arguments after the program's own name
  ChildStream input;
  ChildStream output;
  ChildStream error;
  std::string directory;                 // where the child starts; empty: our current directory
  std::vector<std::string> environment;  // NAME=VALUE entries added to ours
  // The child takes the terminal (an editor, a pager): until it is waited for, the interrupt
  // and quit keys reach only the child, which gets them with the handling they had before we
  // changed it.
  bool takes_terminal = false;
  // The child starts with the system's default handling of every interrupt and none blocked,
  // whatever this process ignores (a test runner started in the background ignores Ctrl-C).
  bool default_interrupts = false;
};

// A process started from this one. Moving it moves the child; destroying it leaves a child that
// was not waited for running, unwatched.
class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;

  // Starts `spec`: 0, or the error number when the program could not be started.
  int Start(const ChildSpec& spec);
  // Sends `text` to the child's input (ChildStream::kPipe). False once the child has stopped
  // reading it (a pager that quit), which is no error of the child's.
  bool WriteInput(std::string_view text);
  // Ends the child's input; done by Wait too.
  void CloseInput();
  // The exit status when the child has ended (as Wait gives it), without waiting; nothing while
  // it runs.
  std::optional<int> Poll();
  // Waits for the child to end: its exit status, 128 + the signal number when a signal ended it
  // on POSIX, or -1 when there is no child (never started, or already waited for).
  int Wait();

  // What Stop asks of the child, as a user or the system would: an interrupt (Ctrl-C), a request
  // to terminate, the hang-up of its terminal, or the end it cannot refuse.
  enum class Request { kInterrupt, kTerminate, kHangUp, kKill };
  void Stop(Request request);

 private:
  // How a platform's file starts a child in ways of its own (cmd.exe, the desktop's opener).
  friend struct PlatformChild;
  struct State;
  std::unique_ptr<State> state_;
};

// How a shell command's standard output and error are connected.
enum class ChildOutput {
  kTerminal,  // both to `terminal` (the user's editor)
  kDiscard,   // both to nothing (the desktop opener, whose chatter is not ours to show)
};

// Runs `command`, a command line as the user writes it for the system's shell, with the
// arguments `args` after it (each passed as one word, however it is spelled), and waits for it;
// so a user's setting such as EDITOR="code --wait" works. The command takes the terminal:
// standard input is ours, and the interrupt and quit keys reach only it. Returns its exit
// status as ChildProcess::Wait does, or -1 when it could not be started.
int RunShellCommand(const std::string& command, const std::vector<std::string>& args,
                    ChildOutput output, std::FILE* terminal);

// Runs `command` as RunShellCommand does and writes `text` to its standard input (a pager).
// Its output goes to `terminal`. A pager that quits before reading everything is no error.
int PipeToShellCommand(const std::string& command, std::string_view text, std::FILE* terminal);

// The command that edits a text file when the user has named no editor: on POSIX the first of
// sensible-editor, editor, nano and vi that exists. Empty when there is none.
std::string DefaultEditorCommand();

// The command that pages through a text when the user has named no pager: on POSIX less, else
// more. Empty when there is none.
std::string DefaultPagerCommand();

// Whether the desktop has an opener for documents: on POSIX, a desktop session (DISPLAY or
// WAYLAND_DISPLAY) and xdg-open.
bool HasDocumentOpener();

// Starts the desktop's opener (xdg-open) on the document `path`, its output discarded, as
// `opener`: 0, or the error number. The opener's exit status says whether it found a program
// for the document; an opener still running has handed it to one. With `takes_terminal`, as
// for ChildSpec::takes_terminal: a front end in a terminal waits for it.
int StartDocumentOpener(const std::string& path, bool takes_terminal, ChildProcess& opener);

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_PROCESS_H_
