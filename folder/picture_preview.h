// The picture preview: the main window's chain that decodes a picture file
// and shows it in the image view below the other controls, growing the window
// to bring it into sight; a click on the picture shrinks the window back.
#pragma once
#include <memory>
#include <string>

#include "platform/pictures/picture_kind.h"
#include "platform/pictures/picture_win.h"
#include "platform/controls/controls.h"
#include "platform/controls/forms.h"
#include "platform/handles.h"
#include "platform/value.h"

namespace qn {

// The picture loader: the file at `path` decoded as `kind` into a bitmap of
// about the size it is drawn at in the view; no bitmap when the file
// gives no picture (damaged, a form not read, more than its size can hold).
// `replaced` is the picture this one replaces: when an earlier loadPicture
// decoded it, its memory may be reused.
struct LoadedPicture {
  OwnedBitmap bitmap;
  SIZE size{0, 0};  // the picture's own, as its file gives it
};
LoadedPicture loadPicture(const std::string& path, PictureKind kind, ViewSize view,
                          OwnedBitmap replaced = OwnedBitmap());

class PicturePreview {
public:
  explicit PicturePreview(TopWindow& form);

  // The chain's entry: the value's text is the path of a picture file.
  void doPreview(const Value& v);

  static constexpr int kShownHeight = 571;
  static constexpr ViewSize kView = kPreviewView;
  static constexpr int kHiddenHeight = 329;

private:
  TopWindow& form_;
  std::unique_ptr<ImageView> image_;
  // The file whose decoding the view holds (its picture, or none when it gave
  // none), as it was then; empty path: none.
  std::string decodedPath_;
  FileStamp decodedStamp_;
};

}  // namespace qn
