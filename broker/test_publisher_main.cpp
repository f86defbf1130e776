// A program that does nothing but publish one document to a broker and print
// each status on its own line, for the test that kills it without warning.
// Arguments: host port topic-prefix document.
#include <QCoreApplication>
#include <QObject>

#include <cstdio>
#include <cstdlib>

#include "broker/broker_publisher.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s host port topic-prefix document\n", argv[0]);
    return 2;
  }
  BrokerPublisher publisher;
  QObject::connect(&publisher, &BrokerPublisher::StatusChanged, &app, [](const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
  });
  BrokerSettings settings;
  settings.host = QString::fromLocal8Bit(argv[1]);
  settings.port = uint16_t(std::atoi(argv[2]));
  settings.topicPrefix = QString::fromLocal8Bit(argv[3]);
  publisher.PublishState(QByteArray(argv[4]));
  publisher.Start(settings);
  return app.exec();
}
