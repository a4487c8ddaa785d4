#include <QCoreApplication>
#include <QVariant>

#include "utilities/exporter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  app.setProperty("clientProgram", "exp");  // PROGRAM in V$SESSION
  return tarvik::utilities::RunExport(argc, argv);
}
