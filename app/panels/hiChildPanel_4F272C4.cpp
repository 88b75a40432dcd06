#include "app/panels/hiChildPanel_4F272C4.h"

namespace qn {

namespace {
// What the four buttons share: a red face, a black bold caption over a
// gradient picture whose top-left colour shows as the system button face.
FlatButtonSettings commandButton(int left, const char* caption, const char* hint,
                                 const char* picture, bool frame, bool enabled) {
  return FlatButtonSettings{.at = {left, 15, 85, 20},
                            .caption = caption,
                            .face = 255,
                            .textColour = 0,
                            .font = {.size = 10, .bold = true},
                            .picture = picture,
                            .pictureAt = FlatButtonSettings::PictureAt::Fixed,
                            .pictureLeft = 2,
                            .pictureTop = 0,
                            .key = FlatButtonSettings::Key::SystemFace,
                            .frame = frame,
                            .frameColour = 255,
                            .enabled = enabled,
                            .value = Value(),
                            .hint = hint};
}
}  // namespace

TClassChildPanel_4F272C4::TClassChildPanel_4F272C4(HWND mainWindow)
    : panel_(mainWindow, PlainPanelSettings{.at = {0, 285, 368, 44},
                                       .colour = 128,
                                       .font = {.size = 8},
                                       .dockBottom = true}) {
  HWND p = panel_.hwnd();
  // Made in this order; Tab follows them left to right (below).
  exit_ = std::make_unique<FlatButton>(
      p, commandButton(15, "Свалить", "Выход из программы", "BITMAP4", true, true));
  undo_ = std::make_unique<FlatButton>(
      p, commandButton(185, "Задняя",
                       "Отменить настройки выбранной папки и вернуть стандартные значения",
                       "BITMAP3", true, true));
  about_ = std::make_unique<FlatButton>(
      p, commandButton(100, "Че-как", "О том, о сем", "BITMAP2", false, true));
  // Disabled until a folder is chosen.
  apply_ = std::make_unique<FlatButton>(
      p, commandButton(270, "Попрет", "Применить сделанные настройки к выбранной папке",
                       "BITMAP1", true, false));
  // Tab goes from left to right: "Че-как" before "Задняя".
  SetWindowPos(about_->hwnd(), exit_->hwnd(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  apply_->onClick.link([this](const Value&) { onApply(); });
  exit_->onClick.link([this](const Value&) { onExit(); });
  about_->onClick.link([this](const Value&) { onAbout(); });
  undo_->onClick.link([this](const Value&) { onUndo(); });
}

void TClassChildPanel_4F272C4::doEnableApply(const Value& v) { apply_->setEnabled(v.isYes()); }

}  // namespace qn
