// The virtual drive manager: the drive row of the settings panel. A tick box
// and a letter box say whether and where Apply maps the chosen folder as a
// drive; choosing a drive in the drive box offers to remove its mapping.
#pragma once
#include <windows.h>

#include <string>

#include "drives/drive_list_box.h"
#include "platform/controls/controls.h"
#include "platform/points.h"

namespace qn {

class VirtualDriveManager {
public:
  // parent: the settings panel's group box; owner: the main window, which
  // owns the deletion question.
  VirtualDriveManager(HWND parent, HWND owner);

  // Read by Apply: 1 when the tick box is ticked, else 0.
  Value driveTicked() const;
  // The letter box's text ("Q:" at start).
  Value letter() const;
  // Apply's drive step: maps the letter box's letter onto the folder; 0 when
  // done, else the system's code of what stood in the way.
  unsigned long Create(const Value& folder);

private:
  void askToDelete(const Value& drive);

  HWND owner_;
  CheckBox tickBox_;
  DropDownList letterBox_;
  Label deleteLabel_;
  DriveListBox driveBox_;
  std::string driveToDelete_;    // the last drive the drive box reported
  std::string deletionCaption_;  // the question's caption for it
};

}  // namespace qn
