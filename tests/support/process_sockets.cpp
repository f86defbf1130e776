/*
 * Finds a process's listening TCP sockets in two passes over /proc: first the socket inodes its
 * open descriptors point at, then the LISTEN rows of the IPv4 and IPv6 tables that name one of
 * them, since those tables list every socket of the network namespace.
 */
#include "tests/support/process_sockets.h"

#include <QDir>
#include <QFile>
#include <QList>

std::set<std::string> ListeningTcpSockets(const QString& process) {
  const QString proc = QStringLiteral("/proc/") + process;
  std::set<std::string> owned;
  const QStringList fds = QDir(proc + QStringLiteral("/fd")).entryList(QDir::System);
  for (const QString& fd : fds) {
    const QString target = QFile::symLinkTarget(proc + QStringLiteral("/fd/") + fd);
    const qsizetype open = target.indexOf(QStringLiteral("socket:["));
    // A target such as "socket:[12345]" yields "12345": the 8 characters of the prefix are skipped
    // and the closing bracket is chopped.
    if (open >= 0) owned.insert(target.mid(open + 8).chopped(1).toStdString());
  }
  std::set<std::string> listening;
  for (const QString& table : {QStringLiteral("/net/tcp"), QStringLiteral("/net/tcp6")}) {
    QFile file(proc + table);
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();  // the heading
    while (!file.atEnd()) {
      // State 0A is LISTEN; the tenth field is the socket's inode.
      const QList<QByteArray> fields = file.readLine().simplified().split(' ');
      if (fields.size() > 9 && fields[3] == "0A" && owned.count(fields[9].toStdString()))
        listening.insert(fields[9].toStdString());
    }
  }
  return listening;
}
