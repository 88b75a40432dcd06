// The child controls as a user and a screen reader meet them: real windows
// with their captions, in their places, painted in their colours.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/forms.h"
#include "support/support.h"

using namespace qn;

namespace {
constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
// A COLORREF holds blue, green and red from the high byte down, so 1017081, hex 0F84F9, is red
// 249, green 132, blue 15.
constexpr COLORREF kOrange = 1017081;
constexpr COLORREF kPurple = 8388736;
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Gives every test a fresh host window with a group box in it, both made hidden or shown only as
// the test decides: tests about captions and places skip show(), those about paint, keys or the
// pointer call it. Controls are locals of the test body, so they are destroyed before the box and
// host that contain them.
class Controls : public testing::Test {
protected:
  void SetUp() override {
    host = std::make_unique<TopWindow>(
        TopWindowSettings{.text = "Controls", .width = 400, .height = 320, .colour = kMaroon});
    box = std::make_unique<GroupBox>(
        host->hwnd(), GroupBoxSettings{.at = {10, 20, 346, 262},
                                       .caption = "QUILLANE 1.0",
                                       .colour = kMaroon,
                                       .textColour = kRed,
                                       .font = {.size = 8, .bold = true, .italic = true}});
  }
  // Brings the host to the front, since synthetic keys go to the foreground window and the pointer
  // meets whatever window lies on top. UpdateWindow paints the host at once; the pump at the end
  // lets the remaining messages through, among them the paints of the child controls.
  void show() {
    ShowWindow(host->hwnd(), SW_SHOWNORMAL);
    SetForegroundWindow(host->hwnd());
    UpdateWindow(host->hwnd());
    qt::waitFor([&] { return IsWindowVisible(host->hwnd()); });
    qt::pump();
  }
  // Waits until the control shows the colour at a point of its client area.
  bool shows(HWND w, int x, int y, COLORREF c) {
    // Painting follows from messages, so the colour is awaited for up to 5 seconds and not read
    // once. The bare clientPixel checks in the tests come after a call of this kind, which has
    // seen the control painted.
    return qt::waitFor([&] { return qt::clientPixel(w, x, y) == c; }, 5000);
  }
  // The mouse helpers work in screen coordinates, while the tests name points from the control's
  // own client corner.
  POINT screenPoint(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
  // Declared before the box, so it is destroyed after it: members go in reverse order, and the
  // child must go before its parent window.
  std::unique_ptr<TopWindow> host;
  std::unique_ptr<GroupBox> box;
};

// A bitmap of w x h whose columns take the given colours from left to right.
OwnedBitmap columns(int w, int h, std::vector<COLORREF> colours) {
  // The bitmap is made compatible with the screen, not with the memory DC: a new memory DC holds a
  // 1 x 1 monochrome bitmap, and one made to match it would lose the colours.
  HDC screen = GetDC(nullptr);
  OwnedBitmap b(CreateCompatibleBitmap(screen, w, h));
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, b.get());
  // Column x takes colour x * n / w, rounded down: for w = 4 and two colours, columns 0 and 1 take
  // the first and 2 and 3 the second. The list must not be empty.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) SetPixel(mem, x, y, colours[size_t(x) * colours.size() / w]);
  // The bitmap has to leave the DC before the DC is deleted, so that the caller gets one that can
  // be selected elsewhere.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return b;
}

}  // namespace

