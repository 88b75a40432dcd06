// One key of one section of a profile (.ini) file: read, write or delete it
// through the Windows profile functions, one call per operation, nothing cached.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/file_names.h"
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

// While it lives, notes the first profile write or deletion of this thread
// that failed: a chain whose writes are made by other units' keys learns of
// it without every unit handing a result back. Watches nest; a failure goes
// to the innermost.
class IniWriteWatch {
public:
  IniWriteWatch();
  ~IniWriteWatch();
  IniWriteWatch(const IniWriteWatch&) = delete;
  IniWriteWatch& operator=(const IniWriteWatch&) = delete;
  // The system's code of the first failure; 0 while none failed.
  unsigned long firstError() const { return error_; }
  // Called by the keys of this thread.
  static void failed(unsigned long code);

private:
  IniWriteWatch* outer_;
  unsigned long error_ = 0;
};

// A profile file as it was before a run of writes, bytes and attributes, to
// be put back when a write fails halfway: the profile functions rewrite the
// whole file on every write, so a full disk or a failing write can leave it
// cut short, with other programs' keys gone.
class IniFileBackup {
public:
  // Reads the file; false, with the system's code, when it exists but cannot
  // be read (held open by another program without sharing, say).
  bool take(const std::string& path, unsigned long* error);
  // Takes a read-only mark off, which would refuse every write.
  bool makeWritable(unsigned long* error);
  // Whether the file now is whole: it ends with a line break, each key it had
  // is there with its value unless it is one of `rewritten`, and each of
  // `rewritten` (section and key pairs) is there.
  bool keptWhole(const std::vector<std::pair<std::string, std::string>>& rewritten) const;
  // Puts the bytes and attributes back; removes the file when there was none.
  bool restore(unsigned long* error) const;

  bool existed() const { return existed_; }

private:
  std::string path_;
  bool existed_ = false;
  unsigned long attributes_ = 0;
  std::string bytes_;
};

// The keys of a profile file's bytes, "section\nkey" in lower case (the
// profile functions match names case-blind) with each key's first value.
std::map<std::string, std::string> iniKeys(const std::string& bytes);

// The folders that configured file names may refer to, read from Windows.

KnownFolders knownFolders();

}  // namespace qn
