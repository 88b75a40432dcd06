// The document opener hands its text to the program registered for it: here
// a recorder stands in for the browser and the mail program.
#include <gtest/gtest.h>

#include "platform/document_opener.h"
#include "support/support.h"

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
