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
  // Raised by read with the text, whole whatever its length (text mode), or
  // the integer (integer mode).
  Event onRead;

  void read(const Value& v = Value());
  void write(const Value& v = Value());
  void remove(const Value& v = Value());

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

// A profile file that is never half-written. While a rewrite lives, this
// thread's key writes and deletions aimed at its file go to a copy made beside
// the file; commit() reads the copy back, checks every key in it, and only
// then puts it in the file's place in one step. Whatever fails, the file stays
// as it was, attributes too, and the copy goes when the rewrite does. A file
// shared with another folder through a hard link is replaced under this name
// only, as the copy takes the name.
class IniRewrite {
public:
  explicit IniRewrite(std::string path);
  ~IniRewrite();
  IniRewrite(const IniRewrite&) = delete;
  IniRewrite& operator=(const IniRewrite&) = delete;

  // Reads the file and makes the copy: 0, or the system's code.
  unsigned long begin();
  // Checks the copy (it ends with a line break; each key written reads back as
  // written, each deleted one is gone, every other key the file had keeps its
  // value) and swaps it in: 0, or the system's code.
  unsigned long commit();

  bool existed() const { return existed_; }
  // Whether the file held the key before the rewrite.
  bool had(const std::string& section, const std::string& key) const;
  // The value last written to the key through the rewrite; null when none.
  const std::string* written(const std::string& section, const std::string& key) const;

  // The rewrite of this thread that `path` goes to, or null.
  static IniRewrite* of(const std::string& path);
  const std::string& copyPath() const { return copy_; }
  // Makes the copy able to hold `text`: a single-byte copy becomes UTF-16
  // with a byte-order mark when the code page lacks a character of it.
  bool canHold(const std::string& text, unsigned long* error);
  // A write (a value) or a deletion (none) made to the copy.
  void noted(const std::string& section, const std::string& key, const std::string* value);

private:
  std::string path_, copy_;
  IniRewrite* outer_;
  bool existed_ = false, committed_ = false, unicode_ = false;
  unsigned long attributes_ = 0;
  // "section\nkey" in lower case: the keys before, and the changes made.
  std::map<std::string, std::string> before_;
  std::map<std::string, std::pair<bool, std::string>> changes_;  // written?, value
};

// The keys of a profile file's text (UTF-8), "section\nkey" in lower case (the
// profile functions match names case-blind) with each key's first value.
std::map<std::string, std::string> iniKeys(const std::string& bytes);

// The folders that configured file names may refer to, read from Windows.

KnownFolders knownFolders();

}  // namespace qn
