// Runs a command line without a window, collects what it writes to its
// standard output, and waits for it to end.
#pragma once
#include <string>

#include "platform/points.h"

namespace qn {

struct CommandRunnerSettings {
  // The program file to start, as a full path. Empty: Windows looks the first
  // word of the command line up by its usual rules for a bare name.
  std::string program;
};

// How a command went: it did not start (error: the system's code), or it ran
// and ended with its exit code.
struct CommandOutcome {
  bool started = false;
  unsigned long error = 0;
  unsigned long exitCode = 0;
  bool succeeded() const { return started && exitCode == 0; }
};

class CommandRunner {
public:
  explicit CommandRunner(const CommandRunnerSettings& s = {}) : settings_(s) {}

  // Raised after the command has ended, with its standard output.
  Event onOutput;

  // The value's text is the command line. Blocks until the command has ended.
  // An empty line, or one of blanks only, starts nothing and reports nothing
  // (its outcome: not started, no error).
  CommandOutcome run(const Value& commandLine);

private:
  CommandRunnerSettings settings_;
};

// A program of the Windows system folder, as a full path.
std::string systemProgram(const char* fileName);

// The attribute commands start attrib.exe from the system folder by its full
// path: with a bare name Windows would look in the program's folder and the
// current folder first, where a folder being customised could plant one.
inline CommandRunnerSettings attribRunner() { return CommandRunnerSettings{systemProgram("attrib.exe")}; }

}  // namespace qn
