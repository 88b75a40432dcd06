// The drive list box: a drop-down list of the computer's drives, each with its
// volume label. It lists the drives again whenever Windows announces that a
// volume arrived or left, starts on the drive the program runs from, refuses a
// drive that is not ready, and reports the user's choice as "X:".
#pragma once
#include <memory>
#include <string>

#include "platform/points.h"
#include "platform/window.h"

namespace qn {

struct DriveListBoxSettings {
  int x = 0, y = 0, width = 0, height = 0;  // height of the closed box
  COLORREF colour = 0;
  FontSpec font{};
  COLORREF fontColour = 0;
  std::string hint{};
};

class DriveListBox : public Window {
public:
  DriveListBox(HWND parent, const DriveListBoxSettings& s);
  ~DriveListBox() override;

  // The user chose another drive: its upper-case letter and a colon.
  Event onDrive;
  // The current drive in the same form ("" while the list is empty).
  Value drive() const;

  // Lists the drives anew, keeping the current one when it is still there.
  void rebuild();

protected:
  HBRUSH onCtlColor(HDC dc) override;
  void onCommand(WORD code) override;

private:
  class DeviceListener;

  bool select(char letter);  // false when the letter is not listed
  char selectedLetter() const;

  DriveListBoxSettings settings_;
  SolidBrush background_;
  char current_ = 0;  // the drive the box shows, upper case
  std::unique_ptr<DeviceListener> listener_;
};

// The item text of a drive: its letter in lower case, a colon and, when it has
// one, its volume label in brackets.
std::string driveItemText(char letter, const std::string& label);

// A drive that is not ready: an empty disk drive (a removable or CD drive
// whose volume cannot be read). Other drives, mapped letters included, are.
bool driveReady(char letter);

}  // namespace qn
