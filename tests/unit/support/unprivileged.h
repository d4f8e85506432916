// Tests of what an unprivileged user meets (a folder or file it cannot
// write): root writes anywhere, so as root such a test runs again in a fresh
// process of its own as "nobody", and passes when that run passes. Not forked
// in place: the test program has threads (the settings writer, the SDK
// worker) that a forked child would lack.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rf::test {

enum class Rerun { NotNeeded, Done, Impossible };
inline constexpr int kCannotRun = 77;

// NotNeeded when not root (the test goes on itself); else runs the current
// test as "nobody" in a new process of this program and expects it to pass
// (Done), or Impossible when that user cannot run it here.
inline Rerun rerunUnprivileged() {
  if (::geteuid() != 0) return Rerun::NotNeeded;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      std::fprintf(stderr, "cannot become an unprivileged user: %s\n", std::strerror(errno));
      ::_exit(kCannotRun);
    }
    const char* argv[] = {"unprivileged-rerun", filter.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char**>(argv));
    std::fprintf(stderr, "an unprivileged user cannot run this test program: %s\n", std::strerror(errno));
    ::_exit(kCannotRun);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRun) return Rerun::Impossible;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the unprivileged run failed (status " << status << "); its output is above";
  return Rerun::Done;
}

}  // namespace rf::test

// At the top of such a test: as root, the test is the unprivileged run's
// result (or skipped where that run is impossible); otherwise it goes on.
#define RF_RUN_AS_UNPRIVILEGED_USER()                                              \
  switch (::rf::test::rerunUnprivileged()) {                                       \
    case ::rf::test::Rerun::Done:                                                  \
      return;                                                                      \
    case ::rf::test::Rerun::Impossible:                                            \
      GTEST_SKIP() << "running as root, and no unprivileged run is possible here"; \
    case ::rf::test::Rerun::NotNeeded:                                             \
      break;                                                                       \
  }
