/*
 * Runs the import under a QCoreApplication and exits with RunImport's status.
 */
#include <QCoreApplication>
#include <QVariant>

#include "utilities/exporter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  app.setProperty("clientProgram", "imp");  // PROGRAM in V$SESSION
  return tarvik::utilities::RunImport(argc, argv);
}
