// The undo chain of the main window: takes the system mark off the chosen
// folder and sends its Desktop.ini to the Recycle Bin. It never deletes the
// file for good: where the Recycle Bin cannot take it, the shell asks first,
// and a file that stays is reported, as is a mark that stays.
#pragma once
#include <windows.h>

#include <string>

#include "platform/system/command_runner.h"
#include "platform/system/file_remover.h"
#include "platform/points.h"

namespace qn {

class UndoChain {
public:
  // folderPath: the settings panel's FolderPath, read when needed.
  UndoChain(HWND owner, Var folderPath);

  // The Undo button was pressed.
  void run(const Value& v = Value());

private:
  HWND owner_;
  Var folderPath_;
  std::string command_;  // the last undo command, from building it to running it
  CommandRunner runner_;
  FileRemover remover_;
};

}  // namespace qn
