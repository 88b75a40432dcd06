#include "folder/editors/hiMultiElementEx_4EDEF34.h"

#include "folder/desktop_ini.h"

namespace qn {

TClassMultiElementEx_4EDEF34::TClassMultiElementEx_4EDEF34(HWND owner)
    : owner_(owner),
      image_(textKey(kFolderView, "iconarea_image")) {
  linkEditorKey(image_, DataDesktop_ini, &held_);
}

void TClassMultiElementEx_4EDEF34::Picture(const Value&) {
  if (!dialog_)
    dialog_ = std::make_unique<OpenFileDialog>(OpenFileSettings{
        .owner = owner_, .title = "Open Dialog",
        .filter = "All pic|*.jpg;*.gif;*.bmp|All files|*.*", .initialFolder = ".",
        .fileName = "nul"});
  std::string path;
  if (dialog_->run(path)) {
    held_ = Value(path);
    OnPicture(held_);
    return;
  }
  held_ = Value();
  OnPicture(Value());
  OnPictureChange(Value());
}

void TClassMultiElementEx_4EDEF34::DoPicture(const Value& v) { image_.write(v); }

void TClassMultiElementEx_4EDEF34::onPicOpen(const Value& v) {
  held_ = v;
  OnPicture(v);
}

}  // namespace qn
