// Top-level windows and the plain painted panels.
#pragma once
#include <functional>
#include <string>

#include "platform/window.h"

namespace qn {

struct TopWindowSettings {
  std::string text;
  int width = 0, height = 0;  // outer size
  COLORREF colour = 0;
  enum class Frame { None, Dialog } frame = Frame::None;
  const char* icon = nullptr;  // icon resource name
  bool moveByBody = false;     // pressing on a bare spot moves the window
  bool hideOnClose = false;    // a close request hides instead of ending the loop
  bool escapeCloses = false;   // Escape is a close request, as in a dialog
};

class TopWindow : public Window {
public:
  explicit TopWindow(const TopWindowSettings& s);
  ~TopWindow() override;

  // The close operation: the close handler (if any), then the end of the loop.
  void close();
  std::function<void()> onCloseHandler;

  void show();         // shows, brings to the front, takes the focus
  void hide();
  void setOuterHeight(int height);  // keeps left, top and width

  void addHint(HWND control, const std::string& hint) override;

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  TopWindowSettings settings_;
  SolidBrush background_;
  HWND tooltip_ = nullptr;
  HICON icon_ = nullptr;  // shared resource icon: never destroyed
  OwnedIcon smallIcon_;   // the icon's small image, loaded for this window
};

// A control without caption, border or events, painted top to bottom from one
// colour to another, one colour per row.
struct GradientSettings {
  int x = 0, y = 0, width = 0, height = 0;
  COLORREF top = 0, bottom = 0;
};

class GradientPanel : public Window {
public:
  GradientPanel(HWND parent, const GradientSettings& s);

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  GradientSettings settings_;
};

// Runs the message loop until a quit message arrives; Tab and Shift+Tab move
// the focus between the controls of our top-level windows.
int runMessageLoop();

// Left or top so that a window of the given size is centred: each half an
// integer division of its own operand.
inline int centredOrigin(int screen, int size) { return screen / 2 - size / 2; }

}  // namespace qn
