#include "folder/hiChildGroupBox_4F16C40.h"

#include "folder/desktop_ini.h"
#include "platform/system/dialogs.h"
#include "platform/system/file_names.h"

namespace qn {

namespace {
const char kNothingChosen[] = "Не выбрано";

// The option buttons: red faces, cream bold captions, a glyph beside the caption.
FlatButtonSettings optionButton(Bounds at, const char* caption, const char* glyph,
                                const char* hint) {
  using TC = TClassChildGroupBox_4F16C40;
  return {.at = at,
          .caption = caption,
          .face = TC::kRed,
          .textColour = TC::kCream,
          .font = TC::kBold,
          .picture = glyph,
          .pictureAt = FlatButtonSettings::PictureAt::BesideCaption,
          .value = Value(),
          .hint = hint};
}

FlatButtonSettings framed(FlatButtonSettings s, COLORREF line) {
  s.frame = true;
  s.frameColour = line;
  return s;
}

// The read-only fields and colour swatches: flat, nothing to type into, so
// Tab passes them by.
EditSettings field(Bounds at, const char* text, COLORREF colour, COLORREF textColour) {
  return {.at = at,
          .text = text,
          .colour = colour,
          .textColour = textColour,
          .font = TClassChildGroupBox_4F16C40::kRegular,
          .readOnly = true,
          .border = EditSettings::Border::Flat,
          .tabStop = false,
          .hint = ""};
}

// The captions that show the box's maroon behind their orange text.
LabelSettings caption(Bounds at, const char* text) {
  using TC = TClassChildGroupBox_4F16C40;
  return {.at = at,
          .caption = text,
          .colour = GetSysColor(COLOR_BTNFACE),
          .textColour = TC::kOrange,
          .font = TC::kBold,
          .transparent = true,
          .align = LabelSettings::Align::Left,
          .hint = ""};
}
}  // namespace

TClassChildGroupBox_4F16C40::TClassChildGroupBox_4F16C40(HWND host)
    : host_(host),
      picker_(host),
      picture_(host),
      icon_(host),
      textBackgroundKey_(textKey(kFolderView, "IconArea_TextBackground")) {
  // The controls, in the order Tab walks them.
  box_ = std::make_unique<GroupBox>(
      host, GroupBoxSettings{.at = {10, 20, 346, 262},
                             .caption = "QUILLANE 1.0",
                             .colour = kMaroon,
                             .textColour = kRed,
                             .font = {.size = 8, .bold = true, .italic = true}});
  HWND b = box_->hwnd();
  folderButton_ = std::make_unique<FlatButton>(
      b, optionButton({10, 40, 90, 40}, "ПАПКА >>", "BITMAP9", "Выбор папки для работы"));
  folderField_ =
      std::make_unique<Edit>(b, field({110, 40, 225, 20}, kNothingChosen, kOrange, kAqua));
  drives_ = std::make_unique<VirtualDriveManager>(b, host);
  pictureButton_ = std::make_unique<FlatButton>(
      b, framed(optionButton({10, 115, 90, 20}, "Картинка >>", "BITMAP7",
                             "Выбор картинки-фона для выбранной папки"),
                8388736));
  pictureField_ =
      std::make_unique<Edit>(b, field({110, 115, 225, 20}, kNothingChosen, kOrange, kAqua));
  namesButton_ = std::make_unique<FlatButton>(
      b, optionButton({10, 145, 90, 20}, "Цвет имён >>", "BITMAP8",
                      "Цвет, которым будут отображены названия файлов и подпапок в выбранной "
                      "папке"));
  namesSwatch_ = std::make_unique<Edit>(b, field({110, 145, 60, 20}, "", 0, 0));
  iconCaption_ = std::make_unique<Label>(b, caption({245, 145, 33, 17}, "Icon:"));
  iconPreview_ = std::make_unique<ImageView>(
      b, ImageViewSettings{.at = {283, 145, 50, 50}, .colour = kOrange, .hint = ""});
  backgroundButton_ = std::make_unique<FlatButton>(
      b, optionButton({10, 175, 90, 20}, "Цвет фона >>", "BITMAP6",
                      "Цвет фона под названиями файлов и подпапок в выбранной папке"));
  backgroundSwatch_ = std::make_unique<Edit>(b, field({110, 175, 60, 20}, "", kWhite, 0));
  iconButton_ = std::make_unique<FlatButton>(
      b, framed(optionButton({185, 175, 90, 20}, "Иконка >>", "BITMAP5",
                             "Выбор иконки для папки"),
                kRed));
  comment_ = std::make_unique<Edit>(
      b, EditSettings{.at = {10, 220, 325, 20},
                      .text = "",
                      .colour = kLightOrange,
                      .textColour = kRed,
                      .font = kBold,
                      .readOnly = false,
                      .border = EditSettings::Border::Sunken,
                      .hint = "Комментарий при наведении мыши (введите текст)"});
  commentCaption_ = std::make_unique<Label>(
      b, caption({15, 245, 312, 17}, "Комментарий при наведении мыши (введите текст)"));

  // Every Desktop.ini access goes to the chosen folder's file.
  Var desktopIni = [this] { return picker_.WayDesktop_ini(); };
  picture_.DataDesktop_ini = desktopIni;
  icon_.iniIco = desktopIni;
  textColor_.DataDesktop_ini = desktopIni;
  textBackground_.DataDesktop_ini = desktopIni;
  textBackgroundKey_.fileName = desktopIni;

  // Folder: the button asks, the field shows, its change is the panel's news.
  folderButton_->onClick.link([this](const Value&) { picker_.Folder(); });
  picker_.EventFolder.link([this](const Value& v) { folderField_->setText(v.toText()); });
  folderField_->onChange.link([this](const Value& v) { onFolder(v); });

  // Picture.
  pictureButton_->onClick.link([this](const Value&) { picture_.Picture(); });
  picture_.OnPicture.link([this](const Value& v) {
    pictureField_->setText(v.toText());
    onPicture(v);
  });
  picture_.OnPictureChange.link([this](const Value&) { pictureField_->setText(kNothingChosen); });

  // Colour of the names.
  namesButton_->onClick.link([this](const Value&) { textColor_.TextColor(); });
  textColor_.Color.link([this](const Value& v) { namesSwatch_->setColour(COLORREF(v.toInt())); });

  // Colour behind the names.
  backgroundButton_->onClick.link([this](const Value&) { askTextBackground(); });
  textBackground_.TBColor.link(
      [this](const Value& v) { backgroundSwatch_->setColour(COLORREF(v.toInt())); });

  // Icon.
  iconButton_->onClick.link([this](const Value&) { icon_.Ico(); });
  icon_.EventFolder.link([this](const Value& v) { showIcon(v); });

  // Apply: every editor writes, then the comment and the signature; the file
  // is hidden, the folder marked, and a drive mapped when the tick asks.
  apply_ = std::make_unique<ApplyChain>(ApplyLinks{
      .DoPicture = [this](const Value& v) { picture_.DoPicture(v); },
      .doTextColor = [this](const Value& v) { textColor_.doTextColor(v); },
      .doTextBackgroundColor = [this](const Value& v) { textBackground_.doTextBackgroundColor(v); },
      .DoIco = [this](const Value& v) { icon_.DoIco(v); },
      .iconChosen = [this] { return icon_.WayChosen(); },
      .desktopIni = desktopIni,
      .comment = [this] { return Value(comment_->text()); },
      .folderSysCommand = [this] { return picker_.WayFolderSys(); },
      .driveTicked = [this] { return drives_->driveTicked(); },
      .folderText = [this] { return Value(folderField_->text()); },
      .createDrive = [this](const Value& v) { return drives_->Create(v); },
      .driveLetter = [this] { return drives_->letter(); },
      .folderPath = [this] { return picker_.WayFolder(); },
      .owner = host_,
  });
}

TClassChildGroupBox_4F16C40::~TClassChildGroupBox_4F16C40() = default;

void TClassChildGroupBox_4F16C40::doApply(const Value& v) { apply_->doApply(v); }
void TClassChildGroupBox_4F16C40::doPicOpen(const Value& v) { picture_.onPicOpen(v); }
void TClassChildGroupBox_4F16C40::doIcoOpen(const Value& v) { icon_.onIcoOpen(v); }
void TClassChildGroupBox_4F16C40::doTextColorOpen(const Value& v) { textColor_.onTextColorOpen(v); }
void TClassChildGroupBox_4F16C40::doTextBackgroundColorOpen(const Value& v) {
  textBackground_.onTextBackgroundColorOpen(v);
}
void TClassChildGroupBox_4F16C40::doInfoTipOpen(const Value& v) { comment_->setText(v.toText()); }

void TClassChildGroupBox_4F16C40::askTextBackground() {
  int answer = messageBox({.owner = host_,
                           .text = "Фон под названиями файлов не работает при выборе картинки в "
                                   "качестве фона.",
                           .caption = "Quillane v1.0",
                           .flags = MB_OKCANCEL | MB_ICONQUESTION});
  if (answer == IDCANCEL) {
    textBackground_.ClearTextBack();
    backgroundSwatch_->setColour(kWhite);
    // At once, not at Apply: the folder stops having a colour behind its names.
    removeTextBackground();
    return;
  }
  textBackground_.TextBackgroundColor(Value(answer));
}

void TClassChildGroupBox_4F16C40::removeTextBackground() {
  const std::string folder = picker_.WayFolder().toText();
  const std::string ini = picker_.WayDesktop_ini().toText();
  if (folder.empty() || ini.empty()) return;  // no folder chosen: no file to change
  const std::string said = removeTextBackgroundFrom(folder, ini, textBackgroundKey_);
  if (!said.empty()) warn(host_, said);
}

void TClassChildGroupBox_4F16C40::showIcon(const Value& path) {
  iconHolder_.clear();
  if (!iconHolder_.load(expandFileName(path.toText(), knownFolders()), 32)) {
    iconPreview_->clear();
    return;
  }
  OwnedBitmap square = iconHolder_.drawOnSquare(32, kMaroon);
  iconPreview_->setPicture(square.get());
}

}  // namespace qn
