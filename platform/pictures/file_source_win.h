// A file read in pieces where a decoder asks for them, so a decoder that
// needs only some rows of a large picture does not read it whole.
#pragma once
#include <windows.h>

#include <string>

#include "platform/pictures/byte_source.h"
#include "platform/handles.h"

namespace qn {

class FileSource : public ByteSource {
public:
  // Check open() before use; size is the file's size.
  explicit FileSource(const std::string& path);
  bool open() const { return file_.get() != nullptr; }
  bool read(uint64_t offset, void* dst, size_t n) override;

private:
  KernelHandle file_;
};

}  // namespace qn
