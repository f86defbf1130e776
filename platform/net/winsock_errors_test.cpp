#include "platform/net/winsock_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The errno values that sockets report on Linux land on the Winsock numbers the
// status text shows.
TEST(WinsockErrorsTest, MapsLinuxErrnoToWinsockNumbers) {
  const struct {
    int errnoValue;
    uint32_t winsock;
  } cases[] = {
      {0, 0},
      {ECONNREFUSED, 10061},
      {ETIMEDOUT, 10060},
      {EHOSTUNREACH, 10065},
      {ENETUNREACH, 10051},
      {ECONNRESET, 10054},
      {ECONNABORTED, 10053},
      {EWOULDBLOCK, 10035},
      {EINPROGRESS, 10036},
      {EINVAL, 10022},
      {EADDRINUSE, 10048},
      {EADDRNOTAVAIL, 10049},
      {EMFILE, 10024},
      {ENOBUFS, 10055},
      {EPIPE, 10058},
      {EDOM, 10022},  // no counterpart
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWinsockError(c.errnoValue), c.winsock) << "errno " << c.errnoValue;
  }
}

// Every number the table produces maps back to an errno whose text it shows.
TEST(WinsockErrorsTest, TextIsTheCLibraryTextOfTheMatchingErrno) {
  const struct {
    uint32_t number;
    int errnoValue;
  } cases[] = {
      {10022, EINVAL},
      {10061, ECONNREFUSED},
      {10060, ETIMEDOUT},
      {10054, ECONNRESET},
      {10065, EHOSTUNREACH},
      {10035, EWOULDBLOCK},
      {0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemErrorText(c.number), std::string(strerrordesc_np(c.errnoValue)) + "\r\n")
        << c.number;
  }
  EXPECT_EQ(SystemErrorText(10061), "Connection refused\r\n");
}

// Numbers that stand for no errno have no text at all.
TEST(WinsockErrorsTest, NumbersWithoutErrnoHaveNoText) {
  for (uint32_t number : {1u, 111u, 9999u, 10000u, 10067u, 11001u, 4294967295u}) {
    EXPECT_EQ(SystemErrorText(number), "") << number;
  }
}

}  // namespace
