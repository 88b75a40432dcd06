#include "folder/picture_preview.h"

#include <vector>

#include "platform/picture.h"

namespace qn {

OwnedBitmap loadPicture(const std::string& path, PictureKind kind) {
  std::vector<uint8_t> bytes;
  uint64_t fileSize = 0;
  if (kind == PictureKind::Bitmap) {
    if (!readFileStart(path, kBitmapHeadBytes, bytes, fileSize) ||
        !bitmapFileIsWhole(bytes.data(), bytes.size(), fileSize))
      return OwnedBitmap();
    return loadBitmapFile(path);
  }
  if (!readFileStart(path, kMaxPictureBytes, bytes, fileSize)) return OwnedBitmap();
  DibTarget target;
  bool decoded = false;
  switch (kind) {
    case PictureKind::Icon: decoded = decodeIco(bytes.data(), bytes.size(), target); break;
    case PictureKind::Pcx: decoded = decodePcx(bytes.data(), bytes.size(), target); break;
    case PictureKind::Jpeg: decoded = decodeJpeg(bytes.data(), bytes.size(), target); break;
    default: break;
  }
  return decoded ? target.take() : OwnedBitmap();
}

PicturePreview::PicturePreview(TopWindow& form) : form_(form) {
  // The view lies below the window's normal bottom edge, out of sight.
  image_ = std::make_unique<ImageView>(
      form.hwnd(), ImageViewSettings{.x = 10, .y = 330, .width = 345, .height = 200, .colour = 128});
  image_->onClick.link([this](const Value&) { form_.setOuterHeight(kHiddenHeight); });
}

void PicturePreview::doPreview(const Value& v) {
  const std::string path = v.toText();
  if (!isExistingFile(path)) return;
  const PictureKind kind = pictureKind(pictureEnding(path));
  if (kind == PictureKind::None) return;
  OwnedBitmap picture = loadPicture(path, kind);

  image_->clear();
  image_->repaint();
  if (picture) {
    // The view takes the decoded bitmap itself: the chain would drop it next anyway.
    image_->setPicture(std::move(picture));
    image_->repaint();
  }
  form_.setOuterHeight(kShownHeight);
}

}  // namespace qn
