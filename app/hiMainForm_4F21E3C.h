// The main window unit: the root that owns every other unit and links their
// points together.
#pragma once
#include <memory>

#include "app/panels/greeting_agent.h"
#include "app/panels/hiChildFormEx_4F2963C.h"
#include "app/panels/hiChildPanel_4F272C4.h"
#include "folder/hiChildGroupBox_4F16C40.h"
#include "folder/settings_loader.h"
#include "folder/undo_chain.h"
#include "folder/picture_preview.h"
#include "platform/controls/forms.h"
#include "platform/points.h"

namespace qn {

class TClassMainForm_4F21E3C {
public:
  TClassMainForm_4F21E3C();
  ~TClassMainForm_4F21E3C();

  // Shows the window and runs the message loop until the program is left.
  int run();

  TopWindow& form() { return *form_; }
  TClassChildFormEx_4F2963C& about() { return *about_; }
  TClassChildGroupBox_4F16C40& settingsPanel() { return *settings_; }

  // The picture preview's entry, for the settings panel's onPicture and the
  // settings loader's iconarea_image reading.
  void doPreview(const Value& v) {
    if (preview_) preview_->doPreview(v);
  }

  static constexpr int kWidth = 368;
  static constexpr int kHeight = 329;
  static constexpr COLORREF kColour = 128;

private:
  // The window is made first and freed last.
  std::unique_ptr<TopWindow> form_;
  std::unique_ptr<GradientPanel> strip_;
  std::unique_ptr<GreetingAgent> greeting_;
  std::unique_ptr<SettingsLoader> loader_;
  std::unique_ptr<UndoChain> undo_;
  std::unique_ptr<PicturePreview> preview_;
  std::unique_ptr<TClassChildFormEx_4F2963C> about_;
  std::unique_ptr<TClassChildPanel_4F272C4> commandPanel_;
  std::unique_ptr<TClassChildGroupBox_4F16C40> settings_;
};

// The first command-line argument asks only for the information message.
bool isInfoSwitch(int argc, char** argv);
void showInfoMessage();

}  // namespace qn
