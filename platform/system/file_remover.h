// The file remover: one file to the Recycle Bin through the shell's file
// operation. The shell may show its own messages and questions.
#pragma once
#include <windows.h>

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

}  // namespace qn
