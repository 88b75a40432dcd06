// Which of the preview's decoders a file goes to, and the view they decode for.
#pragma once

#include <string>

#include "platform/pictures/pixels.h"

namespace qn {

// The picture preview's view: what its pictures are decoded for.
constexpr ViewSize kPreviewView{345, 200};

// The part of path from its last '.' to its end with A-Z made lower case and
// every other byte (code page 1251 letters too) kept; "" when there is no dot.
// The whole path is searched: "C:\\my.pics\\photo" gives ".pics\\photo".
std::string pictureEnding(const std::string& path);

// What a file's ending makes of it in the preview; None: no preview at all.
enum class PictureKind { None, Bitmap, Icon, Pcx, Jpeg };
PictureKind pictureKind(const std::string& ending);

}  // namespace qn
