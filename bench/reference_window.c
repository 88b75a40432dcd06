/* The fair yardstick of the start-up benchmark: Quillane's window set written
 * the plainest way in Win32 C. The captionless main window with its gradient
 * strip, the group box and its controls, the command panel, the two image
 * views, the tooltips, and the hidden about window with its text; the same
 * sizes, colours, fonts, texts and bitmaps (from Quillane's own resource
 * script, manifest included). Nothing behind the buttons: only Exit and About
 * do anything, so the window can be closed and the about window looked at. */
#include <windows.h>
#include <commctrl.h>

#define MAROON 128
#define RED 255
#define ORANGE 1017081
#define CREAM 15793151
#define AQUA 16776960
#define LIGHT_ORANGE 9291260 /* also the about text's pale background */
#define WHITE 16777215
#define BLUE 0xFF0000

enum { F_REGULAR, F_BOLD, F_BOX, F_SMALL_BOLD, F_BUTTON, F_COUNT };
static HFONT fonts[F_COUNT];

static HWND mainWindow, aboutWindow, commandPanel, exitButton, aboutButton, driveBox;

/* What a control looks like: its colours, and for the owner-drawn buttons
 * their face, frame, picture and where the picture goes. Indexed by id. */
enum { GLYPH_NONE, GLYPH_FIXED, GLYPH_BESIDE };
typedef struct {
  COLORREF back, text;
  HBRUSH brush;
  int transparent; /* the label shows its parent's colour behind its text */
  int frame;
  COLORREF frameColour;
  HBITMAP picture;
  int glyph;
} Look;
#define MAX_CONTROLS 64
static Look looks[MAX_CONTROLS];
static int nextId = 100 - 1;

