// Editable text: the single-line edit and the several-line memo.
#pragma once
#include <string>

#include "platform/controls/control.h"

namespace qn {

struct EditSettings {
  Bounds at{};
  std::string text{};
  COLORREF colour = 0xFFFFFF;
  COLORREF textColour = 0;
  FontSpec font{};
  bool readOnly = false;
  // Flat: a plain one-pixel border; Sunken: a three-dimensional client edge.
  enum class Border { None, Flat, Sunken } border = Border::Flat;
  bool tabStop = true;  // reached with Tab
  std::string hint{};
};

// A single-line edit. Its window text is what it shows.
class Edit : public Control {
public:
  Edit(HWND parent, const EditSettings& s);

  // The background colour (read-only fields double as colour swatches).
  void setColour(COLORREF c);
  COLORREF colour() const { return colour_.colour(); }

  // Raised with the edit's text whenever the text changes, by the user or by setText.
  Event onChange;

protected:
  Edit(HWND parent, const EditSettings& s, DWORD extraStyle);
  HBRUSH onCtlColor(HDC dc) override;
  void onCommand(WORD code) override;

private:
  COLORREF textColour_;
  SolidBrush colour_;
};

// Several lines with a vertical scroll bar and no horizontal one, so long
// lines wrap at the right edge.
struct MemoSettings {
  Bounds at{};
  std::string text{};  // lines separated by CR LF
  COLORREF colour = 0xFFFFFF;
  COLORREF textColour = 0;
  FontSpec font{};
  bool readOnly = true;
  bool sunken = true;  // three-dimensional client edge
  std::string hint{};
};

class Memo : public Edit {
public:
  Memo(HWND parent, const MemoSettings& s);
  // The first line shown at the top.
  int firstVisibleLine() const;

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

}  // namespace qn
