#include "app/hiMainForm_4F21E3C.h"

#include <cstring>

#include "platform/dialogs.h"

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

  // 7. The about window, a window of its own above this one; hidden until asked for.
  about_ = std::make_unique<TClassChildFormEx_4F2963C>(window);

  // 9. The settings panel.
  settings_ = std::make_unique<TClassChildGroupBox_4F16C40>(window);
}

TClassMainForm_4F21E3C::~TClassMainForm_4F21E3C() {
  // Children first, the window element last.
  settings_.reset();
  about_.reset();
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
