#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "debugger/frm_plsql_debuger.h"
#include "exportimport/frm_export.h"
#include "monitors/register.h"
#include "platform/ui/design_font.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/message_box.h"
#include "platform/win/registry.h"
#include "server/jobs/job_queue.h"
#include "editors/program/frm_procedure.h"
#include "editors/security/security_windows.h"
#include "editors/schema/frm_sequence.h"
#include "editors/table/frm_table.h"
#include "editors/storage/frm_index.h"
#include "editors/space/frm_tablespace.h"
#include "editors/resource/frm_consumer_group.h"
#include "editors/scheduler/register_scheduler.h"
#include "tools/tool_windows.h"
#include "worksheets/frm_explain_plan.h"
#include "worksheets/frm_pivot_window.h"
#include "worksheets/frm_sql_window.h"

#ifdef TARVIK_HAS_MAINWIN
#include "mainwin/frm_oracle.h"
#endif

namespace tarvik::app {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// Threads ready to take arenas made so far at once.
constexpr int kThreadHeaps = 4;

// glibc keeps a thread's arena in a heap of at most 64 MB at an address
// aligned to 64 MB.
constexpr uintptr_t kThreadHeap = uintptr_t(64) << 20;

// What the server's warm-up reads into its heap at 50,000 tables (a copy of
// the schema), past the heap's first 2 MB.
constexpr size_t kThreadHeapEntered = size_t(24) << 20;

// The heap of the arena the calling thread's block at this address came
// from; nullptr when it came from the main heap (no arena of its own).
char* ThreadHeapOf(uintptr_t at) {
  if (!at || at < reinterpret_cast<uintptr_t>(sbrk(0))) return nullptr;
  return reinterpret_cast<char*>(at & ~(kThreadHeap - 1));
}

// Faults [from, end) in a huge page at a time (each call holds the process's
// mappings for reading, which a thread's mmap or mprotect would wait for).
// It changes no byte; a kernel without the advice refuses the first call.
// A page the kernel could not take at once (a busy machine) is asked again.
void EnterPages(char* from, char* end) {
  for (char* page = from; page < end; page += kHugePage) {
    int tries = 0;
    while (madvise(page, std::min(size_t(end - page), size_t(kHugePage)), MADV_POPULATE_WRITE) != 0)
      if ((errno != EAGAIN && errno != EINTR) || ++tries == 8) return;
  }
}

// glibc gives each thread that allocates an arena of its own, and a thread
// that ends leaves its arena for the next thread that starts (the last left
// first). The warm-up thread of the server reads a whole schema into its
// arena: at 50,000 tables about 5,000 fresh 4 KB pages, and a worksheet
// opened meanwhile waits for it. So arenas are made at the start, by
// threads alive together (one arena each), and their heaps advised for huge
// pages; the threads end and the next threads of the program take those
// arenas. With the pad the heap is writable in whole at once, so the advice
// covers what it will use (its first 2 MB, touched already, stay small
// pages). A thread that finds its block in the main heap advises nothing.
void PrepareThreadHeaps() {
  std::mutex mutex;
  std::condition_variable allIn;
  int in = 0;
  std::vector<std::thread> threads;
  const auto prepare = [&] {
    void* const block = malloc(1);
    {
      std::unique_lock<std::mutex> lock(mutex);
      ++in;
      allIn.notify_all();
      allIn.wait(lock, [&] { return in == int(threads.size()); });
    }
    if (char* const heap = ThreadHeapOf(reinterpret_cast<uintptr_t>(block))) madvise(heap, kThreadHeap, MADV_HUGEPAGE);
    free(block);
  };
  {
    // the count is read by the threads only once all are made
    std::unique_lock<std::mutex> lock(mutex);
    try {
      for (int i = 0; i < kThreadHeaps; ++i) threads.emplace_back(prepare);
    } catch (const std::system_error&) {
      // fewer threads: fewer arenas prepared
    }
  }
  allIn.notify_all();
  for (auto& thread : threads) thread.join();
}

// Zeroing its 2 MB pages was still a third of the warm-up's time: a thread
// takes the arena the next thread to start will take, enters the part of
// its heap a large schema's copy fills, and ends, leaving the arena to that
// next thread (in the program, the first session's warm-up: it starts at
// the logon, while this runs as the logon dialog waits). A thread started
// meanwhile takes another prepared arena, in huge pages but not entered.
void EnterNextThreadHeap() {
  void* const block = malloc(1);
  if (char* const heap = ThreadHeapOf(reinterpret_cast<uintptr_t>(block)))
    EnterPages(heap + kHugePage, heap + kHugePage + kThreadHeapEntered);
  free(block);
}

}  // namespace

