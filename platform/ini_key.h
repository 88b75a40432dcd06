// One key of one section of a profile (.ini) file: read, write or delete it
// through the Windows profile functions, one call per operation, nothing cached.
#pragma once
#include <string>

#include "platform/file_names.h"
#include "platform/points.h"

namespace qn {

struct IniKeySettings {
  std::string fileName;  // configured name; may use %windir%, %tmpdir%, %sysdir%
  std::string section;
  std::string key;
  enum class Mode { Text, Integer } mode = Mode::Text;
};

class IniKey {
public:
  explicit IniKey(const IniKeySettings& s);

  // Data inputs. A linked file name (a folder the user chose) is used as it
  // stands; only the configured name is expanded.
  Var fileName;
  Var value;
  // Raised by read with the text (text mode) or the integer (integer mode).
  Event onRead;

  void read(const Value& v = Value());
  void write(const Value& v = Value());
  void remove(const Value& v = Value());

  // The 2048-character buffer of a text read leaves at most this many characters.
  static constexpr int kMaxText = 2047;

private:
  // Empty when no file is named: the operation then touches nothing.
  std::string resolveFile(CallValue& call) const;
  // Inputs in the shared reading order: link, own setting, the call's value.
  std::string readSection(CallValue& call) const;
  std::string readKey(CallValue& call) const;

  IniKeySettings settings_;
};

// The folders that configured file names may refer to, read from Windows.

KnownFolders knownFolders();

}  // namespace qn
