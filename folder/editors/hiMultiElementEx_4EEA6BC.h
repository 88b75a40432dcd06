// The icon editor: holds the icon file chosen for the folder, lets the user
// pick one, and writes it into the folder's Desktop.ini when told to.
#pragma once
#include <windows.h>

#include <memory>

#include "platform/system/dialogs.h"
#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

class TClassMultiElementEx_4EEA6BC {
public:
  // owner: the window the open-file dialog belongs to.
  explicit TClassMultiElementEx_4EEA6BC(HWND owner);

  // work 0: the open-file dialog; OK takes the file up
  void Ico(const Value& v = Value());
  // work 1: writes IconFile, then IconIndex: the value as an integer; with no
  // value, the index read with the icon file while that file is held
  void DoIco(const Value& v = Value());
  // work 2: takes a path up (the folder's current one) and reads the icon's
  // index beside it
  void onIcoOpen(const Value& v);
  // event 0: the icon path just taken up
  Event EventFolder;
  // var 0: the held icon path
  Value WayIco() const { return held_; }
  // 1 when the held icon was chosen in the dialog, 0 when it came with the
  // folder (onIcoOpen)
  Value WayChosen() const { return Value(chosen_ ? 1 : 0); }
  // data 0: the Desktop.ini to write to
  Var iniIco;

private:
  HWND owner_;
  Value held_;  // in the form it came in
  std::unique_ptr<OpenFileDialog> dialog_;  // made at first use, then kept
  IniKey iconFile_;
  IniKey iconIndex_;
  // The IconIndex read with the folder's icon file: an icon inside a library
  // keeps its number until the user chooses another file.
  bool keepReadIndex_ = false;
  bool chosen_ = false;
  int readIndex_ = 0;
};

}  // namespace qn
