/*
 * Builds the drive row and joins its controls to the functions that map and unmap a letter. Apply
 * reads the tick and the letter, then calls Create, whose system code goes back to the caller to
 * be reported. A choice in the drive box runs through askToDelete instead, which asks, removes and
 * reports a failure itself. The letter to create and the drive to remove come from separate boxes,
 * so neither choice affects the other.
 */
#include "drives/virtual_drive_manager.h"

#include "drives/virtual_drive.h"
#include "platform/system/dialogs.h"
#include "platform/text_resource.h"

namespace qn {

namespace {
// COLORREF keeps red in its lowest byte: 1017081 is 0x0F84F9, so red 249, green 132, blue 15.
constexpr COLORREF kOrange = 1017081;
constexpr COLORREF kMaroon = 128;
}  // namespace

VirtualDriveManager::VirtualDriveManager(HWND parent, HWND owner)
    : owner_(owner),
      tickBox_(parent, CheckBoxSettings{.at = {110, 66, 55, 15},
                                        .caption = "Диск",
                                        .colour = kOrange,
                                        .textColour = 0,
                                        .font = {.size = 8},
                                        .checked = false,
                                        .hint = "Сделать выбранную папку виртуальным диском"}),
      letterBox_(parent, DropDownListSettings{.at = {165, 60, 40, 21},
                                              .items = textResourceLines("STR3"),
                                              .selected = 0,  // "Q:"
                                              .colour = kMaroon,
                                              .textColour = kOrange,
                                              .font = {.size = 8, .bold = true},
                                              .flat = true,
                                              .hint = "Выбор буквы для виртуального диска."}),
      deleteLabel_(parent, LabelSettings{.at = {210, 66, 84, 15},
                                         .caption = "Удалить диск > ",
                                         .colour = kOrange,
                                         .textColour = 0,
                                         .font = {.size = 8},
                                         .transparent = false,
                                         .align = LabelSettings::Align::Right}),
      driveBox_(parent, DriveListBoxSettings{.at = {295, 60, 40, 21},
                                             .colour = kMaroon,
                                             .textColour = kOrange,
                                             .font = {.size = 7, .bold = true},
                                             .flat = true,
                                             .hint = "Выбор виртуального диска для удаления"}) {
  // Linked once driveBox_ is built, so filling its list and selecting the starting drive cannot
  // raise the question.
  driveBox_.onDrive.link([this](const Value& v) { askToDelete(v); });
}

Value VirtualDriveManager::driveTicked() const { return Value(tickBox_.checked() ? 1 : 0); }

Value VirtualDriveManager::letter() const { return Value(letterBox_.text()); }

// The letter is read at the moment of the call. 0 also comes back when it already leads to this
// folder, so applying twice is no error.
unsigned long VirtualDriveManager::Create(const Value& folder) {
  return createVirtualDrive(letter().toText(), folder.toText());
}

void VirtualDriveManager::askToDelete(const Value& drive) {
  driveToDelete_ = drive.toText();
  deletionCaption_ = "Delet virtual drive " + driveToDelete_;
  // What the letter leads to as the question is put: only that is removed.
  const std::string seen = dosDeviceTarget(driveToDelete_);
  MessageBoxSettings question;
  question.owner = owner_;
  question.text = "Хотите удалить виртуальный диск " + driveToDelete_;
  question.caption = deletionCaption_;
  // No icon; "Нет" is the default, so a slip of Enter removes nothing.
  question.flags = MB_YESNO | MB_DEFBUTTON2;
  if (messageBox(question) != IDYES) return;
  // The letter the question named, whatever the box shows by now (its list may
  // have been rebuilt meanwhile).
  const std::string reason = deleteVirtualDrive(driveToDelete_, seen);
  // An empty reason means the mapping is gone; success shows no message.
  if (!reason.empty())
    warn(owner_, "Не удалось удалить диск " + driveToDelete_ + ".\nПричина: " + reason +
                     ".\nНичего не изменено.");
}

}  // namespace qn
