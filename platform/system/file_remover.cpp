#include "platform/system/file_remover.h"

#include <shellapi.h>

#include <string>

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
  static const auto operate =
      systemFunction<decltype(&SHFileOperationW)>("shell32.dll", "SHFileOperationW");
  if (!operate) return ERROR_PROC_NOT_FOUND;
  const int result = operate(&op);
  if (result) return unsigned(result);
  return op.fAnyOperationsAborted ? ERROR_CANCELLED : 0;
}

}  // namespace qn