static HFONT makeFont(int size, int bold, int italic) {
  HDC screen = GetDC(NULL);
  int height = -MulDiv(size, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(NULL, screen);
  return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

static Look* lookOf(HWND control) {
  int id = GetDlgCtrlID(control) - 100;
  return id >= 0 && id < MAX_CONTROLS ? &looks[id] : NULL;
}

static HWND control(HWND parent, const char* cls, DWORD style, DWORD exStyle, int x, int y,
                    int w, int h, const char* text, int font, COLORREF back, COLORREF colour) {
  int id = ++nextId;
  HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           (HMENU)(INT_PTR)id, GetModuleHandleA(NULL), NULL);
  Look* l = &looks[id - 100];
  l->back = back;
  l->text = colour;
  l->brush = CreateSolidBrush(back);
  if (font >= 0) SendMessageA(c, WM_SETFONT, (WPARAM)fonts[font], FALSE);
  return c;
}

static void hint(HWND control, const char* text) {
  HWND top = GetAncestor(control, GA_ROOT);
  HWND tip = (HWND)GetPropA(top, "tip");
  TOOLINFOA ti;
  if (!tip) {
    tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, top, NULL,
                          GetModuleHandleA(NULL), NULL);
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    SetPropA(top, "tip", tip);
  }
  ZeroMemory(&ti, sizeof ti);
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = top;
  ti.uId = (UINT_PTR)control;
  ti.lpszText = (char*)text;
  SendMessageA(tip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

/* The command buttons' pictures show the system button face where their
 * top-left pixel's colour is. */
static HBITMAP keyed(HBITMAP picture) {
  BITMAP bm;
  BITMAPINFO bi;
  HDC screen;
  DWORD *px, key, with;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  HBITMAP result = NULL;
  void* bits;
  int i, n;
  if (!GetObjectA(picture, sizeof bm, &bm)) return picture;
  ZeroMemory(&bi, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  n = bm.bmWidth * bm.bmHeight;
  screen = GetDC(NULL);
  result = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
  if (result && GetDIBits(screen, picture, 0, bm.bmHeight, bits, &bi, DIB_RGB_COLORS)) {
    px = bits;
    key = px[0] & 0xFFFFFF;
    with = (DWORD)GetRValue(face) << 16 | (DWORD)GetGValue(face) << 8 | GetBValue(face);
    for (i = 0; i < n; ++i) px[i] = (px[i] & 0xFFFFFF) == key ? with : px[i] & 0xFFFFFF;
    DeleteObject(picture);
  } else if (result) {
    DeleteObject(result);
    result = picture;
  }
  ReleaseDC(NULL, screen);
  return result;
}

static HWND button(HWND parent, int x, int y, int w, int h, const char* caption, int font,
                   COLORREF face, COLORREF colour, const char* picture, int glyph, int frame,
                   COLORREF frameColour, const char* tip) {
  HWND b = control(parent, "BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, x, y, w, h, caption, font,
                   face, colour);
  Look* l = lookOf(b);
  l->frame = frame;
  l->frameColour = frameColour;
  l->glyph = glyph;
  if (picture) l->picture = LoadBitmapA(GetModuleHandleA(NULL), picture);
  if (glyph == GLYPH_FIXED) l->picture = keyed(l->picture);
  hint(b, tip);
  return b;
}

static void drawButton(const DRAWITEMSTRUCT* d) {
  Look* l = lookOf(d->hwndItem);
  HDC dc = d->hDC;
  RECT r = d->rcItem, text = d->rcItem;
  int disabled = d->itemState & ODS_DISABLED;
  int pressed = (d->itemState & ODS_SELECTED) && !disabled;
  char caption[64];
  int n = GetWindowTextA(d->hwndItem, caption, sizeof caption);
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER;
  HFONT oldFont;
  SIZE ext = {0, 0};
  BITMAP bm;
  if (!l) return;
  oldFont = SelectObject(dc, (HFONT)SendMessageA(d->hwndItem, WM_GETFONT, 0, 0));
  FillRect(dc, &r, l->brush);
  if (l->frame) {
    HBRUSH b = CreateSolidBrush(l->frameColour);
    FrameRect(dc, &r, b);
    DeleteObject(b);
  }
  GetTextExtentPoint32A(dc, caption, n, &ext);
  if (l->picture && GetObjectA(l->picture, sizeof bm, &bm)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, l->picture);
    int x = r.left + 2, y = r.top, w, h;
    if (l->glyph == GLYPH_BESIDE) {
      int total = bm.bmWidth + 4 + ext.cx;
      x = r.left + ((r.right - r.left - total) / 2 > 2 ? (r.right - r.left - total) / 2 : 2);
      y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
      text.left = x + bm.bmWidth + 4;
      flags = (flags & ~DT_CENTER) | DT_LEFT;
    }
    x += pressed;
    y += pressed;
    w = bm.bmWidth < r.right - x ? bm.bmWidth : r.right - x;
    h = bm.bmHeight < r.bottom - y ? bm.bmHeight : r.bottom - y;
    if (w > 0 && h > 0) BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    RECT emboss = text;
    OffsetRect(&emboss, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_WINDOW));
    DrawTextA(dc, caption, n, &emboss, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, l->text);
  }
  DrawTextA(dc, caption, n, &text, flags);
  if (pressed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  SelectObject(dc, oldFont);
}

/* What every window that holds controls answers for them. */
static int forChildren(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  Look* l;
  switch (msg) {
    case WM_DRAWITEM:
      drawButton((const DRAWITEMSTRUCT*)lp);
      *result = TRUE;
      return 1;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      l = lookOf((HWND)lp);
      /* Only the drop-down lists' own lists are not ours: both look alike. */
      if (!l || !l->brush) l = lookOf(driveBox);
      SetTextColor((HDC)wp, l->text);
      SetBkColor((HDC)wp, l->back);
      if (l->transparent) SetBkMode((HDC)wp, TRANSPARENT);
      *result = (LRESULT)l->brush;
      return 1;
    case WM_COMMAND:
      /* Exit and About; the other buttons have nothing behind them here. */
      if (HIWORD(wp) == BN_CLICKED && (HWND)lp == exitButton) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
      if (HIWORD(wp) == BN_CLICKED && (HWND)lp == aboutButton) ShowWindow(aboutWindow, SW_SHOW);
      return 0;
  }
  return 0;
}

static LRESULT CALLBACK topProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r;
  if (forChildren(msg, wp, lp, &r)) return r;
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (w != mainWindow) break;
      ReleaseCapture();
      SendMessageA(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    case WM_SIZE:
      if (w == mainWindow && commandPanel)
        MoveWindow(commandPanel, 0, HIWORD(lp) - 44, LOWORD(lp), 44, TRUE);
      return 0;
    case WM_CLOSE:
      if (w == aboutWindow) ShowWindow(w, SW_HIDE);
      else DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (w == mainWindow) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

/* Gradient strips: their two colours are kept in the window's extra bytes. */
static LRESULT CALLBACK gradientProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    COLORREF top = (COLORREF)GetWindowLongPtrA(w, 0), bottom = (COLORREF)GetWindowLongPtrA(w, sizeof(LONG_PTR));
    RECT client;
    int i, n;
    GetClientRect(w, &client);
    n = client.bottom;
    for (i = 0; i < n; ++i) {
      RECT row = {client.left, i, client.right, i + 1};
      HBRUSH b = CreateSolidBrush(RGB(GetRValue(top) + i * (GetRValue(bottom) - GetRValue(top)) / n,
                                      GetGValue(top) + i * (GetGValue(bottom) - GetGValue(top)) / n,
                                      GetBValue(top) + i * (GetBValue(bottom) - GetBValue(top)) / n));
      FillRect(dc, &row, b);
      DeleteObject(b);
    }
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

static void gradient(HWND parent, int x, int y, int w, int h, COLORREF top, COLORREF bottom) {
  HWND g = CreateWindowExA(0, "RefGradient", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, NULL,
                           GetModuleHandleA(NULL), NULL);
  SetWindowLongPtrA(g, 0, (LONG_PTR)top);
  SetWindowLongPtrA(g, sizeof(LONG_PTR), (LONG_PTR)bottom);
}

/* Image views: a picture stretched to fit, or the view's colour. */
static LRESULT CALLBACK imageProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    Look* l = lookOf(w);
    BITMAP bm;
    RECT r;
    GetClientRect(w, &r);
    if (l->picture && GetObjectA(l->picture, sizeof bm, &bm)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, l->picture);
      int h = (int)(r.right * (double)bm.bmHeight / bm.bmWidth + 0.5), top = (r.bottom - h) / 2;
      FillRect(dc, &r, l->brush);
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, 0, top, r.right, h, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    } else {
      FillRect(dc, &r, l->brush);
    }
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

static HWND image(HWND parent, int x, int y, int w, int h, COLORREF colour, const char* picture) {
  HWND v = control(parent, "RefImage", 0, 0, x, y, w, h, "", -1, colour, 0);
  if (picture) lookOf(v)->picture = LoadBitmapA(GetModuleHandleA(NULL), picture);
  return v;
}

/* The command panel: a plain maroon panel holding the four buttons. */
static LRESULT CALLBACK panelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r;
  if (forChildren(msg, wp, lp, &r)) return r;
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(w, &rc);
    FillRect((HDC)wp, &rc, lookOf(w)->brush);
    return 1;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

/* The group box paints itself in its colours and answers for its controls. */
static WNDPROC groupBoxDefault;
static LRESULT CALLBACK groupBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r;
  Look* l = lookOf(w);
  if (forChildren(msg, wp, lp, &r)) return r;
  if (msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(w, &rc);
    FillRect((HDC)wp, &rc, l->brush);
    return 1;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc, frame, cap;
    char caption[32];
    int n = GetWindowTextA(w, caption, sizeof caption);
    SIZE ext = {0, 0};
    HGDIOBJ old = SelectObject(dc, fonts[F_BOX]);
    GetClientRect(w, &rc);
    FillRect(dc, &rc, l->brush);
    GetTextExtentPoint32A(dc, caption, n, &ext);
    frame = rc;
    frame.top = ext.cy / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    SetRect(&cap, 8, 0, 8 + ext.cx + 4, ext.cy);
    FillRect(dc, &cap, l->brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, l->text);
    TextOutA(dc, cap.left + 2, 0, caption, n);
    SelectObject(dc, old);
    EndPaint(w, &ps);
    return 0;
  }
  return CallWindowProcA(groupBoxDefault, w, msg, wp, lp);
}

/* The drop-down lists are drawn flat: a plain line over the sunken edge. */
static WNDPROC comboDefault;
static LRESULT CALLBACK comboProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = CallWindowProcA(comboDefault, w, msg, wp, lp);
  if (msg == WM_PAINT) {
    HDC dc = GetWindowDC(w);
    RECT box;
    HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    GetClientRect(w, &box);
    FrameRect(dc, &box, line);
    InflateRect(&box, -1, -1);
    FrameRect(dc, &box, lookOf(w)->brush);
    DeleteObject(line);
    ReleaseDC(w, dc);
  }
  return r;
}

