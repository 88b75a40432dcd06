// The about window: the program's instructions, the maker's logo, and buttons
// for the maker's web page, a mail to the maker and closing. A second window
// of its own, built hidden with the main window; closing it only hides it, so
// it keeps its place and its scroll position for the next time.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/system/document_opener.h"
#include "platform/controls/forms.h"
#include "platform/points.h"

namespace qn {

class TClassChildFormEx_4F2963C {
public:
  TClassChildFormEx_4F2963C();

  // work 0: the integer 0 hides the window; any other value, or none, shows it,
  // brings it to the front and gives it the focus.
  void Do_Visible(const Value& v = Value());

  // The unit's work points by the names its point list gives them; a name it
  // does not have leads nowhere.
  Work work(const std::string& name);

  TopWindow& form() { return *form_; }

  static constexpr int kWidth = 356;
  static constexpr int kHeight = 476;
  static constexpr COLORREF kColour = 128;
  static constexpr COLORREF kPale = 9291260;  // 0x8DC5FC
  static constexpr const char* kSite = QN_SITE;
  static constexpr const char* kMail = "mailto: " QN_MAIL;

private:
  std::vector<std::string> workNames_;  // the point list, index order
  // The window is made first and freed last, after its controls.
  std::unique_ptr<TopWindow> form_;
  std::unique_ptr<ImageView> logo_;
  std::unique_ptr<GradientPanel> upperBar_;
  std::unique_ptr<Memo> text_;
  std::unique_ptr<GradientPanel> lowerBar_;
  std::unique_ptr<FlatButton> site_;
  std::unique_ptr<FlatButton> ok_;
  std::unique_ptr<FlatButton> mail_;
  std::unique_ptr<GradientPanel> bottomStrip_;
  Event toOpener_;  // the fork in front of the document opener
  DocumentOpener opener_;
};

}  // namespace qn
