// The common ground of the child controls the windows are built from: each is
// a real child window whose window text is its caption (an edit's is what it
// shows), made from a small settings struct, and each answers for its own look.
#pragma once
#include <string>

#include "platform/handles.h"
#include "platform/points.h"
#include "platform/window.h"

namespace qn {

// Position and size inside the parent's client area.
struct Bounds {
  int x = 0, y = 0, width = 0, height = 0;
};

// The common ground of the controls: made as visible children of a parent.
class Control : public Window {
protected:
  void createChild(HWND parent, const Bounds& at, const char* className, DWORD style,
                   const std::string& text, DWORD exStyle = 0);
  // Controls that paint themselves whole: erasing, painting and printing the
  // client area all go to paint(). True when msg was one of those.
  virtual void paint(HDC) {}
  bool paintMessage(UINT msg, WPARAM wp);
  // The standard control draws itself at once on some messages; let it, then
  // paint ours over it.
  LRESULT defaultThenRepaint(UINT msg, WPARAM wp, LPARAM lp);

  static HFONT fontOf(HWND w);
  // A transparent control shows what its parent paints as its background: the
  // parent erases into the control's DC, shifted to the control's place.
  static void paintParentBackground(HWND child, HDC dc);
  // The answer to WM_CTLCOLOR*: the control's own text and background colours.
  static HBRUSH colourControl(HDC dc, COLORREF text, const SolidBrush& back);
};

}  // namespace qn
