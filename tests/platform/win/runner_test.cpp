#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "platform/win/utility_runner.h"

using tarvik::win::UtilityRunner;

TEST(UtilityRunner, MergesOutputAndCutsAtTheFirstNul) {
  UtilityRunner runner;
  QString streamed;
  QObject::connect(&runner, &UtilityRunner::OutputReceived, [&](const QString& t) { streamed += t; });
  // Output and errors on one pipe; stdin is closed so `cat` ends at once.
  const int code = runner.Run(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("cat; printf 'Export: 한글\\n'; printf 'err\\n' >&2; printf 'a\\0b'; exit 3")});
  EXPECT_EQ(code, 3);
  EXPECT_EQ(runner.Output(), QStringLiteral("Export: 한글\nerr\na"));
  EXPECT_EQ(streamed, runner.Output());
}

TEST(UtilityRunner, BreakKillsTheChildAndItsChildren) {
  UtilityRunner runner;
  QString error;
  ASSERT_TRUE(runner.Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30 & sleep 30; wait")}, &error));
  QTimer::singleShot(100, [&] { runner.Break(); });
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(runner.Wait(), -1);
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_FALSE(runner.IsRunning());
}

TEST(UtilityRunner, MissingProgramFailsToStart) {
  UtilityRunner runner;
  QString error;
  EXPECT_FALSE(runner.Start(QStringLiteral("/nonexistent/exp"), {QStringLiteral("PARFILE=x.exp")}, &error));
  EXPECT_EQ(error, QStringLiteral("Create Process Failed."));
  EXPECT_EQ(UtilityRunner::FindProgram(QStringLiteral("no-such-utility-xyz")), QString());
}
