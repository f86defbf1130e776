#include "platform/net/winsock_errors.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrorPair {
  int errnoValue;
  uint32_t winsock;
};

// One row per Winsock number first (the reverse direction takes the first row
// that names a number), then the extra Linux values that fold into one of them.
constexpr ErrorPair kErrorTable[] = {
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EFAULT, 10014},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10036},
    {EALREADY, 10037},
    {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},
    {ENOBUFS, 10055},
    {EISCONN, 10056},
    {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
    {ENOTEMPTY, 10066},
    {EUSERS, 10068},
    {EDQUOT, 10069},
    {ESTALE, 10070},
    {EREMOTE, 10071},
    // Linux conditions that Winsock reports under one of the numbers above.
    {EPERM, 10013},
    {ENFILE, 10024},
    {ENOMEM, 10055},
    {EPIPE, 10058},
};

}  // namespace

uint32_t ToWinsockError(int errnoValue) {
  if (errnoValue == 0) {
    return 0;
  }
  for (const ErrorPair& pair : kErrorTable) {
    if (pair.errnoValue == errnoValue) {
      return pair.winsock;
    }
  }
  return kWsaEInvalid;
}

int ToErrnoValue(uint32_t winsockNumber) {
  for (const ErrorPair& pair : kErrorTable) {
    if (pair.winsock == winsockNumber) {
      return pair.errnoValue;
    }
  }
  return -1;
}

std::string SystemErrorText(uint32_t number) {
  const int errnoValue = number == 0 ? 0 : ToErrnoValue(number);
  if (errnoValue < 0) {
    return {};
  }
  // strerrordesc_np is thread-safe and independent of the locale, unlike strerror.
  const char* text = strerrordesc_np(errnoValue);
  if (text == nullptr) {
    return {};
  }
  return std::string(text) + "\r\n";
}
