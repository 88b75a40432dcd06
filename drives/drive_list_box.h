// The drive list box: a drop-down list of the computer's drives, each with its
// volume label. It lists the drives again whenever Windows announces that a
// volume arrived or left, starts on the drive the program runs from, refuses a
// drive that is not ready, and reports the user's choice as "X:".
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/points.h"

namespace qn {

struct DriveListBoxSettings {
  Bounds at{};  // height: that of the closed box
  COLORREF colour = 0;
  COLORREF textColour = 0;
  FontSpec font{};
  bool flat = false;
  std::string hint{};
};

class DriveListBox {
public:
  DriveListBox(HWND parent, const DriveListBoxSettings& s);
  ~DriveListBox();

  // The user chose a drive in the opened list, or confirmed the one the
  // closed box shows with Enter: its upper-case letter and a colon.
  Event onDrive;
  // The current drive in the same form ("" while nothing is chosen).
  Value drive() const;

  // Lists the drives anew, keeping the current one when it is still there.
  void rebuild();

  HWND hwnd() const { return list_.hwnd(); }

private:
  class DeviceListener;

  void chosen();
  bool select(char letter);  // false when the letter is not listed
  char selectedLetter() const;

  DropDownList list_;
  std::vector<char> letters_;  // the drive of each item, upper case
  char current_ = 0;           // the drive the box shows
  std::unique_ptr<DeviceListener> listener_;
};

// The item text of a drive: its letter in lower case, a colon and, when it has
// one, its volume label in brackets.
std::string driveItemText(char letter, const std::string& label);

// A drive that is not ready: an empty disk drive (a removable or CD drive
// whose disk cannot be read). Other drives, mapped letters included, are.
bool driveReady(char letter);

}  // namespace qn
