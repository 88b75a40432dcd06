// The command panel: the strip of four buttons along the bottom of the main
// window. Each button raises one event; the main window decides where it leads.
#pragma once
#include <windows.h>

#include <memory>

#include "platform/controls/controls.h"
#include "platform/controls/panel.h"
#include "platform/points.h"

namespace qn {

class TClassChildPanel_4F272C4 {
public:
  explicit TClassChildPanel_4F272C4(HWND mainWindow);

  // work 0: enables the Apply button unless the value is the integer 0
  void doEnableApply(const Value& v);
  // events 0, 1, 4, 5 (the other slots are connected to nothing)
  Event onApply;
  Event onExit;
  Event onAbout;
  Event onUndo;

  HWND hwnd() const { return panel_.hwnd(); }

private:
  PlainPanel panel_;
  std::unique_ptr<FlatButton> exit_, undo_, about_, apply_;
};

}  // namespace qn