// Every fresh 4 KB page costs a page fault, and in a virtual machine a fault
// is dear (15-20 us here): the logon to a 50,000-table schema and the tree of
// its tables take tens of megabytes of new heap, thousands of faults. A 2 MB
// page comes in one. The heap is made to reach 64 MB past its use, which
// holds that logon and tree, and the reach is advised for huge pages (a
// growth past it gets small pages again). The heap so keeps up to 64 MB of
// freed memory at its top, as glibc's own adjusting trim threshold may.
// Blocks up to 32 MB come from the heap instead of a mapping of their own,
// which would take small pages. Where the kernel gives no huge pages the
// advice is refused or ignored and the heap works as before, so its result
// is not an error to show. The process holds the reach from its start,
// and 24 MB of the heap of the thread it starts next.
void GrowHeapInHugePages() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  // The pad applies from the heap's next growth: one is made now.
  char* const start = static_cast<char*>(sbrk(0));
  for (size_t size = size_t(1) << 20; sbrk(0) == start && size <= (size_t(16) << 20); size *= 2) {
    void* volatile block = malloc(size);
    free(block);
  }
  // the heap's free top, from the first whole huge page in it
  char* const end = static_cast<char*>(sbrk(0));
  const uintptr_t top = reinterpret_cast<uintptr_t>(end) - mallinfo2().keepcost;
  char* const from = reinterpret_cast<char*>((top + kHugePage - 1) & ~(kHugePage - 1));
  PrepareThreadHeaps();
  // The kernel zeroing a fresh 2 MB page costs 3-5 ms here, about a quarter
  // of the first expansion of a 50,000-table folder: the reach is entered by
  // a thread of its own while the logon dialog waits for the user, and the
  // next thread's heap by another. A kernel without the advice, or a thread
  // refused, leaves the pages to the faults.
  try {
    std::thread(EnterNextThreadHeap).detach();
    if (from < end) {
      madvise(from, size_t(end - from), MADV_HUGEPAGE);
      std::thread(EnterPages, from, end).detach();
    }
  } catch (const std::system_error&) {
    // no thread: the heap's pages come at their first touch, as before
  }
}

QString programFolder() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

void initApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Tarvik"));
  app.setApplicationDisplayName(QString());
  app.setWindowIcon(ui::ApplicationIcon());
  // The desktop matches the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("tarvik"));
  ui::UseDesignFont();
  worksheets::RegisterWorksheetWindows();
  worksheets::RegisterPivotWindow();
  worksheets::RegisterExplainPlanWindow();
  editors::RegisterProgramWindows();
  editors::RegisterSchemaWindows();
  editors::RegisterSecurityWindows();
  editors::RegisterTableWindows();
  editors::RegisterStorageWindows();
  editors::RegisterSpaceWindows();
  editors::RegisterResourceWindows();
  editors::RegisterSchedulerWindows();
  debugger::RegisterDebuggerWindows();
  exportimport::RegisterExportImportWindows();
  monitors::RegisterMonitorWindows();
  tools::RegisterToolWindows();
}

std::optional<int> answerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(versionText().c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(helpText().c_str(), stdout);
      return 0;
    }
  }
  return std::nullopt;
}

std::string versionText() { return "Tarvik " TARVIK_VERSION "\n"; }

std::string helpText() {
  return "Usage: tarvik [--help | --version]\n"
         "\n"
         "A desktop tool for developers and administrators of Oracle databases,\n"
         "with an embedded server standing in for Oracle 10g. It starts with the\n"
         "logon dialog; the demo database is ORCL (SCOTT/TIGER, HR/HR,\n"
         "SYSTEM/MANAGER).\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "Files:\n"
         "  $XDG_DATA_HOME/tarvik/oracle_home   the Oracle home (tnsnames.ora and the\n"
         "                                      databases), made from the demo home on\n"
         "                                      first start; without XDG_DATA_HOME it is\n"
         "                                      ~/.local/share/tarvik/oracle_home\n"
         "  $XDG_DATA_HOME/tarvik/oracle        remembered logons and settings\n"
         "\n"
         "Environment:\n"
         "  ORACLE_HOME   an Oracle home to use instead\n";
}

QWidget* createStartupWindow() {
  // The user's Oracle home is made on the first start; the logon dialog
  // lists its aliases.
  win::Registry::OracleHome();
  const QString homeError = win::Registry::OracleHomeError();
  if (!homeError.isEmpty()) ui::MsgBox(homeError, ui::vbCritical);
#ifdef TARVIK_HAS_MAINWIN
  // The main window's load shows the logon dialog; nobody logged on ends
  // the program before the window is ever shown.
  auto* window = new mainwin::frmOracle;
  if (!window->Form_Load()) {
    delete window;
    return nullptr;
  }
  return window;
#else
  auto* window = new QMainWindow;
  window->setWindowTitle(QStringLiteral("Tarvik"));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  return window;
#endif
}

int run(int argc, char** argv) {
  // Answered before the application object exists: no display is needed.
  if (const std::optional<int> answered = answerCommandLine(argc, argv)) return *answered;
  GrowHeapInHugePages();
  QApplication app(argc, argv);
  initApplication(app);
  QWidget* window = createStartupWindow();
  if (!window) return 0;
  window->show();
  // Due DBMS_JOB jobs run while the program has a database open.
  server::jobs::startJobQueue(std::chrono::seconds(5));
  int rc = app.exec();
  delete window;
  server::jobs::stopJobQueue();
  return rc;
}

}  // namespace tarvik::app
