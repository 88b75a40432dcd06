#include "platform/file_remover.h"

#include <shellapi.h>

#include <string>

#include "platform/system_library.h"

namespace qn {

void FileRemover::remove(const Value& file) {
  // A list of exactly one name: the text and two closing zero bytes.
  std::string from = file.toText();
  from.push_back('\0');
  from.push_back('\0');
  SHFILEOPSTRUCTA op{};
  op.hwnd = settings_.owner;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.pTo = nullptr;
  op.fFlags = settings_.flags;
  static const auto operate =
      systemFunction<decltype(&SHFileOperationA)>("shell32.dll", "SHFileOperationA");
  if (operate) operate(&op);
}

}  // namespace qn
