#include "folder/picture_preview.h"

#include <vector>

#include "platform/pictures/file_source_win.h"
#include "platform/pictures/ico_decode.h"
#include "platform/pictures/jpeg_decode.h"
#include "platform/pictures/pcx_decode.h"
#include "platform/pictures/picture_win.h"

namespace qn {

LoadedPicture loadPicture(const std::string& path, PictureKind kind, ViewSize view, OwnedBitmap replaced) {
  LoadedPicture loaded;
  DibTarget target(std::move(replaced));
  target.view = view;
  bool decoded = false;
  if (kind == PictureKind::Bitmap) {
    // Read in pieces: of a large bitmap only the rows the view keeps.
    FileSource file(path);
    decoded = file.open() && file.size <= kMaxPictureBytes && decodeBmp(file, target);
  } else if (kind == PictureKind::Icon) {
    // Of an icon file only its directory and the image it shows.
    FileSource file(path);
    decoded = file.open() && decodeIco(file, target);
  } else {
    std::vector<uint8_t> bytes;
    uint64_t fileSize = 0;
    if (!readFileStart(path, kMaxPictureBytes, bytes, fileSize)) return loaded;
    switch (kind) {
      case PictureKind::Pcx: decoded = decodePcx(bytes.data(), bytes.size(), target); break;
      case PictureKind::Jpeg: decoded = decodeJpeg(bytes.data(), bytes.size(), target); break;
      default: break;
    }
  }
  if (!decoded) return loaded;
  loaded.bitmap = target.take();
  loaded.size = SIZE{LONG(target.fullWidth), LONG(target.fullHeight)};
  return loaded;
}

PicturePreview::PicturePreview(TopWindow& form) : form_(form) {
  // The view lies below the window's normal bottom edge, out of sight.
  image_ = std::make_unique<ImageView>(
      form.hwnd(), ImageViewSettings{.at = {.x = 10, .y = 330, .width = kView.width, .height = kView.height}, .colour = 128});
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
  LoadedPicture picture = loadPicture(path, kind, kView, std::move(replaced));
  image_->clear();  // repaints
  // The view keeps the decoded bitmap itself (and repaints): the chain would
  // drop it next anyway.
  if (picture.bitmap) image_->setPicture(std::move(picture.bitmap), picture.size);
  form_.setOuterHeight(kShownHeight);
}

}  // namespace qn
