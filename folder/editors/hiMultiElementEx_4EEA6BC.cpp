#include "folder/editors/hiMultiElementEx_4EEA6BC.h"

#include "folder/desktop_ini.h"

namespace qn {

TClassMultiElementEx_4EEA6BC::TClassMultiElementEx_4EEA6BC(HWND owner)
    : owner_(owner),
      iconFile_(textKey(kShellClassInfo, "IconFile")),
      iconIndex_({.fileName = "", .section = kShellClassInfo, .key = "IconIndex",
                  .mode = IniKeySettings::Mode::Integer}) {
  linkEditorKey(iconFile_, iniIco, &held_);
  // The index has no value input: it comes with the call.
  linkEditorKey(iconIndex_, iniIco);
  iconIndex_.onRead.link([this](const Value& v) { readIndex_ = v.toInt(); });
}

void TClassMultiElementEx_4EEA6BC::Ico(const Value&) {
  if (!dialog_)
    dialog_ = std::make_unique<OpenFileDialog>(OpenFileSettings{
        .owner = owner_, .title = "Open Dialog", .filter = "All", .initialFolder = ".",
        .fileName = "nul"});
  std::string path;
  if (!dialog_->run(path)) return;  // a cancel keeps what is held
  held_ = Value(path);
  chosen_ = true;
  keepReadIndex_ = false;  // a chosen file is shown from its first icon
  EventFolder(held_);
}

void TClassMultiElementEx_4EEA6BC::DoIco(const Value& v) {
  iconFile_.write(v);
  iconIndex_.write(keepReadIndex_ && v.isNone() ? Value(readIndex_) : v);
}

void TClassMultiElementEx_4EEA6BC::onIcoOpen(const Value& v) {
  held_ = v;
  chosen_ = false;
  readIndex_ = 0;
  iconIndex_.read();
  keepReadIndex_ = true;
  EventFolder(v);
}

}  // namespace qn
