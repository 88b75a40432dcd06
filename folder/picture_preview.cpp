#include "folder/picture_preview.h"

#include <vector>

#include "platform/picture.h"

namespace qn {

OwnedBitmap loadPicture(const std::string& path, PictureKind kind, OwnedBitmap replaced) {
  std::vector<uint8_t> bytes;
  uint64_t fileSize = 0;
  if (kind == PictureKind::Bitmap) {
    replaced.reset();
    if (!readFileStart(path, kBitmapHeadBytes, bytes, fileSize) ||
        !bitmapFileIsWhole(bytes.data(), bytes.size(), fileSize))
      return OwnedBitmap();
    return loadBitmapFile(path);
  }
  if (!readFileStart(path, kMaxPictureBytes, bytes, fileSize)) return OwnedBitmap();
  DibTarget target(std::move(replaced));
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
      form.hwnd(), ImageViewSettings{.at = {.x = 10, .y = 330, .width = 345, .height = 200}, .colour = 128});
  image_->onClick.link([this](const Value&) { form_.setOuterHeight(kHiddenHeight); });
}

void PicturePreview::doPreview(const Value& v) {
  const std::string path = v.toText();
  if (!isExistingFile(path)) return;
  const PictureKind kind = pictureKind(pictureEnding(path));
  if (kind == PictureKind::None) return;
  // The view is cleared before decoding, so a large picture on view and its
  // successor are never held at once, and the successor may take over its
  // memory. Nothing paints meanwhile: the old picture stays on the screen until
  // the repaint that follows the decoding.
  OwnedBitmap replaced = image_->takePicture();
  if (shown_ == PictureKind::Bitmap) replaced.reset();
  OwnedBitmap picture = loadPicture(path, kind, std::move(replaced));
  shown_ = picture ? kind : PictureKind::None;
  image_->clear();  // repaints
  // The view keeps the decoded bitmap itself (and repaints): the chain would
  // drop it next anyway.
  if (picture) image_->setPicture(std::move(picture));
  form_.setOuterHeight(kShownHeight);
}

}  // namespace qn
