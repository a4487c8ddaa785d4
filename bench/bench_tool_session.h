#pragma once
// A benchmark of the tool's own windows: the tool logged on as BENCH/BENCH to
// a temporary home whose database a creation script builds, with the home's
// directory as the program folder (its local store).

#include <string>

#include <QString>

#include "bench_support.h"
#include "core/globals.h"
#include "core/logon.h"

namespace tarvik::bench {

struct ToolSession {
  BenchHome home;
  bool ready = false;

  explicit ToolSession(const std::string& script) : home("BENCH", script) {
    core::ProgramFolder = QString::fromStdString(home.programFolder());
    core::SetRowStateMarkers();
    core::LogOn("BENCH", "BENCH", "BENCH", core::MainConnection);
    ready = core::MainConnection && core::CurrentUser == "BENCH";
  }
  ~ToolSession() { core::Disconnect(); }
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;
};

}  // namespace tarvik::bench
