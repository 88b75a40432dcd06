// The file remover: one file to the Recycle Bin through the shell's file
// operation. The shell may show its own messages; the program reports nothing.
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
  // The value's text is the file.
  void remove(const Value& file);

private:
  FileRemoverSettings settings_;
};

}  // namespace qn
