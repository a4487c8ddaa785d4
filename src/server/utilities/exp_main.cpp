#include <QCoreApplication>

#include "server/utilities/exporter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return tarvik::server::utilities::RunExport(argc, argv);
}
