#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "core/globals.h"
#include "core/logon.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/message_box.h"
#include "platform/win/files.h"
#include "server/api.h"
#include "support/child_process.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

using namespace tarvik;

TEST(Startup, ProgramFolderIsTheExecutablesFolderWithSlash) {
  const QString folder = tarvik::app::programFolder();
  EXPECT_TRUE(folder.endsWith('/'));
  EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + '/');
}

namespace {

// The VmFlags line of the mapping that holds an address, from the process's smaps.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
    else if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "no mapping";
}

// Whether this kernel enters pages on request (MADV_POPULATE_WRITE); without
// it the heap's pages come at their first touch.
bool KernelPopulates() {
  void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  const bool populates = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
  munmap(probe, 4096);
  return populates;
}

// The child's answer on its block's mapping: advised for huge pages where
// the kernel has them, else the mapping's flags.
void ExpectHugePageAdvice(const test::ChildOutcome& outcome) {
  EXPECT_EQ(outcome.ending, "");
  if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
    EXPECT_EQ(outcome.output, "advised");
  else
    EXPECT_EQ(outcome.output.rfind("not advised: VmFlags:", 0), 0u) << outcome.output;
}

}  // namespace

// A block the size of a large level's nodes, asked for after the start,
// lies in heap advised for huge pages (a mapping of its own would not be);
// a kernel built without them refuses the advice and the heap works as before.
TEST(Startup, HeapGrowsInHugePages) {
  const test::ChildOutcome outcome = test::runInChild(
      [] {
        tarvik::app::GrowHeapInHugePages();
        void* block = std::malloc(size_t(8) << 20);
        std::memset(block, 1, size_t(8) << 20);
        // its first bytes may still lie in the heap's old top, short of a 2 MB boundary
        const std::string flags = MappingFlags(static_cast<const char*>(block) + (size_t(8) << 20) - 1);
        std::free(block);
        return flags.find(" hg") != std::string::npos ? std::string("advised") : "not advised: " + flags;
      },
      std::chrono::seconds(30));
  ExpectHugePageAdvice(outcome);
}

// A thread started later allocates from a heap of its own (not the main
// one) advised for huge pages, as the server's warm-up reading a large
// schema does; before the start's preparation such a heap had small pages.
TEST(Startup, ThreadsHeapsGrowInHugePages) {
  const test::ChildOutcome outcome = test::runInChild(
      [] {
        tarvik::app::GrowHeapInHugePages();
        std::string answer;
        std::thread([&answer] {
          void* block = std::malloc(size_t(8) << 20);
          std::memset(block, 1, size_t(8) << 20);
          const char* last = static_cast<const char*>(block) + (size_t(8) << 20) - 1;
          const std::string flags = MappingFlags(last);
          if (last < static_cast<const char*>(sbrk(0)))
            answer = "in the main heap";
          else
            answer = flags.find(" hg") != std::string::npos ? std::string("advised") : "not advised: " + flags;
          std::free(block);
        }).join();
        return answer;
      },
      std::chrono::seconds(30));
  ExpectHugePageAdvice(outcome);
}

