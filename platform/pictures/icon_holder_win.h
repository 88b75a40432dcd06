// The icon holder: one icon taken from an icon file, drawn onto a square.
#pragma once
#include <string>

#include "platform/handles.h"

namespace qn {

class IconHolder {
public:
  // Drops the held icon, then loads the image of the file that suits a
  // size x size icon best. False (and nothing held) when the file gives no icon.
  bool load(const std::string& path, int size);
  void clear() { icon_.reset(); }
  bool empty() const { return !icon_; }

  // A new size x size bitmap filled with the colour, the icon drawn over it at
  // that size; none when nothing is held.
  OwnedBitmap drawOnSquare(int size, COLORREF colour) const;

private:
  OwnedIcon icon_;
};

}  // namespace qn
