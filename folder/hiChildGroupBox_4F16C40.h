// The settings panel: the group box with every option row of the program. It
// owns the folder picker and the four editors, starts them from its buttons,
// shows what they report and offers the chosen folder's paths to its host.
#pragma once
#include <windows.h>

#include <memory>

#include "drives/virtual_drive_manager.h"
#include "folder/apply_chain.h"
#include "folder/editors/hiMultiElementEx_4ED7E2C.h"
#include "folder/editors/hiMultiElementEx_4EDEF34.h"
#include "folder/editors/hiMultiElementEx_4EE1CB4.h"
#include "folder/editors/hiMultiElementEx_4EE91D8.h"
#include "folder/editors/hiMultiElementEx_4EEA6BC.h"
#include "platform/controls/controls.h"
#include "platform/pictures/icon_holder_win.h"
#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

class TClassChildGroupBox_4F16C40 {
public:
  // host: the main window; the panel's box goes into it, and its dialogs and
  // message boxes belong to it.
  explicit TClassChildGroupBox_4F16C40(HWND host);
  ~TClassChildGroupBox_4F16C40();

  // work 0: the Apply chain
  void doApply(const Value& v = Value());
  // work 1-5: the chosen folder's current values, handed to the editors
  void doPicOpen(const Value& v);
  void doIcoOpen(const Value& v);
  void doTextColorOpen(const Value& v);
  void doTextBackgroundColorOpen(const Value& v);
  void doInfoTipOpen(const Value& v);
  // event 0: the folder field's new text, whenever it changes
  Event onFolder;
  // event 1: the picture path the picture editor reported (empty when cleared)
  Event onPicture;
  // vars 0-2: the folder picker's paths; empty before a folder is chosen
  Value DesktopIni() const { return picker_.WayDesktop_ini(); }
  Value FolderSysCommand() const { return picker_.WayFolderSys(); }
  Value FolderPath() const { return picker_.WayFolder(); }

  // The box the option rows are children of, for rows built elsewhere.
  GroupBox& box() { return *box_; }
  HWND host() const { return host_; }

  // Colours and fonts of the panel's rows.
  static constexpr COLORREF kMaroon = 128;
  static constexpr COLORREF kRed = 255;
  static constexpr COLORREF kOrange = 1017081;
  static constexpr COLORREF kCream = 15793151;
  static constexpr COLORREF kAqua = 16776960;
  static constexpr COLORREF kLightOrange = 9291260;
  static constexpr COLORREF kWhite = 16777215;
  static constexpr FontSpec kRegular{.size = 8};
  static constexpr FontSpec kBold{.size = 8, .bold = true};

private:
  // The background button: a warning first, then the dialog or the clearing.
  void askTextBackground();
  // Takes the colour behind the names out of the chosen folder's Desktop.ini,
  // with Apply's refusals, and says so when the file would not change.
  void removeTextBackground();
  // The icon preview shows the icon file the icon editor reported.
  void showIcon(const Value& path);

  HWND host_;
  // The box first, so that it goes last.
  std::unique_ptr<GroupBox> box_;
  std::unique_ptr<FlatButton> folderButton_;
  std::unique_ptr<Edit> folderField_;
  // The drive row, between the folder field and the picture row for Tab.
  std::unique_ptr<VirtualDriveManager> drives_;
  std::unique_ptr<FlatButton> pictureButton_;
  std::unique_ptr<Edit> pictureField_;
  std::unique_ptr<FlatButton> namesButton_;
  std::unique_ptr<Edit> namesSwatch_;
  std::unique_ptr<Label> iconCaption_;
  std::unique_ptr<ImageView> iconPreview_;
  std::unique_ptr<FlatButton> backgroundButton_;
  std::unique_ptr<Edit> backgroundSwatch_;
  std::unique_ptr<FlatButton> iconButton_;
  std::unique_ptr<Edit> comment_;
  std::unique_ptr<Label> commentCaption_;

  TClassMultiElementEx_4ED7E2C picker_;
  TClassMultiElementEx_4EDEF34 picture_;
  TClassMultiElementEx_4EEA6BC icon_;
  TClassMultiElementEx_4EE1CB4 textColor_;
  TClassMultiElementEx_4EE91D8 textBackground_;

  std::unique_ptr<ApplyChain> apply_;

  IconHolder iconHolder_;
  IniKey textBackgroundKey_;  // deleted when the warning is declined
};

}  // namespace qn
