// One key of one section of a profile (.ini) file: read, write or delete it
// through the Windows profile functions, one call per operation, nothing cached.
#pragma once
#include <functional>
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

// Why a rewrite refused a file: codes of the program's own (the customer bit
// set), beside the system's. Each means the file is in a form the program
// cannot change safely, or changed under it, and that nothing was changed.
enum : unsigned long {
  kIniHasNul = 0x20000001,            // a NUL character: the system reads a line only up to it
  kIniReadsOtherwise = 0x20000002,    // the system would read another program's key otherwise
  kIniValueNotKept = 0x20000003,      // a value written reads back otherwise in this file's form
  kIniKeyStays = 0x20000004,          // a key deleted still reads
  kIniChangedMeanwhile = 0x20000005,  // another program changed the file while it was rewritten
};
// The reason for a code of a rewrite, in words: the codes above, or the system's.
std::string rewriteReason(unsigned long code);
// Whether the code says the file's form, not the system, stood in the way.
inline bool isFormRefusal(unsigned long code) {
  return code >= kIniHasNul && code <= kIniKeyStays;
}

// A profile file that is never half-written. While a rewrite lives, this
// thread's key writes and deletions aimed at its file go to a copy made beside
// the file, in the file's own encoding; commit() judges the copy by what the
// system's profile functions read from it against what they read from the
// file, and only then puts it in the file's place in one step. Whatever fails,
// the file stays as it was, attributes too. A file shared with another folder
// through a hard link is replaced under this name only, as the copy takes the
// name.
class IniRewrite {
public:
  explicit IniRewrite(std::string path);
  ~IniRewrite();
  IniRewrite(const IniRewrite&) = delete;
  IniRewrite& operator=(const IniRewrite&) = delete;

  // Reads the file and makes the copy: 0, or a code for rewriteReason.
  unsigned long begin();
  // Judges the copy (every key of the file reads as before, each key written
  // reads as written, each deleted one is gone), checks that the file is
  // still what was copied, gives the copy its marks and swaps it in: 0, or a
  // code for rewriteReason.
  unsigned long commit();
  // Removes a copy that was not swapped in: 0, or the system's code.
  unsigned long discard();

  bool existed() const { return existed_; }
  // The file's attributes when it was read (0 when there was none).
  unsigned long attributes() const { return existed_ ? attributes_ : 0; }
  // The attributes the file has after the swap: by default those it had.
  void setMarks(unsigned long attributes) {
    marks_ = attributes;
    marksSet_ = true;
  }
  // Nothing to change after all: the file stays as it is, and no swap is made.
  void leaveAsItIs() { untouched_ = true; }
  bool leftAsItIs() const { return untouched_; }
  // Whether the file held the key before the rewrite, as the system reads it.
  bool had(const std::string& section, const std::string& key) const;
  // Whether the key was written through the rewrite, and its last value.
  bool written(const std::string& section, const std::string& key, std::string* value) const;

  // The rewrite of this thread that `path` goes to, or null.
  static IniRewrite* of(const std::string& path);
  const std::string& copyPath() const { return copy_; }
  // Makes the copy able to hold `text`: a single-byte copy becomes UTF-16
  // with a byte-order mark when the code page lacks a character of it.
  bool canHold(const std::string& text, unsigned long* error);
  // A write (a value) or a deletion (none) made to the copy.
  void noted(const std::string& section, const std::string& key, const std::string* value);

  // A profile file as the system's functions read it: each section's name
  // with its entries ("key=value", or a line without "=") in file order.
  struct Section {
    std::wstring name;
    std::vector<std::wstring> entries;
  };
  using View = std::vector<Section>;

  enum class Encoding { SingleByte, Utf16Le, Utf16Be, Utf8 };

private:
  unsigned long judge(const View& after) const;
  unsigned long stillAsCopied() const;

  std::string path_, copy_;
  IniRewrite* outer_;
  bool existed_ = false, committed_ = false, untouched_ = false;
  Encoding encoding_ = Encoding::SingleByte;
  unsigned long attributes_ = 0, marks_ = 0;
  bool marksSet_ = false;
  std::string bytes_;  // the file as it was copied
  unsigned long long writeTime_ = 0;
  View before_;
  // "section\nkey" folded: the changes made, with the names as given.
  struct Change {
    std::wstring section, key;
    bool written;
    std::wstring value;
  };
  std::map<std::wstring, Change> changes_;
};

// Reads a profile file through the system's functions: 0, or the system's code.
unsigned long readIniView(const std::string& path, IniRewrite::View* view);

// One whole change of a profile file: `change` makes its writes into a
// rewrite (returning the first failure, 0 when none), and the copy is swapped
// in. When another program changed the file meanwhile, it starts over once.
struct RewriteOutcome {
  unsigned long error = 0;  // a code for rewriteReason
  bool existed = false;     // whether the file was there
  std::string leftover;     // a copy that could not be removed
};
RewriteOutcome rewriteIni(const std::string& path,
                          const std::function<unsigned long(IniRewrite&)>& change);

// The folders that configured file names may refer to, read from Windows.

KnownFolders knownFolders();

}  // namespace qn
