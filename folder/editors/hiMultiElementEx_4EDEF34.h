// The picture editor: holds the background picture chosen for the folder,
// announces every change of it, and writes it into the folder's Desktop.ini
// when told to. Cancelling its dialog is how the picture is taken away.
#pragma once
#include <windows.h>

#include <memory>

#include "platform/system/dialogs.h"
#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

class TClassMultiElementEx_4EDEF34 {
public:
  // owner: the window the open-file dialog belongs to.
  explicit TClassMultiElementEx_4EDEF34(HWND owner);

  // work 0: the open-file dialog; OK takes the file up, Cancel clears the picture
  void Picture(const Value& v = Value());
  // work 1: writes iconarea_image
  void DoPicture(const Value& v = Value());
  // work 2: takes a path up (the folder's current one)
  void onPicOpen(const Value& v);
  // event 0: the held path whenever it is set or cleared (nothing when cleared)
  Event OnPicture;
  // event 1: a cancelled dialog has cleared the picture
  Event OnPictureChange;
  // data 0: the Desktop.ini to write to
  Var DataDesktop_ini;
  // The held picture path, as DoPicture writes it.
  Value WayPicture() const { return held_; }

private:
  HWND owner_;
  Value held_;  // in the form it came in
  std::unique_ptr<OpenFileDialog> dialog_;  // made at first use, then kept
  IniKey image_;
};

}  // namespace qn
