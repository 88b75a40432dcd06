/*
 * Deletes one file through a shell function looked up at run time, and words the resulting code in
 * Russian, leaving codes outside the shell's own set to the system's text.
 */
#include "platform/system/file_remover.h"

#include <shellapi.h>

#include <string>

#include "platform/system/dialogs.h"
#include "platform/system_library.h"
#include "platform/wide_text.h"

namespace qn {

unsigned long FileRemover::remove(const Value& file) {
  // A list of exactly one name: the text and two closing zeros.
  std::wstring from = wide(file.toText());
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.hwnd = settings_.owner;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.pTo = nullptr;
  op.fFlags = settings_.flags;
  // Looked up once, on the first call; a failed lookup is kept too, so every later call returns
  // ERROR_PROC_NOT_FOUND.
  static const auto operate =
      systemFunction<decltype(&SHFileOperationW)>("shell32.dll", "SHFileOperationW");
  if (!operate) return ERROR_PROC_NOT_FOUND;
  const int result = operate(&op);
  if (result) return unsigned(result);
  // A zero result alone does not prove the deletion: a declined question may show only in this
  // flag.
  return op.fAnyOperationsAborted ? ERROR_CANCELLED : 0;
}

std::string fileOperationReason(unsigned long code) {
  struct Known {
    unsigned long code;
    const char* reason;
  };
  static const Known known[] = {
      {0x74, "это корневая папка диска"},
      {0x75, "операция отменена"},
      {0x78, "нет доступа к файлу"},
      {0x79, "путь к файлу слишком длинный"},
      {0x7C, "путь к файлу неверен"},
      {0x81, "имя файла слишком длинное"},
      {0x86, "файл лежит на компакт-диске, только для чтения"},
      {0x87, "файл лежит на DVD, только для чтения"},
      {0x88, "файл лежит на записываемом диске, только для чтения"},
      {0xB7, "путь к файлу слишком длинный"},
      {0x402, "неизвестная ошибка при обращении к файлу"},
      {0x10000, "ошибка на месте назначения"},
  };
  for (const Known& k : known)
    if (k.code == code) return k.reason;
  // A shell code without words, such as 0x7A, would otherwise read as Win32 error 122, a buffer
  // too small; ERROR_CANCELLED (1223) lies outside the range and gets the system's text.
  return code >= 0x71 && code <= 0x88 ? "ошибка оболочки Windows" : systemReason(code);
}

}  // namespace qn
