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

bool isHigh(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

// Windows names may hold a surrogate without its partner. The system's UTF-8
// conversion turns one into U+FFFD, and the program would then address another
// name; so the two directions are done here, a lone surrogate travelling as
// its own three-byte form (the way WTF-8 keeps it). Every other text is plain
// UTF-8.
std::wstring wide(const std::string& s) {
  std::wstring w;
  w.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    unsigned c = p[i];
    unsigned cp = 0xFFFD;
    size_t len = 1;
    auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c < 0xE0 && cont(1)) {
      cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
      len = 2;
    } else if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
      cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      len = 3;
      if (cp < 0x800) cp = 0xFFFD;
    } else if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
      cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
           (p[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      w.push_back(wchar_t(0xD800 + (cp >> 10)));
      w.push_back(wchar_t(0xDC00 + (cp & 0x3FF)));
    } else {
      w.push_back(wchar_t(cp));
    }
  }
  return w;
}

std::string utf8(const wchar_t* text, int length) {
  if (!text) return std::string();
  if (length < 0) length = int(wcslen(text));
  std::string s;
  s.reserve(size_t(length));
  for (int i = 0; i < length; ++i) {
    unsigned cp = unsigned(text[i]) & 0xFFFF;
    if (isHigh(cp) && i + 1 < length && isLow(unsigned(text[i + 1]) & 0xFFFF)) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + ((unsigned(text[i + 1]) & 0xFFFF) - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      s.push_back(char(cp));
    } else if (cp < 0x800) {
      s.push_back(char(0xC0 | (cp >> 6)));
      s.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s.push_back(char(0xE0 | (cp >> 12)));
      s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      s.push_back(char(0xF0 | (cp >> 18)));
      s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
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

bool fromSystemCodePage(const std::string& bytes, std::wstring* text) {
  text->clear();
  if (bytes.empty()) return true;
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                                    nullptr, 0);
  if (n <= 0) {
    *text = toWide(CP_ACP, bytes);
    return false;
  }
  text->assign(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), &(*text)[0], n);
  return true;
}

}  // namespace qn
