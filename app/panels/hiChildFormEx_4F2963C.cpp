#include "app/panels/hiChildFormEx_4F2963C.h"

#include "platform/text_resource.h"

namespace qn {

namespace {
const FontSpec kButtonFont{.face = "MS Sans Serif", .size = 10, .bold = true};
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kOrange = 1017081;  // 0x0F84F9
}  // namespace

TClassChildFormEx_4F2963C::TClassChildFormEx_4F2963C() : workNames_(textResourceLines("STR2")) {
  // The window: a dialog frame with a close box only, centred, not shown yet;
  // a close request hides it. Not owned by the main window, so either of the
  // two can be in front.
  TopWindowSettings w;
  w.text = "About Quillane:";
  w.width = kWidth;
  w.height = kHeight;
  w.colour = kColour;
  w.frame = TopWindowSettings::Frame::Dialog;
  w.icon = "ICON0";  // the main window's icon
  w.hideOnClose = true;
  w.escapeCloses = true;  // the about window closes like a dialog
  form_ = std::make_unique<TopWindow>(w);
  form_->setFont(FontSpec{});
  HWND window = form_->hwnd();

  logo_ = std::make_unique<ImageView>(
      window, ImageViewSettings{.at = {115, 10, 120, 35}, .colour = 0xFFFFFF, .picture = "BITMAP0"});
  upperBar_ = std::make_unique<GradientPanel>(
      window, GradientSettings{.x = 15, .y = 50, .width = 325, .height = 20, .top = kColour, .bottom = kPale});
  text_ = std::make_unique<Memo>(window, MemoSettings{.at = {15, 70, 325, 300},
                                                      .text = textResource("STR1"),
                                                      .colour = kPale,
                                                      .textColour = 0,
                                                      .font = FontSpec{},
                                                      .readOnly = true,
                                                      .sunken = true});
  lowerBar_ = std::make_unique<GradientPanel>(
      window, GradientSettings{.x = 15, .y = 370, .width = 325, .height = 20, .top = kPale, .bottom = kColour});
  site_ = std::make_unique<FlatButton>(window, FlatButtonSettings{
      .at = {15, 405, 85, 25}, .caption = "Сайтец", .face = kColour, .textColour = kBlue,
      .font = kButtonFont, .value = Value(kSite),
      .hint = "Прогуляться на страничку программы в инэте"});
  ok_ = std::make_unique<FlatButton>(window, FlatButtonSettings{
      .at = {140, 405, 70, 25}, .caption = "Ok", .face = kColour, .textColour = kOrange,
      .font = kButtonFont, .hint = "Понятно вроде"});
  mail_ = std::make_unique<FlatButton>(window, FlatButtonSettings{
      .at = {255, 405, 85, 25}, .caption = "Мыльце", .face = kColour, .textColour = kBlue,
      .font = kButtonFont, .value = Value(kMail),
      .hint = "Намылить автору письмецо в конверте"});
  bottomStrip_ = std::make_unique<GradientPanel>(
      window, GradientSettings{.x = 0, .y = 435, .width = 350, .height = 10, .top = 255, .bottom = 0});

  // Links. Whatever reaches the fork goes to the document opener.
  toOpener_.link([this](const Value& v) { opener_.open(v); });
  site_->onClick.link([this](const Value& v) { toOpener_(v); });
  mail_->onClick.link([this](const Value& v) { toOpener_(v); });
  // The logo sends the fixed web address, whatever its click carries.
  logo_->onClick.link([this](const Value&) { toOpener_(Value(kSite)); });
  // Ok asks the window to close, which hides it.
  ok_->onClick.link([this](const Value&) { PostMessageA(form_->hwnd(), WM_CLOSE, 0, 0); });
}

void TClassChildFormEx_4F2963C::Do_Visible(const Value& v) {
  if (!v.isYes()) {
    form_->hide();
    return;
  }
  // Showing a window already shown only brings it to the front.
  form_->show();
}

Work TClassChildFormEx_4F2963C::work(const std::string& name) {
  const Work points[] = {[this](const Value& v) { Do_Visible(v); }};
  for (size_t i = 0; i < workNames_.size() && i < std::size(points); ++i)
    if (workNames_[i] == name) return points[i];
  return [](const Value&) {};
}

}  // namespace qn
