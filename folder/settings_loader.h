// The settings loader of the main window: when a folder is chosen it enables
// Apply and hands the five current values of the folder's Desktop.ini to the
// settings panel (the picture to the preview first).
#pragma once
#include <string>

#include "platform/system/ini_key.h"
#include "platform/points.h"

namespace qn {

struct SettingsLoaderLinks {
  Var desktopIni{};  // the settings panel's DesktopIni, read for every read
  Work doEnableApply{};
  Work doPreview{};
  Work doPicOpen{};
  Work doIcoOpen{};
  Work doTextColorOpen{};
  Work doTextBackgroundColorOpen{};
  Work doInfoTipOpen{};
};

class SettingsLoader {
public:
  explicit SettingsLoader(SettingsLoaderLinks links);

  // The settings panel's onFolder, with the folder path.
  void onFolder(const Value& folder);

private:
  void textBackgroundTest(const Value& read);

  SettingsLoaderLinks links_;
  IniKey picture_, icon_, textColour_, textBackground_, infoTip_;
  std::string textBackgroundRead_;  // the last IconArea_TextBackground text read
};

}  // namespace qn
