// The file remover: one file to the Recycle Bin through the shell's file
// operation. The shell may show its own messages and questions.
#pragma once
#include <windows.h>

#include <string>

#include "platform/points.h"

namespace qn {

struct FileRemoverSettings {
  HWND owner = nullptr;
  FILEOP_FLAGS flags = 0;
};

class FileRemover {
public:
  explicit FileRemover(const FileRemoverSettings& s) : settings_(s) {}
  // The value's text is the file. The shell's result: 0 when it went through,
  // ERROR_CANCELLED when the user answered No to a question of the shell.
  unsigned long remove(const Value& file);

private:
  FileRemoverSettings settings_;
};

// Why the shell's file operation failed, in words: its own codes (0x71 to
// 0x88, 0xB7, 0x402, 0x10000) come from before Win32 and mean something else
// as system codes, so they have words of their own here; any other code is
// the system's.
std::string fileOperationReason(unsigned long code);

}  // namespace qn
