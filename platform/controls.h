// The child controls the windows are built from. Each is a real child window
// whose window text is its caption (an edit's is what it shows), made from a
// small settings struct, and each answers for its own look.
#pragma once
#include <string>
#include <vector>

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
};

// ---- group box --------------------------------------------------------------

// A framed box with a caption; the controls inside are its child windows.
struct GroupBoxSettings {
  Bounds at{};
  std::string caption{};
  COLORREF colour = 0;      // fills the whole box
  COLORREF textColour = 0;  // the caption
  FontSpec font{};
};

class GroupBox : public Control {
public:
  GroupBox(HWND parent, const GroupBoxSettings& s);
  COLORREF colour() const { return colour_.colour(); }

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void paint(HDC dc) override;

private:
  GroupBoxSettings settings_;
  SolidBrush colour_;
};

// ---- label -------------------------------------------------------------------

struct LabelSettings {
  Bounds at{};
  std::string caption{};
  COLORREF colour = 0;      // background of an opaque label
  COLORREF textColour = 0;
  FontSpec font{};
  bool transparent = false;  // shows its parent's background instead of its colour
  enum class Align { Left, Right, Centre } align = Align::Left;
  std::string hint{};
};

class Label : public Control {
public:
  Label(HWND parent, const LabelSettings& s);

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  void paint(HDC dc) override;

private:
  LabelSettings settings_;
  SolidBrush colour_;
};

// ---- edits -----------------------------------------------------------------

struct EditSettings {
  Bounds at{};
  std::string text{};
  COLORREF colour = 0xFFFFFF;
  COLORREF textColour = 0;
  FontSpec font{};
  bool readOnly = false;
  // Flat: a plain one-pixel border; Sunken: a three-dimensional client edge.
  enum class Border { None, Flat, Sunken } border = Border::Flat;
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

// ---- check box ---------------------------------------------------------------

struct CheckBoxSettings {
  Bounds at{};
  std::string caption{};
  COLORREF colour = 0;
  COLORREF textColour = 0;
  FontSpec font{};
  bool checked = false;
  std::string hint{};
};

class CheckBox : public Control {
public:
  CheckBox(HWND parent, const CheckBoxSettings& s);
  bool checked() const;
  void setChecked(bool on);
  Event onClick;  // the user toggled it; no value

protected:
  HBRUSH onCtlColor(HDC dc) override;
  void onCommand(WORD code) override;

private:
  COLORREF textColour_;
  SolidBrush colour_;
};

// ---- drop-down list ------------------------------------------------------------

// A drop-down list the user picks from and cannot type into.
struct DropDownListSettings {
  Bounds at{};  // height: that of the closed box
  std::vector<std::string> items{};
  int selected = -1;  // the item shown at start; -1 for none
  COLORREF colour = 0xFFFFFF;
  COLORREF textColour = 0;
  FontSpec font{};
  bool flat = false;  // a plain one-pixel border instead of the sunken edge
  int dropHeight = 200;  // height of the opened list
  std::string hint{};
};

class DropDownList : public Control {
public:
  DropDownList(HWND parent, const DropDownListSettings& s);

  int count() const;
  std::string itemText(int index) const;
  void clear();
  int add(const std::string& item);
  int selected() const;  // -1 when nothing is chosen
  void select(int index);
  // The text of the chosen item, empty when none.
  std::string selectedText() const;

  // The user chose an item: raised with its index.
  Event onSelect;

protected:
  HBRUSH onCtlColor(HDC dc) override;
  void onCommand(WORD code) override;
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  DropDownListSettings settings_;
  SolidBrush colour_;
};

// ---- image view ------------------------------------------------------------------

// Holds at most one bitmap, its own copy, and paints it with the fitted
// drawing: stretched to the view's width or height, centred, the bands beside
// it in the view's colour. The view's size never follows the picture.
struct ImageViewSettings {
  Bounds at{};
  COLORREF colour = 0;
  const char* picture = nullptr;  // a bitmap resource shown from the start
  std::string hint{};
};

class ImageView : public Control {
public:
  ImageView(HWND parent, const ImageViewSettings& s);

  // Holds a copy of the bitmap (the caller keeps its own); nullptr clears.
  void setPicture(HBITMAP picture);
  // Holds the bitmap itself: for a large picture whose maker has no further
  // use for it, which a copy would only double. `placedAs` is the picture's
  // own size when the bitmap holds it at a lower resolution: the fitted
  // drawing places it by that size; {0, 0}: the bitmap's size.
  void setPicture(OwnedBitmap picture, SIZE placedAs = SIZE{0, 0});
  // Hands over the bitmap held, leaving the view empty; nothing is repainted
  // (the caller repaints when it is done).
  OwnedBitmap takePicture() {
    placedAs_ = SIZE{0, 0};
    return std::move(picture_);
  }
  void clear();
  bool hasPicture() const { return static_cast<bool>(picture_); }
  // The size the picture is placed by.
  SIZE pictureSize() const;

  Event onClick;  // left click (pressed and released on the view), no value

protected:
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

  void paint(HDC dc) override;

private:
  ImageViewSettings settings_;
  SolidBrush colour_;
  OwnedBitmap picture_;
  SIZE placedAs_{0, 0};
};

// ---- flat bitmap button ------------------------------------------------------------

// A button drawn flat on its face colour: no edge while the pointer is
// elsewhere, a raised one-pixel edge while it is over the button, a sunken one
// while pressed. It may carry a picture from a bitmap resource, a frame and a
// caption drawn over everything. A disabled button draws its caption embossed.
// Focus does not change its look.
struct FlatButtonSettings {
  Bounds at{};
  std::string caption{};
  COLORREF face = 0;
  COLORREF textColour = 0;
  FontSpec font{};

  const char* picture = nullptr;  // bitmap resource name; none: caption only
  // Where the picture goes: at a fixed spot (clipped by the button's edge), or
  // beside the caption, the two centred together as a glyph and its text.
  enum class PictureAt { Fixed, BesideCaption } pictureAt = PictureAt::BesideCaption;
  int pictureLeft = 0, pictureTop = 0;  // for Fixed
  // Pixels of exactly the picture's top-left colour are drawn in another
  // colour: none, the system button-face colour, or the button's own face.
  enum class Key { None, SystemFace, Face } key = Key::None;

  bool frame = false;  // a one-pixel rectangle around the whole button
  COLORREF frameColour = 0;

  bool enabled = true;
  Value value{};  // sent with every click
  std::string hint{};
};

class FlatButton : public Control {
public:
  FlatButton(HWND parent, const FlatButtonSettings& s);

  // Raised on every click with the button's value.
  Event onClick;

  // What the button shows right now (for drawing and for those who check it).
  enum class Look { Normal, Highlighted, Pressed, Disabled };
  Look look() const;

protected:
  void onCommand(WORD code) override;
  bool onDrawItem(const DRAWITEMSTRUCT& d) override;
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  HBITMAP keyedPicture(COLORREF replacement);

  FlatButtonSettings settings_;
  SolidBrush face_;
  OwnedBitmap picture_;   // as loaded
  OwnedBitmap keyed_;     // with the key colour replaced
  COLORREF keyedFor_ = CLR_INVALID;
  bool hot_ = false;
};

}  // namespace qn
