// The window layer: one window procedure for all of the program's windows and
// for the standard controls it subclasses. Each window object is found through
// the window's user data; messages a parent receives on behalf of a child
// (colours, commands, owner drawing, notifications) are handed to the child's
// object, so a control's look and behaviour live in one place.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "platform/handles.h"

namespace qn {

struct FontSpec {
  const char* face = "MS Sans Serif";
  int size = 8;  // points
  bool bold = false;
  bool italic = false;
};

class Window {
public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hwnd() const { return hwnd_; }

  void setText(const std::string& s);
  std::string text() const;
  // The text as the window holds it, for paint code: no round trip through UTF-8.
  std::wstring wideText() const;
  void setBounds(int x, int y, int w, int h);
  void setVisible(bool visible);
  void setEnabled(bool enabled);
  bool enabled() const;
  void setFont(const FontSpec& f);
  // A tooltip shown when the pointer rests on the window (kept by its top-level window).
  void setHint(const std::string& hint);
  void repaint();

  // Top-level windows keep the tooltips of their controls.
  virtual void addHint(HWND, const std::string&) {}

  // The parent's client area took a new size (told by top-level windows).
  virtual void onParentSized(int /*width*/, int /*height*/) {}

  // The object behind a window of ours, or nullptr.
  static Window* fromHandle(HWND h);

protected:
  struct CreateArgs {
    const char* className = nullptr;  // nullptr: the program's own class
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    const char* text = "";
    int id = 0;
  };
  void create(const CreateArgs& a);

  // Every message of the window; the default hands it on.
  virtual LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT defaultProc(UINT msg, WPARAM wp, LPARAM lp);

  // Reflected from the parent.
  virtual HBRUSH onCtlColor(HDC) { return nullptr; }
  virtual void onCommand(WORD) {}
  virtual bool onDrawItem(const DRAWITEMSTRUCT&) { return false; }
  virtual LRESULT onNotify(const NMHDR&) { return 0; }

private:
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT dispatch(UINT msg, WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;
  WNDPROC original_ = nullptr;
  OwnedFont font_;
};

// A solid brush with its colour, remade when the colour changes.
class SolidBrush {
public:
  explicit SolidBrush(COLORREF c = 0) { set(c); }
  void set(COLORREF c) {
    colour_ = c;
    brush_.reset(CreateSolidBrush(c));
  }
  HBRUSH get() const { return brush_.get(); }
  COLORREF colour() const { return colour_; }

private:
  COLORREF colour_ = 0;
  OwnedBrush brush_;
};

HFONT makeFont(const FontSpec& f);
HINSTANCE moduleInstance();

}  // namespace qn
