// The document opener hands its text to the program registered for it: here
// a recorder stands in for the browser and the mail program.
#include <gtest/gtest.h>

#include "platform/system/document_opener.h"
#include "support/support.h"

namespace {
// Every process started from this one from now on is counted by the job, at
// once: the shell has started a program by the time its call returns.
class StartedProcesses {
public:
  StartedProcesses() : job_(CreateJobObjectA(nullptr, nullptr)) {
    joined_ = job_ && AssignProcessToJobObject(job_, GetCurrentProcess());
  }
  ~StartedProcesses() { if (job_) CloseHandle(job_); }
  bool ready() const { return joined_; }
  DWORD total() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info,
                              nullptr);
    return info.TotalProcesses;
  }

private:
  HANDLE job_;
  bool joined_ = false;
};
}  // namespace

TEST(DocumentOpener, OpensOnlyWebAndMailAddresses) {
  struct Case {
    const char* text;
    bool opens;
  };
  const Case cases[] = {
      {QN_SITE, true},
      {"http://example.com/a?b=c", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"Http:example.com", true},
      {"mailto: " QN_MAIL, true},
      {"MAILTO:a@b.c", true},
      {"", false},
      {"http", false},
      {"http//example.com", false},
      {" http://example.com", false},
      {"httpx://example.com", false},
      {"ftp://example.com", false},
      {"file:///C:/windows/system32/attrib.exe", false},
      {"javascript:alert(1)", false},
      {"shell:startup", false},
      {"C:\\windows\\system32\\attrib.exe", false},
      {"\\\\server\\share\\tool.exe", false},
      {"attrib.exe", false},
      {"http://example.com/\" -x \"", false},
      {"http://example.com/\r\nnext", false},
      {"mailto:a@b.c\tx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(qn::isOpenableAddress(c.text), c.opens) << c.text;
}

TEST(DocumentOpener, ARefusedTextStartsNoProgram) {
  // Texts the shell would act on: a program by its path, the same as a file:
  // address, and a scheme that has a handler.
  qt::AddressRecorder handlers;
  StartedProcesses started;
  ASSERT_TRUE(started.ready());
  const std::string marker = qt::testTool("qn_marker.exe");
  std::string url = "file:///" + marker;
  for (char& c : url)
    if (c == '\\') c = '/';
  qn::DocumentOpener opener;
  const DWORD before = started.total();
  for (const std::string& text : {marker, url, std::string(" http://example.com/")}) {
    opener.open(qn::Value(text));
    EXPECT_EQ(started.total(), before) << text;
  }
  // An address is still handed on, and shows in the count.
  opener.open(qn::Value("http://example.com/after"));
  EXPECT_EQ(handlers.next(), "http://example.com/after");
  EXPECT_GT(started.total(), before);
}

TEST(DocumentOpener, HandsWebAndMailAddressesToTheirPrograms) {
  qt::AddressRecorder handlers;
  qn::DocumentOpener opener;
  const std::string cases[] = {
      QN_SITE,
      "http://example.com/a?b=c",
      "mailto: " QN_MAIL,  // the blank after the colon stays
  };
  for (const std::string& address : cases) {
    SCOPED_TRACE(address);
    opener.open(qn::Value(address));
    EXPECT_EQ(handlers.next(), address);
  }
}

TEST(DocumentOpener, NothingRegisteredIsPassedOverQuietly) {
  // No handler for this kind of address: the call returns, nothing shows.
  qn::DocumentOpener opener;
  opener.open(qn::Value("qnnohandler:whatever"));
  EXPECT_FALSE(qt::waitFor([] {
    return FindWindowA("#32770", nullptr) != nullptr;
  }, 1500));
}
