#pragma once

#include <QString>
#include <set>
#include <string>

// The inodes of the listening TCP sockets (IPv4 and IPv6) a process holds, read
// from /proc: `process` is "self" or a process id.
std::set<std::string> ListeningTcpSockets(const QString& process = QStringLiteral("self"));
