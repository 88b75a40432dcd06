// Owned Windows handles: each kind released in one place, on every path.
#pragma once
#include <windows.h>

#include <utility>

namespace qn {

template <typename H, typename Traits>
class Owned {
public:
  Owned() = default;
  explicit Owned(H h) : h_(h) {}
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, Traits::invalid())) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) { reset(); h_ = std::exchange(o.h_, Traits::invalid()); }
    return *this;
  }
  H get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::invalid(); }
  H release() { return std::exchange(h_, Traits::invalid()); }
  void reset(H h = Traits::invalid()) {
    if (h_ != Traits::invalid()) Traits::close(h_);
    h_ = h;
  }

private:
  H h_ = Traits::invalid();
};

struct KernelTraits {
  static HANDLE invalid() { return nullptr; }
  static void close(HANDLE h) { CloseHandle(h); }
};
using KernelHandle = Owned<HANDLE, KernelTraits>;

template <typename T>
struct GdiTraits {
  static T invalid() { return nullptr; }
  static void close(T h) { DeleteObject(h); }
};
using OwnedBitmap = Owned<HBITMAP, GdiTraits<HBITMAP>>;
using OwnedBrush = Owned<HBRUSH, GdiTraits<HBRUSH>>;
using OwnedFont = Owned<HFONT, GdiTraits<HFONT>>;
using OwnedPen = Owned<HPEN, GdiTraits<HPEN>>;

struct IconTraits {
  static HICON invalid() { return nullptr; }
  static void close(HICON h) { DestroyIcon(h); }
};
using OwnedIcon = Owned<HICON, IconTraits>;

struct MemDcTraits {
  static HDC invalid() { return nullptr; }
  static void close(HDC h) { DeleteDC(h); }
};
using MemoryDc = Owned<HDC, MemDcTraits>;

// A window's DC for the lifetime of the object.
class WindowDc {
public:
  explicit WindowDc(HWND w) : w_(w), dc_(GetDC(w)) {}
  ~WindowDc() { if (dc_) ReleaseDC(w_, dc_); }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

private:
  HWND w_;
  HDC dc_;
};

// BeginPaint/EndPaint.
class PaintDc {
public:
  explicit PaintDc(HWND w) : w_(w) { dc_ = BeginPaint(w, &ps_); }
  ~PaintDc() { EndPaint(w_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const { return dc_; }
  const RECT& area() const { return ps_.rcPaint; }

private:
  HWND w_;
  HDC dc_;
  PAINTSTRUCT ps_{};
};

// Selects a GDI object into a DC and puts the old one back at scope end.
class Selected {
public:
  Selected(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~Selected() { if (old_) SelectObject(dc_, old_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

// A COM interface pointer.
template <typename T>
class ComPtr {
public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** put() { reset(); return &p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { if (p_) { p_->Release(); p_ = nullptr; } }

private:
  T* p_ = nullptr;
};

}  // namespace qn
