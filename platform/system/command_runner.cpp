#include "platform/system/command_runner.h"

#include <windows.h>

#include <vector>

#include "platform/system/file_names.h"
#include "platform/handles.h"
#include "platform/wide_text.h"

namespace qn {

std::string systemProgram(const char* fileName) {
  wchar_t buf[MAX_PATH + 1];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH + 1);
  if (n == 0 || n >= MAX_PATH + 1) return std::string();
  return withBackslash(utf8(buf, int(n))) + fileName;
}

namespace {
std::string readToEnd(HANDLE pipe) {
  std::string out;
  char buf[256];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  return out;
}

// Standard error is drained on a thread of its own: read one after the other,
// a command that fills the error pipe while we wait on the output pipe would
// never end.
DWORD WINAPI drainPipe(void* pipe) {
  readToEnd(static_cast<HANDLE>(pipe));
  return 0;
}
}  // namespace

CommandOutcome CommandRunner::run(const Value& commandLine) {
  CommandOutcome outcome;
  // Nothing to run: with a program file set, Windows would start it bare.
  std::string line = commandLine.toText();
  if (line.find_first_not_of(" \t") == std::string::npos) return outcome;

  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  sa.lpSecurityDescriptor = nullptr;

  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &sa, 0)) {
    outcome.error = GetLastError();
    return outcome;
  }
  KernelHandle outR(outRead), outW(outWrite);
  if (!CreatePipe(&errRead, &errWrite, &sa, 0)) {
    outcome.error = GetLastError();
    return outcome;
  }
  KernelHandle errR(errRead), errW(errWrite);
  // Our ends must not leak into the child, or the pipes never report their end.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = nullptr;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;

  const std::wstring wideLine = wide(line);
  std::vector<wchar_t> cmd(wideLine.begin(), wideLine.end());
  cmd.push_back(L'\0');
  char environment[101] = {0};  // an empty environment block (ANSI: no CREATE_UNICODE_ENVIRONMENT)
  std::wstring program = wide(settings_.program);

  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(program.empty() ? nullptr : program.c_str(),
                                cmd.data(), nullptr, nullptr, TRUE,
                                NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, environment, nullptr,
                                &si, &pi);
  if (!started) {  // the four pipe handles close with their owners
    outcome.error = GetLastError();
    return outcome;
  }
  outcome.started = true;
  KernelHandle process(pi.hProcess), thread(pi.hThread);
  outW.reset();
  errW.reset();

  KernelHandle drain(CreateThread(nullptr, 0, drainPipe, errRead, 0, nullptr));
  std::string output = readToEnd(outRead);
  if (drain) WaitForSingleObject(drain.get(), INFINITE);
  else readToEnd(errRead);

  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  outcome.exitCode = GetExitCodeProcess(process.get(), &code) ? code : DWORD(-1);
  process.reset();
  thread.reset();
  outR.reset();
  errR.reset();
  onOutput(Value(output));
  return outcome;
}

}  // namespace qn
