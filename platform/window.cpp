#include "platform/window.h"

#include "platform/ui_text.h"

namespace qn {

namespace {
const wchar_t kClassName[] = L"QuillaneWindow";
const wchar_t kObjectProp[] = L"QuillaneObject";

void registerOwnClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window below
  wc.hInstance = moduleInstance();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  done = true;
}
}  // namespace

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

HFONT makeFont(const FontSpec& f) {
  // Every control has a fixed size in pixels, so the fonts do too: their
  // heights at 96 dots per inch whatever the display's setting ("Large fonts"
  // would make the captions outgrow their controls).
  const int height = -MulDiv(f.size, 96, 72);
  // The texts are Russian: ask for the face's Cyrillic letters whatever the
  // system's code page (on a Russian system that is what it gives anyway).
  return CreateFontW(height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic, FALSE, FALSE,
                     RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, wide(f.face).c_str());
}

Window::~Window() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

Window* Window::fromHandle(HWND h) {
  // Messages may name any window (a command's control, a colour request's
  // child): only a window of this thread, where ours live, carries an object
  // of ours. The property of another process's window is just a number that
  // process chose.
  DWORD process = 0;
  if (!h || GetWindowThreadProcessId(h, &process) != GetCurrentThreadId() ||
      process != GetCurrentProcessId())
    return nullptr;
  return static_cast<Window*>(GetPropW(h, kObjectProp));
}

void Window::create(const CreateArgs& a) {
  std::wstring cls = a.className ? wide(a.className) : std::wstring(kClassName);
  if (!a.className) registerOwnClass();
  HWND h = CreateWindowExW(a.exStyle, cls.c_str(), uiText(a.text ? a.text : "").c_str(), a.style, a.x, a.y,
                           a.width, a.height, a.parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(a.id)), moduleInstance(),
                           nullptr);
  if (!h) return;
  hwnd_ = h;
  SetPropW(h, kObjectProp, this);
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::proc)));
  if (original_ == DefWindowProcW) original_ = nullptr;
}

LRESULT CALLBACK Window::proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = fromHandle(h);
  if (!w) return DefWindowProcW(h, msg, wp, lp);
  LRESULT r = 0;
  // No exception may cross into Windows.
  try {
    r = w->dispatch(msg, wp, lp);
  } catch (...) {
    r = 0;
  }
  if (msg == WM_NCDESTROY) {
    RemovePropW(h, kObjectProp);
    if (w->original_) SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->original_));
    w->hwnd_ = nullptr;
  }
  return r;
}

LRESULT Window::dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: {
      // A combo box's own list reports through the combo box: answer for it.
      Window* c = fromHandle(reinterpret_cast<HWND>(lp));
      if (!c) c = this;
      if (HBRUSH b = c->onCtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
      break;
    }
    case WM_COMMAND:
      if (lp) {
        Window* c = fromHandle(reinterpret_cast<HWND>(lp));
        if (c && c != this) {
          c->onCommand(HIWORD(wp));
          return 0;
        }
      }
      break;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      Window* c = d ? fromHandle(d->hwndItem) : nullptr;
      if (c && c->onDrawItem(*d)) return TRUE;
      break;
    }
    case WM_NOTIFY: {
      // Windows does not copy a notification's record across processes: one
      // sent from elsewhere carries an address of that process, not ours.
      if (InSendMessageEx(nullptr) & ISMEX_SEND) break;
      auto* n = reinterpret_cast<const NMHDR*>(lp);
      Window* c = n ? fromHandle(n->hwndFrom) : nullptr;
      if (c && c != this) return c->onNotify(*n);
      break;
    }
    default:
      break;
  }
  return onMessage(msg, wp, lp);
}

LRESULT Window::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = defaultProc(msg, wp, lp);
  // Statics and group boxes let clicks fall through to their parent; ours keep
  // them, so pressing on any control never starts moving the window.
  if (msg == WM_NCHITTEST && r == HTTRANSPARENT && original_) r = HTCLIENT;
  return r;
}

LRESULT Window::defaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  return original_ ? CallWindowProcW(original_, hwnd_, msg, wp, lp)
                   : DefWindowProcW(hwnd_, msg, wp, lp);
}

void Window::setText(const std::string& s) {
  if (hwnd_) SetWindowTextW(hwnd_, uiText(s).c_str());
}

std::wstring Window::wideText() const {
  if (!hwnd_) return std::wstring();
  int n = GetWindowTextLengthW(hwnd_);
  std::wstring s(size_t(n) + 1, L'\0');
  n = GetWindowTextW(hwnd_, &s[0], n + 1);
  s.resize(n > 0 ? size_t(n) : 0);
  return s;
}

std::string Window::text() const {
  const std::wstring s = wideText();
  return utf8(s.c_str(), int(s.size()));
}

void Window::setBounds(int x, int y, int w, int h) {
  if (hwnd_) SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::setVisible(bool visible) {
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

void Window::setEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled);
}

bool Window::enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Window::setFont(const FontSpec& f) {
  font_.reset(makeFont(f));
  if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

void Window::setHint(const std::string& hint) {
  if (!hwnd_) return;
  if (Window* root = fromHandle(GetAncestor(hwnd_, GA_ROOT))) root->addHint(hwnd_, hint);
}

void Window::repaint() {
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
  }
}

}  // namespace qn