static HWND dropDown(HWND parent, int x, int y, int w, int h, int font, const char* tip) {
  HWND c = control(parent, "COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, x, y, w,
                   h + 200, "", font, MAROON, ORANGE);
  SendMessageA(c, CB_SETITEMHEIGHT, (WPARAM)-1, h - 6);
  comboDefault = (WNDPROC)SetWindowLongPtrA(c, GWLP_WNDPROC, (LONG_PTR)comboProc);
  hint(c, tip);
  return c;
}

/* A text resource of type 100: code page 1251, CR LF lines, a closing NUL. */
static const char* text(const char* name) {
  HRSRC found = FindResourceA(NULL, name, MAKEINTRESOURCEA(100));
  HGLOBAL loaded = found ? LoadResource(NULL, found) : NULL;
  return loaded ? (const char*)LockResource(loaded) : "";
}

static HWND topWindow(const char* title, DWORD style, DWORD exStyle, int w, int h) {
  HWND t = CreateWindowExA(exStyle, "RefWindow", title, style | WS_CLIPCHILDREN, 0, 0, w, h, NULL,
                           NULL, GetModuleHandleA(NULL), NULL);
  HICON icon = LoadIconA(GetModuleHandleA(NULL), "ICON0");
  SendMessageA(t, WM_SETICON, ICON_BIG, (LPARAM)icon);
  SendMessageA(t, WM_SETICON, ICON_SMALL, (LPARAM)icon);
  SendMessageA(t, WM_SETFONT, (WPARAM)fonts[F_REGULAR], FALSE);
  SetWindowPos(t, NULL, GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2,
               GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  return t;
}

static void registerClass(const char* name, WNDPROC proc, HBRUSH back, int extra) {
  WNDCLASSA wc;
  ZeroMemory(&wc, sizeof wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = back;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

static void fillDriveBox(void) {
  DWORD mask = GetLogicalDrives();
  char own[MAX_PATH];
  int i, chosen = 0;
  GetModuleFileNameA(NULL, own, MAX_PATH);
  for (i = 0; i < 26; ++i) {
    char root[4] = {(char)('A' + i), ':', '\\', 0}, label[MAX_PATH + 1] = "", item[MAX_PATH + 8];
    UINT old;
    if (!(mask & (1u << i))) continue;
    old = SetErrorMode(SEM_FAILCRITICALERRORS);
    if (!GetVolumeInformationA(root, label, sizeof label, NULL, NULL, NULL, NULL, 0)) label[0] = 0;
    SetErrorMode(old);
    wsprintfA(item, label[0] ? "%c: [%s]" : "%c:", 'a' + i, label);
    if ((own[0] & ~0x20) == 'A' + i) chosen = (int)SendMessageA(driveBox, CB_GETCOUNT, 0, 0);
    SendMessageA(driveBox, CB_ADDSTRING, 0, (LPARAM)item);
  }
  SendMessageA(driveBox, CB_SETCURSEL, chosen, 0);
}

static void buildSettings(HWND host) {
  static const char nothing[] = "Не выбрано";
  HWND b, letters;
  const char* p;
  b = control(host, "BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, 10, 20,
                         346, 262, "QUILLANE 1.0", F_BOX, MAROON, RED);
  groupBoxDefault = (WNDPROC)SetWindowLongPtrA(b, GWLP_WNDPROC, (LONG_PTR)groupBoxProc);
  button(b, 10, 40, 90, 40, "ПАПКА >>", F_BOLD, RED, CREAM, "BITMAP9", GLYPH_BESIDE, 0, 0,
         "Выбор папки для работы");
  control(b, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 110, 40, 225, 20,
          nothing, F_REGULAR, ORANGE, AQUA);

  hint(control(b, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 110, 66, 55, 15, "Диск", F_REGULAR,
               ORANGE, 0),
       "Сделать выбранную папку виртуальным диском");
  letters = dropDown(b, 165, 60, 40, 21, F_BOLD, "Выбор буквы для виртуального диска.");
  for (p = text("STR3"); *p;) {
    char item[8];
    int n = 0;
    while (p[n] && p[n] != '\r' && n < 7) ++n;
    lstrcpynA(item, p, n + 1);
    SendMessageA(letters, CB_ADDSTRING, 0, (LPARAM)item);
    p += n;
    while (*p == '\r' || *p == '\n') ++p;
  }
  SendMessageA(letters, CB_SETCURSEL, 0, 0);
  control(b, "STATIC", SS_RIGHT | SS_NOPREFIX, 0, 210, 66, 84, 15, "Удалить диск > ", F_REGULAR,
          ORANGE, 0);
  driveBox = dropDown(b, 295, 60, 40, 21, F_SMALL_BOLD, "Выбор виртуального диска для удаления");
  fillDriveBox();

  button(b, 10, 115, 90, 20, "Картинка >>", F_BOLD, RED, CREAM, "BITMAP7", GLYPH_BESIDE, 1,
         8388736, "Выбор картинки-фона для выбранной папки");
  control(b, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 110, 115, 225, 20,
          nothing, F_REGULAR, ORANGE, AQUA);
  button(b, 10, 145, 90, 20, "Цвет имён >>", F_BOLD, RED, CREAM, "BITMAP8", GLYPH_BESIDE, 0, 0,
         "Цвет, которым будут отображены названия файлов и подпапок в выбранной папке");
  control(b, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 110, 145, 60, 20,
          "", F_REGULAR, 0, 0);
  lookOf(control(b, "STATIC", SS_LEFT | SS_NOPREFIX, 0, 245, 145, 33, 17, "Icon:", F_BOLD, MAROON,
                 ORANGE))->transparent = 1;
  image(b, 283, 145, 50, 50, ORANGE, NULL);
  button(b, 10, 175, 90, 20, "Цвет фона >>", F_BOLD, RED, CREAM, "BITMAP6", GLYPH_BESIDE, 0, 0,
         "Цвет фона под названиями файлов и подпапок в выбранной папке");
  control(b, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 0, 110, 175, 60, 20,
          "", F_REGULAR, WHITE, 0);
  button(b, 185, 175, 90, 20, "Иконка >>", F_BOLD, RED, CREAM, "BITMAP5", GLYPH_BESIDE, 1, RED,
         "Выбор иконки для папки");
  hint(control(b, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 220, 325, 20, "",
               F_BOLD, LIGHT_ORANGE, RED),
       "Комментарий при наведении мыши (введите текст)");
  lookOf(control(b, "STATIC", SS_LEFT | SS_NOPREFIX, 0, 15, 245, 312, 17,
                 "Комментарий при наведении мыши (введите текст)", F_BOLD, MAROON,
                 ORANGE))->transparent = 1;
}

static void buildCommands(HWND host) {
  static const struct {
    int left;
    const char *caption, *tip, *picture;
    int frame;
  } commands[] = {
      {15, "Свалить", "Выход из программы", "BITMAP4", 1},
      {185, "Задняя", "Отменить настройки выбранной папки и вернуть стандартные значения", "BITMAP3", 1},
      {100, "Че-как", "О том, о сем", "BITMAP2", 0},
      {270, "Попрет", "Применить сделанные настройки к выбранной папке", "BITMAP1", 1},
  };
  HWND made[4];
  int i;
  commandPanel = control(host, "RefPanel", WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, 0, 285, 368, 44,
                         "", -1, MAROON, 0);
  for (i = 0; i < 4; ++i)
    made[i] = button(commandPanel, commands[i].left, 15, 85, 20, commands[i].caption, F_BUTTON, RED, 0,
           commands[i].picture, GLYPH_FIXED, commands[i].frame, RED, commands[i].tip);
  exitButton = made[0];
  aboutButton = made[2];
  EnableWindow(made[3], FALSE); /* Apply waits for a folder */
}

static void buildAbout(void) {
  HWND a, memo;
  aboutWindow = a = topWindow("About Quillane:", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME,
                              WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 356, 476);
  image(a, 115, 10, 120, 35, WHITE, "BITMAP0");
  gradient(a, 15, 50, 325, 20, MAROON, LIGHT_ORANGE);
  memo = control(a, "EDIT", WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_READONLY,
                 WS_EX_CLIENTEDGE, 15, 70, 325, 300, "", F_REGULAR, LIGHT_ORANGE, 0);
  SetWindowTextA(memo, text("STR1"));
  gradient(a, 15, 370, 325, 20, LIGHT_ORANGE, MAROON);
  button(a, 15, 405, 85, 25, "Сайтец", F_BUTTON, MAROON, BLUE, NULL, GLYPH_NONE, 0, 0,
         "Прогуляться на страничку программы в инэте");
  button(a, 140, 405, 70, 25, "Ok", F_BUTTON, MAROON, ORANGE, NULL, GLYPH_NONE, 0, 0,
         "Понятно вроде");
  button(a, 255, 405, 85, 25, "Мыльце", F_BUTTON, MAROON, BLUE, NULL, GLYPH_NONE, 0, 0,
         "Намылить автору письмецо в конверте");
  gradient(a, 0, 435, 350, 10, RED, 0);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  MSG m;
  (void)inst;
  (void)prev;
  (void)cmd;
  (void)show;
  InitCommonControlsEx(&icc);
  fonts[F_REGULAR] = makeFont(8, 0, 0);
  fonts[F_BOLD] = makeFont(8, 1, 0);
  fonts[F_BOX] = makeFont(8, 1, 1);
  fonts[F_SMALL_BOLD] = makeFont(7, 1, 0);
  fonts[F_BUTTON] = makeFont(10, 1, 0);
  registerClass("RefWindow", topProc, CreateSolidBrush(MAROON), 0);
  registerClass("RefGradient", gradientProc, NULL, 2 * sizeof(LONG_PTR));
  registerClass("RefImage", imageProc, NULL, 0);
  registerClass("RefPanel", panelProc, NULL, 0);

  mainWindow = topWindow("Reference window", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                         WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, 368, 329);
  gradient(mainWindow, 0, 0, 390, 10, 0, RED);
  SetTimer(mainWindow, 1, 5000, NULL); /* the greeting's two timers */
  SetTimer(mainWindow, 2, 2000, NULL);
  image(mainWindow, 10, 330, 345, 200, MAROON, NULL); /* the preview, below the bottom edge */
  buildAbout();
  buildCommands(mainWindow);
  buildSettings(mainWindow);

  ShowWindow(mainWindow, SW_SHOWNORMAL);
  UpdateWindow(mainWindow);
  while (GetMessageA(&m, NULL, 0, 0) > 0) {
    HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : NULL;
    if ((root == mainWindow || root == aboutWindow) && IsDialogMessageA(root, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return (int)m.wParam;
}
