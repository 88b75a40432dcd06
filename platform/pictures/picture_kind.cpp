// The ending rule that picks the preview's decoder.
#include "platform/pictures/picture_kind.h"

namespace qn {

std::string pictureEnding(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string ending = path.substr(dot);
  // Only ASCII letters: a locale-aware tolower would also change Cyrillic
  // letters of code page 1251.
  for (char& c : ending) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return ending;
}

PictureKind pictureKind(const std::string& ending) {
  if (ending == ".bmp") return PictureKind::Bitmap;
  if (ending == ".ico") return PictureKind::Icon;
  if (ending == ".pcx") return PictureKind::Pcx;
  if (ending == ".jpg" || ending == ".jpeg") return PictureKind::Jpeg;
  return PictureKind::None;
}

}  // namespace qn