// The heap's reach is entered by a thread at the start: its last page,
// which nothing has touched, becomes resident without a fault of ours. A
// kernel without MADV_POPULATE_WRITE leaves it to the faults.
TEST(Startup, HeapReachIsEnteredAtTheStart) {
  const bool kernelPopulates = KernelPopulates();
  const test::ChildOutcome outcome = test::runInChild(
      [] {
        tarvik::app::GrowHeapInHugePages();
        const long pageSize = sysconf(_SC_PAGESIZE);
        void* last = static_cast<char*>(sbrk(0)) - pageSize;
        unsigned char resident = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (mincore(last, size_t(pageSize), &resident) == 0 && !(resident & 1) &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string(resident & 1 ? "entered" : "not entered");
      },
      std::chrono::seconds(30));
  EXPECT_EQ(outcome.ending, "");
  EXPECT_EQ(outcome.output, kernelPopulates ? "entered" : "not entered");
}

namespace {

// The threads of the process: its own entries in /proc.
int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

}  // namespace

// The heap of the next thread to start is entered at the start too: a
// page well inside it, which nothing has touched, is found resident. The
// probe starts once the start's own threads have ended, as the program's
// next thread does: glibc hands out free arenas last freed first, so an
// arena freed while probes held others would sink below theirs for good.
// Which free arena a new thread takes still depends on the order those
// threads ended in, so the probe holds several threads at once, each on an
// arena of its own, and asks each, until one finds it.
TEST(Startup, NextThreadsHeapIsEnteredAtTheStart) {
  const bool kernelPopulates = KernelPopulates();
  const test::ChildOutcome outcome = test::runInChild(
      [] {
        tarvik::app::GrowHeapInHugePages();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ThreadCount() > 1 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        constexpr int kProbes = 8;
        std::atomic<bool> resident = false;
        while (!resident && std::chrono::steady_clock::now() < deadline) {
          std::mutex mutex;
          std::condition_variable allAsked;
          int asked = 0;
          std::vector<std::thread> probes;
          for (int i = 0; i < kProbes; ++i)
            probes.emplace_back([&] {
              void* const block = std::malloc(1);
              const uintptr_t heap = reinterpret_cast<uintptr_t>(block) & ~((uintptr_t(64) << 20) - 1);
              unsigned char page = 0;
              if (reinterpret_cast<uintptr_t>(block) >= reinterpret_cast<uintptr_t>(sbrk(0)) &&
                  mincore(reinterpret_cast<void*>(heap + (uintptr_t(14) << 20)), 4096, &page) == 0 && (page & 1))
                resident = true;
              // the arena stays this thread's until every probe has asked
              std::unique_lock<std::mutex> lock(mutex);
              ++asked;
              allAsked.notify_all();
              allAsked.wait(lock, [&] { return asked == kProbes; });
              lock.unlock();
              std::free(block);
            });
          for (auto& probe : probes) probe.join();
          if (!resident) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::string(resident ? "entered" : "not entered");
      },
      std::chrono::seconds(30));
  EXPECT_EQ(outcome.ending, "");
  EXPECT_EQ(outcome.output, kernelPopulates ? "entered" : "not entered");
}

TEST(Startup, NobodyLoggedOnMeansNoWindow) {
  mainwin::frmOracle::logonDialog() = [](QWidget*) {};
  core::CurrentUser.clear();
  EXPECT_EQ(tarvik::app::createStartupWindow(), nullptr);
  mainwin::frmOracle::logonDialog() = nullptr;
}

TEST(Startup, MainWindowOpensWithTheLogonInItsTitle) {
  test::DemoDatabase db;
  ASSERT_TRUE(db.isValid()) << db.error().toStdString();
  test::TempProgramFolder folder;
  ui::MsgBoxRecorder boxes;
  mainwin::frmOracle::logonDialog() = [&](QWidget*) {
    core::ProgramFolder = folder.path();
    core::LogOn("SCOTT", "TIGER", "ORCL", core::MainConnection);
  };
  std::unique_ptr<QWidget> window(tarvik::app::createStartupWindow());
  ASSERT_NE(window, nullptr);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvik (SCOTT@ORCL)"));
  window.reset();
  core::Disconnect();
  mainwin::frmOracle::logonDialog() = nullptr;
}

namespace {

// Sets an environment variable for one test, or clears it (nullptr), and
// restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray* value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value) qputenv(name, *value);
    else qunsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The first start with an empty XDG_DATA_HOME makes the user's Oracle home
// there from the demo template beside the program and logs on to one of its
// databases; a second start finds what the first left: the edited
// tnsnames.ora and a table made in that database.
TEST(Startup, FirstStartMakesTheUserHomeAndTheNextKeepsIt) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QByteArray dataPath = data.path().toUtf8();
  ScopedEnv xdg("XDG_DATA_HOME", &dataPath);
  ScopedEnv oracleHome("ORACLE_HOME", nullptr);
  test::TempProgramFolder program;
  ASSERT_TRUE(program.copyFromSource(QStringLiteral("demo/oracle_home")));
  ASSERT_TRUE(program.copyFromSource(QStringLiteral("demo/scripts")));
  win::SetProgramFolder(program.path());
  const QString previousStore = core::ProgramFolder;
  const std::string previousHome = server::oracleHome();
  ui::MsgBoxRecorder boxes;
  mainwin::frmOracle::logonDialog() = [](QWidget*) { core::LogOn("SCOTT", "TIGER", "REMOTE", core::MainConnection); };

  const QString user = data.path() + QStringLiteral("/tarvik");
  const QString tnsnames = user + QStringLiteral("/oracle_home/network/admin/tnsnames.ora");
  const auto start = [&] {
    std::unique_ptr<QWidget> window(tarvik::app::createStartupWindow());
    if (!window) return QString();
    const QString title = window->windowTitle();
    window.reset();
    core::Disconnect();
    return title;
  };

  EXPECT_EQ(start(), QStringLiteral("Tarvik (SCOTT@REMOTE)"));
  EXPECT_EQ(boxes.count(), 0) << boxes.last().prompt.toStdString();
  EXPECT_EQ(ReadFile(tnsnames), ReadFile(test::sourcePath(QStringLiteral("demo/oracle_home/network/admin/tnsnames.ora"))));
  EXPECT_TRUE(QFileInfo(user + QStringLiteral("/oracle_home/oradata/REMOTE/remote.dbf")).isFile());
  EXPECT_EQ(ReadFile(user + QStringLiteral("/scripts/orcl.sql")), ReadFile(test::sourcePath(QStringLiteral("demo/scripts/orcl.sql"))));
  // the local store lives beside the home
  EXPECT_EQ(core::ProgramFolder, user + '/');

  {
    auto scott = server::logon("REMOTE", "SCOTT", "TIGER");
    scott->execute("CREATE TABLE KEPT AS SELECT 42 N FROM DUAL");
    scott->close();
  }
  QFile edit(tnsnames);
  ASSERT_TRUE(edit.open(QIODevice::Append));
  edit.write("# mine\n");
  edit.close();
  const QByteArray edited = ReadFile(tnsnames);

  EXPECT_EQ(start(), QStringLiteral("Tarvik (SCOTT@REMOTE)"));
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(ReadFile(tnsnames), edited);
  {
    auto scott = server::logon("REMOTE", "SCOTT", "TIGER");
    auto cursor = scott->execute("SELECT N FROM KEPT");
    std::vector<server::Value> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row.at(0).raw(), "42");
    scott->close();
  }

  mainwin::frmOracle::logonDialog() = nullptr;
  win::SetProgramFolder(QString());
  core::ProgramFolder = previousStore;
  server::setOracleHome(previousHome);
}

namespace {

struct ProgramRun {
  int exitCode = -1;
  QString out, err;
};

// The built program, run as from a shell without any display.
ProgramRun RunProgram(const QStringList& args) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(TARVIK_PROGRAM), args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(Startup, HelpAndVersionAnswerWithoutADisplay) {
  const std::string help =
      "Usage: tarvik [--help | --version]\n"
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
  struct Case {
    QStringList args;
    std::string out;
  } cases[] = {
      {{QStringLiteral("--help")}, help},
      {{QStringLiteral("--version")}, "Tarvik 0.1\n"},
      {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")}, "Tarvik 0.1\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString();
    EXPECT_EQ(run.out.toStdString(), c.out) << c.args.join(' ').toStdString();
    EXPECT_EQ(run.err.toStdString(), "") << c.args.join(' ').toStdString();
  }
}