// Builds one control of each kind and asks Windows itself for its parent, class, text and
// rectangle, which is what a screen reader would find. Nothing has to be visible for that, so
// show() is not called.
TEST_F(Controls, AreChildWindowsOfTheBoxWithTheirCaptionsAndPlaces) {
  HWND parent = box->hwnd();
  Label label(parent, {.at = {210, 66, 84, 15}, .caption = "Удалить диск > ",
                       .align = LabelSettings::Align::Right});
  Edit edit(parent, {.at = {110, 40, 225, 20}, .text = "Не выбрано", .readOnly = true});
  Memo memo(parent, {.at = {15, 70, 200, 60}, .text = "Строка один\r\nСтрока два"});
  CheckBox check(parent, {.at = {110, 66, 55, 15}, .caption = "Диск"});
  DropDownList list(parent, {.at = {165, 60, 40, 21}, .items = {"Q:", "X:"}, .selected = 0});
  ImageView view(parent, {.at = {283, 145, 50, 50}});
  FlatButton button(parent, {.at = {10, 40, 90, 40}, .caption = "ПАПКА >>", .picture = "BITMAP9"});

  struct Case {
    HWND w;
    const char* cls;
    const char* text;
    // Left, top, right and bottom, unlike the settings, which give left, top, width and height:
    // the label at {210, 66, 84, 15} ends at 210 + 84 = 294 and 66 + 15 = 81.
    RECT at;
  };
  const Case cases[] = {
      {box->hwnd(), "Button", "QUILLANE 1.0", {10, 20, 356, 282}},
      {label.hwnd(), "Static", "Удалить диск > ", {210, 66, 294, 81}},
      {edit.hwnd(), "Edit", "Не выбрано", {110, 40, 335, 60}},
      {memo.hwnd(), "Edit", "Строка один\r\nСтрока два", {15, 70, 215, 130}},
      {check.hwnd(), "Button", "Диск", {110, 66, 165, 81}},
      {list.hwnd(), "ComboBox", "Q:", {165, 60, 205, 81}},  // the closed box
      {view.hwnd(), "QuillaneWindow", "", {283, 145, 333, 195}},
      {button.hwnd(), "Button", "ПАПКА >>", {10, 40, 100, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(IsWindow(c.w));
    // The box is the one entry whose parent is the host; the others must sit directly in the box.
    EXPECT_EQ(GetParent(c.w), c.w == box->hwnd() ? host->hwnd() : box->hwnd());
    // Window class names do not depend on letter case, so neither does the comparison.
    EXPECT_STRCASEEQ(qt::className(c.w).c_str(), c.cls);
    EXPECT_EQ(qt::windowText(c.w), c.text);
    RECT r = qt::childRect(c.w);
    EXPECT_EQ(r.left, c.at.left);
    EXPECT_EQ(r.top, c.at.top);
    EXPECT_EQ(r.right, c.at.right);
    EXPECT_EQ(r.bottom, c.at.bottom);
  }
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.selectedText(), "Q:");
  EXPECT_EQ(list.itemText(1), "X:");
}

TEST_F(Controls, PaintTheirOwnColours) {
  HWND parent = box->hwnd();
  Label opaque(parent, {.at = {210, 66, 84, 15}, .caption = "x", .colour = kOrange,
                        .align = LabelSettings::Align::Right});
  // Its own colour is set to green on purpose: a label that filled its background in spite of the
  // transparent flag would show green and not the maroon of the box.
  Label clear(parent, {.at = {15, 245, 150, 17}, .caption = "x", .colour = kGreen,
                       .textColour = kOrange, .transparent = true});
  Edit field(parent, {.at = {110, 40, 225, 20}, .text = "", .colour = kOrange, .readOnly = true});
  Edit comment(parent, {.at = {10, 220, 325, 20}, .colour = 9291260,
                        .border = EditSettings::Border::Sunken});
  Edit swatch(parent, {.at = {110, 145, 60, 20}, .colour = 0, .readOnly = true});
  CheckBox check(parent, {.at = {110, 100, 55, 15}, .caption = "Д", .colour = kOrange});
  show();

  // The sample points below keep clear of text: the right-aligned label is read at its left end,
  // the left-hand captions far to their right, and the edits read here are empty.
  EXPECT_TRUE(shows(box->hwnd(), 5, 30, kMaroon));
  // Where the strokes of the caption fall depends on the font, so the whole box is searched for
  // the colour.
  EXPECT_TRUE(qt::showsAnywhere(box->hwnd(), kRed)) << "the caption is drawn in its colour";
  EXPECT_TRUE(shows(opaque.hwnd(), 3, 7, kOrange));
  EXPECT_TRUE(shows(clear.hwnd(), 140, 8, kMaroon)) << "a transparent label shows its parent";
  EXPECT_TRUE(shows(field.hwnd(), 200, 10, kOrange));
  EXPECT_TRUE(shows(comment.hwnd(), 300, 8, 9291260));
  EXPECT_TRUE(shows(swatch.hwnd(), 30, 10, 0));
  // A change of colour on a visible field must repaint it without further help: the same point
  // goes from black to white.
  swatch.setColour(0xFFFFFF);
  EXPECT_EQ(swatch.colour(), 0xFFFFFFu);
  EXPECT_TRUE(shows(swatch.hwnd(), 30, 10, 0xFFFFFF));
  EXPECT_TRUE(shows(check.hwnd(), 50, 7, kOrange));

  // Flat fields have a plain one-pixel border, the comment edit a sunken edge.
  EXPECT_TRUE(GetWindowLongA(comment.hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(GetWindowLongA(field.hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The border may lie outside the client area, so it is read from the screen: column 0 of the
  // window is the line and column 1 already the field's own colour.
  RECT outer = qt::windowRect(field.hwnd());
  EXPECT_NE(qt::screenPixel(outer.left, outer.top + 10), kOrange);
  EXPECT_EQ(qt::screenPixel(outer.left + 1, outer.top + 10), kOrange);
}

TEST_F(Controls, EditReportsEveryChangeOfItsText) {
  // Read-only bars the user's typing, not setText. The handler is linked after construction, so
  // the first text is not among the reports.
  Edit field(box->hwnd(), {.at = {110, 40, 225, 20}, .text = "Не выбрано", .readOnly = true});
  std::vector<std::string> seen;
  field.onChange.link([&](const Value& v) { seen.push_back(v.toText()); });
  field.setText("C:\\Фото");
  // Emptying the field is a change like any other and is reported with an empty text.
  field.setText("");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "C:\\Фото");
  EXPECT_EQ(seen[1], "");
}

TEST_F(Controls, MemoWrapsScrollsAndCannotBeEdited) {
  std::string text = "Программка для украшения папок в Win_XP. Длинная строка, которая не "
                     "помещается в ширину и потому переносится.\r\n";
  // With the long first line this makes 31 lines, and the final line break opens an empty one, so
  // the control would count 32 without wrapping. A count above 32 therefore proves that the long
  // line was broken.
  for (int i = 0; i < 30; ++i) text += "строка\r\n";
  Memo memo(box->hwnd(), {.at = {15, 70, 150, 100}, .text = text, .colour = 9291260});
  show();
  LONG style = GetWindowLongA(memo.hwnd(), GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & WS_HSCROLL);
  // A multiline edit wraps at its width only when it does not scroll sideways by itself, so both
  // horizontal styles must be absent.
  EXPECT_FALSE(style & ES_AUTOHSCROLL);
  EXPECT_TRUE(GetWindowLongA(memo.hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // 31 lines of text; the long first one wraps into several.
  EXPECT_GT(SendMessageA(memo.hwnd(), EM_GETLINECOUNT, 0, 0), 32);
  EXPECT_EQ(memo.firstVisibleLine(), 0);

  SetFocus(memo.hwnd());
  // The character goes straight to the control, so it is the read-only style that has to refuse
  // it; the whole text is compared afterwards.
  SendMessageA(memo.hwnd(), WM_CHAR, 'x', 0);
  EXPECT_EQ(memo.text(), text);
  // Being read-only must not stop scrolling: one page down moves the first visible line away from
  // 0.
  SendMessageA(memo.hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(memo.firstVisibleLine(), 0);
}

// Follows two separate reports, both carrying the item's index: onSelect when the user moves the
// selection, onChoose when the user settles on an item. The steps build on each other, since each
// starts from the selection and the counts the previous one left.
TEST_F(Controls, DropDownListKeepsItsHeightAndReportsTheUsersChoice) {
  DropDownList list(box->hwnd(), {.at = {165, 60, 40, 21},
                                  .items = {"Q:", "X:", "Y:"},
                                  .selected = 0,
                                  .colour = kMaroon,
                                  .textColour = kOrange,
                                  .font = {.size = 8, .bold = true},
                                  .flat = true});
  show();
  RECT r = qt::windowRect(list.hwnd());
  // A combo box derives the height of its closed field from its font, so the requested 21 pixels
  // are not a matter of course.
  EXPECT_EQ(r.bottom - r.top, 21);
  std::vector<int> selected, chosen;
  list.onSelect.link([&](const Value& v) { selected.push_back(v.toInt()); });
  list.onChoose.link([&](const Value& v) { chosen.push_back(v.toInt()); });
  list.select(2);  // a choice made by the program is no report
  EXPECT_TRUE(selected.empty());
  // Back to the first item, so that a single Down arrow lands on index 1. This call must be silent
  // too, or selected[0] below would be 0.
  list.select(0);

  // The arrows on the closed box pass over items: a selection, not a choice.
  SetFocus(list.hwnd());
  qt::pressKey(VK_DOWN);
  ASSERT_TRUE(qt::waitFor([&] { return !selected.empty(); }, 5000));
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(list.selectedText(), "X:");
  // Handles what is still queued, so that a choice reported late would be caught by the next
  // check.
  qt::pump();
  EXPECT_TRUE(chosen.empty());
  // Enter confirms what the closed box shows.
  qt::pressKey(VK_RETURN);
  ASSERT_TRUE(qt::waitFor([&] { return !chosen.empty(); }, 5000));
  EXPECT_EQ(chosen, std::vector<int>{1});

  // The opened list: a click on an item chooses it, once the list is closed.
  COMBOBOXINFO info{sizeof info};
  // The opened list is a window of its own, not part of the closed box; this call yields its
  // handle. The structure's size must be filled in first, as it is above.
  ASSERT_TRUE(GetComboBoxInfo(list.hwnd(), &info));
  // Clicks the closed box and returns once the list is visible, so that the caller can aim at an
  // item or press a key without being too early.
  auto openList = [&] {
    POINT p = screenPoint(list.hwnd(), 10, 10);
    qt::click(p.x, p.y);
    return qt::waitFor([&] { return IsWindowVisible(info.hwndList) != FALSE; }, 5000);
  };
  ASSERT_TRUE(openList());
  RECT item{};
  // Item 2 is "Y:". The rectangle comes in the list's client coordinates, hence the conversion
  // from the list's window and not from the box.
  SendMessageA(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  POINT p = screenPoint(info.hwndList, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  qt::click(p.x, p.y);
  ASSERT_TRUE(qt::waitFor([&] { return chosen.size() == 2; }, 5000));
  EXPECT_EQ(chosen[1], 2);
  // Checked without waiting: by the time the choice is reported the list must already be closed.
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  // Opened and left with Escape: no choice.
  ASSERT_TRUE(openList());
  qt::pressKey(VK_ESCAPE);
  ASSERT_TRUE(qt::waitFor([&] { return !IsWindowVisible(info.hwndList); }, 5000));
  qt::pump();
  EXPECT_EQ(chosen.size(), 2u);
  // Escape leaves the item of the earlier click selected.
  EXPECT_EQ(list.selectedText(), "Y:");

  // The flat box: a plain line outside, its own colour inside it, no 3D edge.
  EXPECT_TRUE(shows(list.hwnd(), 1, 10, kMaroon));
  // Column 0 is the frame line and column 1 the inside, which the check before has already seen
  // painted.
  EXPECT_EQ(qt::clientPixel(list.hwnd(), 0, 10), GetSysColor(COLOR_WINDOWFRAME));
}

TEST_F(Controls, ImageViewFitsItsPictureAndKeepsItsOwnCopy) {
  ImageView view(box->hwnd(), {.at = {283, 145, 50, 50}, .colour = kOrange});
  show();
  EXPECT_FALSE(view.hasPicture());
  EXPECT_TRUE(shows(view.hwnd(), 25, 25, kOrange));

  {
    // Wider than tall: 50 / (4 / 2) = 25 rows, top (50 - 25) / 2 = 12, bottom 38.
    OwnedBitmap wide = columns(4, 2, {kRed, 0xFF0000});
    view.setPicture(wide.get());
  }  // the caller's bitmap is gone; the view keeps its copy
  ASSERT_TRUE(view.hasPicture());
  // The size reported is that of the bitmap, not of the scaled image on the screen.
  EXPECT_EQ(view.pictureSize().cx, 4);
  // The 4 columns fill the 50 pixels of the view, so the halves meet at 25: x = 10 falls in the
  // red one and x = 40 in the other, which as a COLORREF is blue.
  EXPECT_TRUE(shows(view.hwnd(), 10, 25, kRed));
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 40, 25), 0xFF0000u);
  // Each edge is pinned from both sides: rows 12 and 37 belong to the picture, rows 11 and 38 to
  // the view's background.
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 10, 11), kOrange);
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 10, 12), kRed);
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 10, 37), kRed);
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 10, 38), kOrange);

  // Taller than wide: columns 12 to 37; the view's size stays.
  OwnedBitmap tall = columns(1, 2, {kGreen});
  view.setPicture(tall.get());
  // This point was red under the wide picture, so seeing the background here also proves that the
  // old picture was wiped and not merely drawn over.
  EXPECT_TRUE(shows(view.hwnd(), 11, 25, kOrange));
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 12, 25), kGreen);
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 37, 25), kGreen);
  EXPECT_EQ(qt::clientPixel(view.hwnd(), 38, 25), kOrange);
  RECT r = qt::childRect(view.hwnd());
  EXPECT_EQ(r.right - r.left, 50);

  int clicks = 0;
  view.onClick.link([&](const Value&) { ++clicks; });
  POINT p = screenPoint(view.hwnd(), 25, 25);
  qt::click(p.x, p.y);
  EXPECT_TRUE(qt::waitFor([&] { return clicks == 1; }, 5000));

  view.clear();
  EXPECT_FALSE(view.hasPicture());
  EXPECT_TRUE(shows(view.hwnd(), 25, 25, kOrange));
}

