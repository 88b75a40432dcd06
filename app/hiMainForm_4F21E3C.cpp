#include "app/hiMainForm_4F21E3C.h"

#include <cstring>

#include "platform/system/dialogs.h"

namespace qn {

bool isInfoSwitch(int argc, char** argv) {
  return argc > 1 && argv[1] && std::strcmp(argv[1], "/ih") == 0;
}

void showInfoMessage() {
  MessageBoxSettings s;
  s.owner = nullptr;
  s.text = "This program made by HiAsm.";
  s.caption = "HiAsm Info";
  s.flags = MB_OK;
  messageBox(s);
}

TClassMainForm_4F21E3C::TClassMainForm_4F21E3C() {
  // 1. The window: no caption, no sizing border, centred once its size is set.
  TopWindowSettings w;
  w.text = "Quillane v1.0";
  w.width = kWidth;
  w.height = kHeight;
  w.colour = kColour;
  w.frame = TopWindowSettings::Frame::None;
  w.icon = "ICON0";
  w.moveByBody = true;
  form_ = std::make_unique<TopWindow>(w);
  form_->setFont(FontSpec{});
  HWND window = form_->hwnd();

  // 2. The components: the greeting character is loaded and shown already.
  greeting_ = std::make_unique<GreetingAgent>();

  // 3. The gradient strip along the top, wider than the window (clipped).
  strip_ = std::make_unique<GradientPanel>(
      window, GradientSettings{.x = 0, .y = 0, .width = 390, .height = 10, .top = 0, .bottom = 255});

  // 4. The greeting's phrase and its two timers, started.
  greeting_->start();

  // 5. The settings loader: a chosen folder enables Apply and hands the
  // folder's current values to the settings panel (the picture to the preview
  // first). The undo chain works on the panel's folder.
  loader_ = std::make_unique<SettingsLoader>(SettingsLoaderLinks{
      .desktopIni = [this] { return settings_->DesktopIni(); },
      .doEnableApply = [this](const Value& v) { commandPanel_->doEnableApply(v); },
      .doPreview = [this](const Value& v) { doPreview(v); },
      .doPicOpen = [this](const Value& v) { settings_->doPicOpen(v); },
      .doIcoOpen = [this](const Value& v) { settings_->doIcoOpen(v); },
      .doTextColorOpen = [this](const Value& v) { settings_->doTextColorOpen(v); },
      .doTextBackgroundColorOpen = [this](const Value& v) { settings_->doTextBackgroundColorOpen(v); },
      .doInfoTipOpen = [this](const Value& v) { settings_->doInfoTipOpen(v); },
  });
  undo_ = std::make_unique<UndoChain>(window, [this] { return settings_->FolderPath(); });

  // 6. The preview image and its chain.
  preview_ = std::make_unique<PicturePreview>(*form_);

  // 7. The about window, a window of its own; hidden until asked for.
  about_ = std::make_unique<TClassChildFormEx_4F2963C>();

  // 8. The command panel along the bottom.
  commandPanel_ = std::make_unique<TClassChildPanel_4F272C4>(window);
  commandPanel_->onApply.link([this](const Value& v) { settings_->doApply(v); });
  commandPanel_->onExit.link([this](const Value&) { form_->close(); });
  commandPanel_->onAbout.link(about_->work("Do_Visible"));
  commandPanel_->onUndo.link([this](const Value& v) { undo_->run(v); });

  // 9. The settings panel; the pictures it reports go to the preview.
  settings_ = std::make_unique<TClassChildGroupBox_4F16C40>(window);
  settings_->onFolder.link([this](const Value& v) { loader_->onFolder(v); });
  settings_->onPicture.link([this](const Value& v) { doPreview(v); });

  // 10. Tab follows the window from top to bottom: the settings panel, made
  // after the command panel, goes before it.
  SetWindowPos(commandPanel_->hwnd(), settings_->box().hwnd(), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TClassMainForm_4F21E3C::~TClassMainForm_4F21E3C() {
  // Children first, the window element last.
  settings_.reset();
  commandPanel_.reset();
  about_.reset();
  preview_.reset();
  undo_.reset();
  loader_.reset();
  greeting_.reset();
  strip_.reset();
  form_.reset();
}

int TClassMainForm_4F21E3C::run() {
  ShowWindow(form_->hwnd(), SW_SHOWNORMAL);
  UpdateWindow(form_->hwnd());
  return runMessageLoop();
}

}  // namespace qn
