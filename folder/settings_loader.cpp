#include "folder/settings_loader.h"

namespace qn {

namespace {
const char kView[] = "{BE098140-A513-11D0-A3A4-00C04FD706EC}";
const char kShell[] = ".ShellClassInfo";
}  // namespace

SettingsLoader::SettingsLoader(SettingsLoaderLinks links)
    : links_(std::move(links)),
      picture_(IniKeySettings{.fileName = "", .section = kView, .key = "iconarea_image"}),
      icon_(IniKeySettings{.fileName = "", .section = kShell, .key = "IconFile"}),
      textColour_(IniKeySettings{.fileName = "", .section = kView, .key = "IconArea_Text",
                                 .mode = IniKeySettings::Mode::Integer}),
      textBackground_(IniKeySettings{.fileName = "", .section = kView, .key = "IconArea_TextBackground"}),
      infoTip_(IniKeySettings{.fileName = "", .section = kShell, .key = "InfoTip"}) {
  for (IniKey* k : {&picture_, &icon_, &textColour_, &textBackground_, &infoTip_})
    k->fileName = links_.desktopIni;
  // The picture goes to the preview first, then to the panel.
  picture_.onRead.link([this](const Value& v) { send(links_.doPreview, v); });
  picture_.onRead.link([this](const Value& v) { send(links_.doPicOpen, v); });
  icon_.onRead.link([this](const Value& v) { send(links_.doIcoOpen, v); });
  textColour_.onRead.link([this](const Value& v) { send(links_.doTextColorOpen, v); });
  textBackground_.onRead.link([this](const Value& v) { textBackgroundTest(v); });
  infoTip_.onRead.link([this](const Value& v) { send(links_.doInfoTipOpen, v); });
}

void SettingsLoader::onFolder(const Value& folder) {
  send(links_.doEnableApply, folder);
  picture_.read();
  icon_.read();
  textColour_.read();
  textBackground_.read();
  infoTip_.read();
}

void SettingsLoader::textBackgroundTest(const Value& read) {
  textBackgroundRead_ = read.toText();
  // An empty text is not handed on: the background editor keeps what it held.
  if (textBackgroundRead_.size() >= intToText(1).size())
    send(links_.doTextBackgroundColorOpen, Value(textBackgroundRead_));
}

}  // namespace qn
