#include "platform/wide_text.h"

#include <windows.h>

namespace qn {

namespace {
std::wstring toWide(UINT codePage, const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), &w[0], n);
  return w;
}
}  // namespace

std::wstring wide(const std::string& utf8Text) { return toWide(CP_UTF8, utf8Text); }

std::string utf8(const wchar_t* text, int length) {
  if (!text) return std::string();
  if (length < 0) length = int(wcslen(text));
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &s[0], n, nullptr, nullptr);
  return s;
}

std::string fromCp1251(const std::string& bytes) { return utf8(toWide(1251, bytes)); }

bool inSystemCodePage(const std::string& utf8Text, std::string* bytes) {
  const std::wstring w = wide(utf8Text);
  std::string out;
  if (!w.empty()) {
    const UINT cp = GetACP();
    // UTF-8 as the system code page holds everything, and refuses the flags below.
    const bool anything = cp == CP_UTF8;
    BOOL usedDefault = FALSE;
    const DWORD flags = anything ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* used = anything ? nullptr : &usedDefault;
    int n = WideCharToMultiByte(cp, flags, w.data(), int(w.size()), nullptr, 0, nullptr, used);
    if (n <= 0 || usedDefault) return false;
    out.assign(size_t(n), '\0');
    WideCharToMultiByte(cp, flags, w.data(), int(w.size()), &out[0], n, nullptr, used);
    // A round trip catches what the flags let through on some systems.
    if (usedDefault || toWide(cp, out) != w) return false;
  }
  if (bytes) *bytes = std::move(out);
  return true;
}

}  // namespace qn
