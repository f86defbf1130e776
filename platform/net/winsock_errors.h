#pragma once

#include <cstdint>
#include <string>

// Error numbers as the panel link stores and shows them: the Winsock numbering,
// which is 10000 plus the BSD errno number of the same condition. The Linux
// errno values differ from the BSD ones, so they are translated by a table.
inline constexpr uint32_t kWsaEInterrupted = 10004;
inline constexpr uint32_t kWsaEAccess = 10013;
inline constexpr uint32_t kWsaEFault = 10014;
inline constexpr uint32_t kWsaEInvalid = 10022;  // also every failed name look-up
inline constexpr uint32_t kWsaETooManyFiles = 10024;
inline constexpr uint32_t kWsaEWouldBlock = 10035;
inline constexpr uint32_t kWsaEAddressInUse = 10048;
inline constexpr uint32_t kWsaEAddressNotAvailable = 10049;
inline constexpr uint32_t kWsaENetworkUnreachable = 10051;
inline constexpr uint32_t kWsaEConnectionAborted = 10053;
inline constexpr uint32_t kWsaEConnectionReset = 10054;
inline constexpr uint32_t kWsaENoBuffers = 10055;
inline constexpr uint32_t kWsaENotConnected = 10057;
inline constexpr uint32_t kWsaEShutdown = 10058;
inline constexpr uint32_t kWsaETimedOut = 10060;
inline constexpr uint32_t kWsaEConnectionRefused = 10061;
inline constexpr uint32_t kWsaEHostUnreachable = 10065;

// The Winsock number for a Linux errno value; 0 stays 0. An errno without a
// Winsock counterpart becomes kWsaEInvalid.
[[nodiscard]] uint32_t ToWinsockError(int errnoValue);

// The errno value a Winsock number stands for, or -1 when it stands for none.
[[nodiscard]] int ToErrnoValue(uint32_t winsockNumber);

// The system's text for an error number, as the status text shows it: the C
// library's text of the matching errno followed by "\r\n". 0 has the text of
// success; a number without a matching errno has no text (empty result).
[[nodiscard]] std::string SystemErrorText(uint32_t number);
