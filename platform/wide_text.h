// The program keeps every text as UTF-8 in a std::string. Windows gets UTF-16
// through the W functions; the conversions between the two, and from the code
// page 1251 the program's stored texts use, live here and nowhere else. A
// surrogate without its partner, which a Windows name may hold, survives the
// trip to UTF-8 and back (as WTF-8 keeps it), so a path is never changed.
#pragma once
#include <string>

namespace qn {

std::wstring wide(const std::string& utf8);
std::string utf8(const wchar_t* text, int length = -1);
inline std::string utf8(const std::wstring& text) { return utf8(text.c_str(), int(text.size())); }

// Bytes of code page 1251 as UTF-8.
std::string fromCp1251(const std::string& bytes);

// The text in the system's ANSI code page, byte for byte what a single-byte
// file such as Desktop.ini holds; false when a character has no exact form
// there (never a "?" or a lookalike).
bool inSystemCodePage(const std::string& utf8, std::string* bytes = nullptr);

// Bytes of a single-byte file in the system's ANSI code page, as UTF-16.
// False when a byte (or pair) has no character there: the text then holds
// the code page's stand-in for it, and is not exactly what the file holds.
bool fromSystemCodePage(const std::string& bytes, std::wstring* text);

}  // namespace qn