// Takes one button through its looks with the real pointer: away, over, pressed, released, away
// again, disabled. At each stage look() is awaited before the edge pixels are read, so state and
// paint are checked apart.
TEST_F(Controls, FlatButtonIsFlatRaisedUnderThePointerAndSunkenWhenPressed) {
  FlatButton button(box->hwnd(), {.at = {10, 115, 90, 20},
                                  .caption = "Картинка >>",
                                  .face = kRed,
                                  .textColour = 15793151,
                                  .font = {.size = 8, .bold = true},
                                  .picture = "BITMAP7",
                                  .key = FlatButtonSettings::Key::Face,
                                  .frame = true,
                                  .frameColour = kPurple,
                                  .value = Value("site"),
                                  .hint = "Выбор картинки-фона для выбранной папки"});
  std::vector<Value> clicks;
  button.onClick.link([&](const Value& v) { clicks.push_back(v); });
  show();
  HWND b = button.hwnd();
  // The pointer may rest anywhere when the test begins. (380, 300) lies beyond the box's lower
  // right corner at (356, 282), so it cannot highlight the button.
  POINT away = screenPoint(host->hwnd(), 380, 300);
  qt::mouseMove(away.x, away.y);

  EXPECT_TRUE(shows(b, 0, 10, kPurple)) << "the frame line";
  // The button is 90 pixels wide, so its columns run from 0 to 89 and this is the right-hand frame
  // line.
  EXPECT_EQ(qt::clientPixel(b, 89, 10), kPurple);
  EXPECT_EQ(qt::clientPixel(b, 1, 10), kRed) << "the face";
  EXPECT_EQ(button.look(), FlatButton::Look::Normal);
  EXPECT_TRUE(qt::showsAnywhere(b, 15793151)) << "the caption";

  POINT over = screenPoint(b, 45, 10);
  qt::mouseMove(over.x, over.y);
  EXPECT_TRUE(qt::waitFor([&] { return button.look() == FlatButton::Look::Highlighted; }, 5000));
  EXPECT_TRUE(shows(b, 0, 10, GetSysColor(COLOR_BTNHIGHLIGHT))) << "raised";
  // Raised means a light left edge and a dark right one; pressing the button swaps the two.
  EXPECT_EQ(qt::clientPixel(b, 89, 10), GetSysColor(COLOR_BTNSHADOW));

  qt::mouseDown(over.x, over.y);
  EXPECT_TRUE(qt::waitFor([&] { return button.look() == FlatButton::Look::Pressed; }, 5000));
  EXPECT_TRUE(shows(b, 0, 10, GetSysColor(COLOR_BTNSHADOW))) << "sunken";
  EXPECT_EQ(qt::clientPixel(b, 89, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The press has been handled by now, as the look shows, yet the click must wait for the release.
  EXPECT_TRUE(clicks.empty());
  qt::mouseUp(over.x, over.y);
  ASSERT_TRUE(qt::waitFor([&] { return clicks.size() == 1; }, 5000));
  // A click passes on the value given in the settings, not the caption.
  EXPECT_EQ(clicks[0], Value("site"));

  qt::mouseMove(away.x, away.y);
  EXPECT_TRUE(qt::waitFor([&] { return button.look() == FlatButton::Look::Normal; }, 5000));
  EXPECT_TRUE(shows(b, 0, 10, kPurple));

  // Disabled: the caption embossed in the system colours, no click.
  button.setEnabled(false);
  EXPECT_EQ(button.look(), FlatButton::Look::Disabled);
  qt::pump();
  EXPECT_TRUE(qt::waitFor([&] { return qt::showsAnywhere(b, GetSysColor(COLOR_BTNSHADOW)); }, 5000));
  // The emboss replaces the caption's own colour entirely, so no pixel of it may remain.
  EXPECT_FALSE(qt::showsAnywhere(b, 15793151));
  qt::click(over.x, over.y);
  // The condition is never true, so this simply waits 300 ms, time enough for a wrong click to
  // arrive before the count is checked.
  qt::waitFor([] { return false; }, 300);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Controls, FlatButtonPicturesAndTheirKeyColour) {
  // A glyph beside no caption is centred; its top-left colour becomes the face.
  FlatButton glyph(box->hwnd(), {.at = {10, 40, 40, 20},
                                 .face = kGreen,
                                 .picture = "BITMAP5",
                                 .key = FlatButtonSettings::Key::Face});
  // A picture at a fixed spot, clipped by the edge, its key drawn in the
  // system button-face colour.
  FlatButton face(box->hwnd(), {.at = {10, 80, 85, 20},
                                .face = kRed,
                                .picture = "BITMAP1",
                                .pictureAt = FlatButtonSettings::PictureAt::Fixed,
                                .pictureLeft = 2,
                                .pictureTop = 0,
                                .key = FlatButtonSettings::Key::SystemFace});
  // The same picture in the same place without the key setting: the reference that shows what the
  // key replaces and what it leaves alone.
  FlatButton plain(box->hwnd(), {.at = {10, 110, 85, 20},
                                 .face = kRed,
                                 .picture = "BITMAP1",
                                 .pictureAt = FlatButtonSettings::PictureAt::Fixed,
                                 .pictureLeft = 2});
  show();
  POINT away = screenPoint(host->hwnd(), 380, 300);
  qt::mouseMove(away.x, away.y);

  // BITMAP5's first rows: "................" then ".....kkkkkk.....", at (12, 2).
  EXPECT_TRUE(shows(glyph.hwnd(), 12, 2, kGreen));
  // The picture is 16 columns wide, so centring puts it at (40 - 16) / 2 = 12. The second row
  // starts with five dots, which places its first black pixel at x = 12 + 5 = 17, y = 2 + 1 = 3.
  EXPECT_EQ(qt::clientPixel(glyph.hwnd(), 17, 3), RGB(0, 0, 0));
  // Just left of the picture the face has the same green, so the glyph's background leaves no
  // visible square.
  EXPECT_EQ(qt::clientPixel(glyph.hwnd(), 11, 2), kGreen);

  // BITMAP1 runs from (204, 2, 0) on the left to (255, 183, 74): its first
  // column is the key colour.
  EXPECT_TRUE(shows(face.hwnd(), 2, 10, GetSysColor(COLOR_BTNFACE)));
  // The picture starts at column 2, so column 1 is still plain face.
  EXPECT_EQ(qt::clientPixel(face.hwnd(), 1, 10), kRed);
  // Row 17 is the last of the picture's 18 rows, as it starts at the top edge.
  EXPECT_EQ(qt::clientPixel(face.hwnd(), 2, 17), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(qt::clientPixel(face.hwnd(), 2, 18), kRed) << "below the 18 rows of the picture";
  EXPECT_TRUE(shows(plain.hwnd(), 2, 10, RGB(204, 2, 0)));
  // Column 60 is well inside the picture, away from the key column. Matching the plain button
  // there, and differing from the system colour, rules out a picture replaced as a whole.
  COLORREF inside = qt::clientPixel(face.hwnd(), 60, 10);
  EXPECT_EQ(inside, qt::clientPixel(plain.hwnd(), 60, 10)) << "only the key colour changes";
  EXPECT_NE(inside, GetSysColor(COLOR_BTNFACE));
}

TEST_F(Controls, AnotherProcesssWindowNamedInAMessageIsNotTakenForOurs) {
  // The decoy plants the object address of a real button of ours on a window
  // of its own and names that window in the messages a parent gets from its
  // controls: the button must neither click nor draw for it.
  std::vector<std::string> clicks;
  FlatButton button(box->hwnd(), {.at = {20, 30, 85, 20}, .caption = "Ok", .value = Value("own")});
  button.onClick.link([&](const Value& v) { clicks.push_back(v.toText()); });
  show();

  // Named in a command, our own button does click: the parent hands it on.
  SendMessageA(box->hwnd(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
               reinterpret_cast<LPARAM>(button.hwnd()));
  // The message was sent, not posted, so the click has been handled when SendMessage returns. This
  // one entry is the baseline for the check at the end.
  ASSERT_EQ(clicks, std::vector<std::string>{"own"});

  // Both levels are tried: the box, which is the button's direct parent, and the host above it.
  for (HWND target : {box->hwnd(), host->hwnd()}) {
    SCOPED_TRACE(qt::className(target));
    qt::Process decoy;
    // Window handles mean the same in every process of the desktop, so they can be passed as plain
    // numbers: first the window to address, then the button.
    ASSERT_TRUE(qt::startProcess(decoy, "\"" + qt::testTool("qn_decoy.exe") + "\" " +
                                            std::to_string(reinterpret_cast<UINT_PTR>(target)) +
                                            " " +
                                            std::to_string(reinterpret_cast<UINT_PTR>(button.hwnd()))));
    // Our windows answer the decoy's messages while this thread waits.
    EXPECT_EQ(decoy.waitExit(60000), 0u);  // answered, drew nothing
  }
  // Still the single click from before the decoys ran; a second entry would mean that one of them
  // had set the button off.
  EXPECT_EQ(clicks, std::vector<std::string>{"own"});
}
