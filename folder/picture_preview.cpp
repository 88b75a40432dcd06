#include "folder/picture_preview.h"

#include <new>
#include <vector>

#include "platform/pictures/bmp_decode.h"
#include "platform/pictures/file_source_win.h"
#include "platform/pictures/ico_decode.h"
#include "platform/pictures/jpeg_decode.h"
#include "platform/pictures/pcx_decode.h"
#include "platform/pictures/picture_win.h"

namespace qn {

namespace {

bool decodeInto(const std::string& path, PictureKind kind, DibTarget& target) {
  // Read in pieces where the decoder asks for them: of a large bitmap only
  // the rows the view keeps, of an icon file its directory and the image it
  // shows, of other files a piece at a time, never whole.
  FileSource file(path);
  if (!file.open() || file.size > kMaxPictureBytes) return false;
  switch (kind) {
    case PictureKind::Bitmap: return decodeBmp(file, target);
    case PictureKind::Icon: return decodeIco(file, target);
    case PictureKind::Pcx: return decodePcx(file, target);
    case PictureKind::Jpeg: return decodeJpeg(file, target);
    default: return false;
  }
}

}  // namespace

LoadedPicture loadPicture(const std::string& path, PictureKind kind, ViewSize view, OwnedBitmap replaced) {
  LoadedPicture loaded;
  DibTarget target(std::move(replaced));
  target.view = view;
  // Memory that cannot be had leaves no picture, as a damaged file does; it
  // must not reach the window procedure.
  try {
    if (!decodeInto(path, kind, target)) return loaded;
  } catch (const std::bad_alloc&) {
    return loaded;
  }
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
  // Choosing a folder shows its picture twice (the loader, then the picture
  // editor's announcement): the same file, unchanged since it was decoded,
  // is shown again from what the view holds instead of being decoded again.
  FileStamp stamp;
  const bool stamped = stampOf(path, stamp);
  if (stamped && path == decodedPath_ && stamp == decodedStamp_) {
    const SIZE placedAs = image_->pictureSize();
    OwnedBitmap same = image_->takePicture();
    image_->clear();
    if (same) image_->setPicture(std::move(same), placedAs);
    form_.setOuterHeight(kShownHeight);
    return;
  }
  // The view is cleared before decoding, so a large picture on view and its
  // successor are never held at once, and the successor may take over its
  // memory. Nothing paints meanwhile: the old picture stays on the screen until
  // the repaint that follows the decoding.
  OwnedBitmap replaced = image_->takePicture();
  LoadedPicture picture = loadPicture(path, kind, kView, std::move(replaced));
  decodedPath_ = stamped ? path : std::string();
  decodedStamp_ = stamp;
  image_->clear();  // repaints
  // The view keeps the decoded bitmap itself (and repaints): the chain would
  // drop it next anyway.
  if (picture.bitmap) image_->setPicture(std::move(picture.bitmap), picture.size);
  form_.setOuterHeight(kShownHeight);
}

}  // namespace qn
