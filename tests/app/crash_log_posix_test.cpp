// The crash log in child processes (death tests): what each abnormal end leaves in the file.
// The faults below are this test binary's own; nothing like them is built into the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/crash_log.hpp"
#include "base/threads.hpp"

namespace quenderlin::app {
namespace {

namespace fs = std::filesystem;

// Gives a test its own home directory. The child processes of the death tests write the log there,
// and the parent reads it after they have ended, so the file is the only thing that passes from
// child to parent besides the exit status and standard error.
class CrashLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/quenderlin-crash-test-XXXXXX";
    home_ = ::mkdtemp(pattern);
    // Neither of these two levels exists yet, so enable_crash_log has to create them before it can
    // open the file.
    config_ = home_ / ".quenderlin" / "nested";
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  // Gives an empty string when there is no log, so a missing file shows up as a failed match and
  // not as an exception.
  std::string log_text() const {
    std::ifstream in(config_ / "crash.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path home_;
  fs::path config_;
};

// "--- unhandled HH:MM:SS ---", the error's type and message, then at least one stack frame.
std::regex unhandled_record(const std::string& description) {
  // The description goes into the pattern unescaped: a caller whose text holds characters such as
  // parentheses or a plus sign must escape them itself.
  return std::regex("--- unhandled \\d\\d:\\d\\d:\\d\\d ---\n" + description + "\n(  [^\n]+\n)+");
}

TEST_F(CrashLogTest, EveryStartAppendsAStartRecordAfterAnEmptyLine) {
  for (int run = 0; run < 2; ++run) {
    // The statement runs in a child, so the two passes are two separate starts that append to one
    // file. _Exit turns a non-null result into status 0 and skips destructors and exit handlers.
    EXPECT_EXIT(std::_Exit(enable_crash_log(config_) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
  // The version is written out in the pattern, so it has to change together with the version the
  // log prints.
  const std::regex record("\n=== started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d v1\\.3\\.0 pid (\\d+) ===\n");
  const std::string text = log_text();
  std::smatch first, second;
  ASSERT_TRUE(std::regex_search(text, first, record)) << text;
  // A named string, because the match results point into the text they were made from. The full
  // match on this remainder proves that nothing stands between the two records or after the
  // second.
  const std::string rest = first.suffix();
  ASSERT_TRUE(std::regex_match(rest, second, record)) << text;
  // Position 0 means that even a new file begins with the empty line.
  EXPECT_EQ(first.position(), 0);
  EXPECT_NE(first[1], second[1]);
}

TEST_F(CrashLogTest, AnErrorEscapingAWorkerThreadIsWrittenAndTheProcessGoesOn) {
  // The text on standard error is the proof of survival: it is printed after the join, which is
  // reached only if the exception did not end the process.
  EXPECT_EXIT(
      {
        enable_crash_log(config_);
        std::thread([] { base::run_guarded([] { throw std::runtime_error("worker broke"); }); }).join();
        std::fputs("still serving\n", stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "still serving");
  EXPECT_TRUE(std::regex_search(log_text(), unhandled_record("std::runtime_error: worker broke"))) << log_text();
}

TEST_F(CrashLogTest, AnErrorThatReachesTerminateIsWrittenBeforeTheAbort) {
  // An exception that leaves a thread's function calls std::terminate, which ends in SIGABRT. The
  // log therefore gets two records, one for the exception and one for the signal, and both are
  // checked below.
  EXPECT_EXIT(
      {
        enable_crash_log(config_);
        std::thread([] { throw std::logic_error("nobody caught this"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const std::string text = log_text();
  EXPECT_TRUE(std::regex_search(text, unhandled_record("std::logic_error: nobody caught this"))) << text;
  EXPECT_NE(text.find("--- fatal fault: SIGABRT (abort) ---\nstack of the faulting thread:\n"), std::string::npos);
}

TEST_F(CrashLogTest, AnInvalidMemoryAccessLeavesAFaultReportAndStillKills) {
  // The volatile pointee keeps the compiler from dropping the store, and the volatile pointer
  // keeps it from reasoning that the address is null. The child must still die of SIGSEGV itself,
  // so the handler may not turn the fault into an ordinary exit.
  EXPECT_EXIT(
      {
        enable_crash_log(config_);
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const std::string text = log_text();
  // At least one stack line must follow, ending in a code address in brackets.
  const std::regex report(
      "--- fatal fault: SIGSEGV \\(invalid memory access\\) at address 0x0 ---\nstack of the faulting thread:\n"
      "([^\n]+\\[0x[0-9a-f]+\\]\n)+");
  EXPECT_TRUE(std::regex_search(text, report)) << text;
}

TEST_F(CrashLogTest, AFaultOnAWorkerThreadIsReported) {
  EXPECT_EXIT(
      {
        enable_crash_log(config_);
        std::thread([] {
          // Address 16 must appear as 0x10 in the report, which shows that the address is taken
          // from the fault and is not a fixed text.
          volatile int* volatile nowhere = reinterpret_cast<int*>(16);
          *nowhere = 1;
        }).join();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_NE(log_text().find("--- fatal fault: SIGSEGV (invalid memory access) at address 0x10 ---"), std::string::npos)
      << log_text();
}

TEST_F(CrashLogTest, ARaisedSignalIsReportedWithoutAnAddress) {
  // A signal sent with raise has no faulting address, so the header closes right after the
  // description.
  EXPECT_EXIT(
      {
        enable_crash_log(config_);
        std::raise(SIGFPE);
      },
      ::testing::KilledBySignal(SIGFPE), "");
  EXPECT_NE(log_text().find("--- fatal fault: SIGFPE (arithmetic fault) ---\n"), std::string::npos) << log_text();
}

TEST_F(CrashLogTest, ARepeatedToolkitComplaintIsWrittenOncePerRun) {
  // Qt names each window by its handle; the same complaint about another window is no news.
  const char* first_window = "EnableNonClientDpiScaling() failed for HWND 0x10062 (120) (Call not implemented.)";
  const char* second_window = "EnableNonClientDpiScaling() failed for HWND 0x2008a (120) (Call not implemented.)";
  // Of these five calls three leave a record: the first complaint, the one with another text, and
  // the first complaint again under another kind. The second window's differs only in its handle,
  // 0x2008a for 0x10062, and counts as a repeat.
  const auto one_run = [&] {
    enable_crash_log(config_);
    write_crash_record_once("qt critical", first_window);
    write_crash_record_once("qt critical", second_window);
    write_crash_record_once("qt critical", first_window);
    write_crash_record_once("qt critical", "QWindowsWindow: another complaint");
    write_crash_record_once("qt fatal", first_window);
    std::_Exit(0);
  };
  // What has been written is remembered per process, not read back from the file, so the second
  // run writes its records again and the expected counts below are 2.
  for (int run = 0; run < 2; ++run) EXPECT_EXIT(one_run(), ::testing::ExitedWithCode(0), "");

  const std::string text = log_text();
  const auto count = [&text](const std::string& pattern) {
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
  };
  EXPECT_EQ(count("--- qt critical \\d\\d:\\d\\d:\\d\\d ---\nEnableNonClientDpiScaling\\(\\) failed for HWND 0x10062 "),
            2)
      << text;
  EXPECT_EQ(count("0x2008a"), 0) << text;
  EXPECT_EQ(count("--- qt critical [^\n]*\nQWindowsWindow: another complaint\n"), 2) << text;
  EXPECT_EQ(count("--- qt fatal "), 2) << text;
}

TEST_F(CrashLogTest, ALogThatCannotBeOpenedGivesNothingAndWritesNothing) {
  // A directory under the log's name makes the open fail for root as well, which permission bits
  // would not.
  fs::create_directories(config_ / "crash.log");  // no file can be opened under this name
  EXPECT_EQ(enable_crash_log(config_), nullptr);
  // Runs in the test process itself: with no log open the call must simply return.
  write_unhandled(std::make_exception_ptr(std::runtime_error("lost")));
  EXPECT_TRUE(fs::is_empty(config_ / "crash.log"));

  // Here a regular file stands where a parent directory is needed, so creating the directory fails
  // before any log is opened.
  const fs::path blocked = home_ / "file";
  std::ofstream(blocked) << "in the way";
  EXPECT_EQ(enable_crash_log(blocked / ".quenderlin"), nullptr);
}

}  // namespace
}  // namespace quenderlin::app
