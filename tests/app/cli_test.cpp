/*
 * Checks the command-line parser by its result: either options, or an exit status with text for
 * standard output or standard error. The accepted forms are compared field by field with a
 * CommandLine built from the defaults plus the changes a case names, so a stray change to another
 * compared field fails too. The error and help tests look at the other half of the result, where
 * options is empty.
 */
#include "app/cli.hpp"

#include <gtest/gtest.h>

namespace quenderlin::app {
namespace {

// Puts the program name in front, as in argv, so the cases list only what a user types after it.
ParseResult parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quenderlin");
  return parse_command_line(args);
}

// Takes a plain function pointer, so the lambdas passed here cannot capture anything.
CommandLine with(void (*change)(CommandLine&)) {
  CommandLine c;
  change(c);
  return c;
}

TEST(CommandLine, AcceptedForms) {
  struct Case {
    std::vector<std::string> args;
    CommandLine want;
  };
  // A repeated option keeps its last value, and an unambiguous prefix stands for the full name:
  // --po is --port and --a is --autostart. The parser does not check the port's range, so 70000
  // and -5 come through as they are.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--port", "9000"}, with([](CommandLine& c) { c.port = 9000; })},
      {{"--port=9000"}, with([](CommandLine& c) { c.port = 9000; })},
      {{"--port", "1", "--port", "2"}, with([](CommandLine& c) { c.port = 2; })},
      {{"--po=70000"}, with([](CommandLine& c) { c.port = 70000; })},
      {{"--vers", "--cons"}, with([](CommandLine& c) {
         c.console = true;
         c.version = true;
       })},
      {{"--console", "--pair", "--reset"}, with([](CommandLine& c) {
         c.pair = true;
         c.reset = true;
         c.console = true;
       })},
      {{"--autostart", "status"}, with([](CommandLine& c) { c.autostart = "status"; })},
      {{"--autostart=on", "--autostart", "off"}, with([](CommandLine& c) { c.autostart = "off"; })},
      {{"--a", "on"}, with([](CommandLine& c) { c.autostart = "on"; })},
      {{"--port", "-5"}, with([](CommandLine& c) { c.port = -5; })},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.args);
    // ASSERT, not EXPECT: the lines below dereference options, which is undefined when it is
    // empty.
    ASSERT_TRUE(r.options.has_value()) << (c.args.empty() ? "" : c.args[0]) << ": " << r.err;
    EXPECT_EQ(r.options->pair, c.want.pair);
    EXPECT_EQ(r.options->reset, c.want.reset);
    EXPECT_EQ(r.options->port, c.want.port);
    EXPECT_EQ(r.options->console, c.want.console);
    EXPECT_EQ(r.options->autostart, c.want.autostart);
    EXPECT_EQ(r.options->version, c.want.version);
  }
}

TEST(CommandLine, ErrorsEndWithStatusTwoOnStandardError) {
  // --p fails because it fits both --pair and --port. ON fails because the values are
  // case-sensitive, and --pair=1 because a plain switch takes no value.
  const std::vector<std::vector<std::string>> cases = {
      {"--p"},   {"--bogus"},  {"--port"}, {"--port", "abc"}, {"--port", "1.5"}, {"--autostart"}, {"--autostart", "ON"},
      {"stray"}, {"--pair=1"}, {"-x"},     {"--port="},
  };
  for (const auto& args : cases) {
    const auto r = parse(args);
    EXPECT_FALSE(r.options.has_value()) << args[0];
    EXPECT_EQ(r.exit_status, 2) << args[0];
    EXPECT_TRUE(r.out.empty()) << args[0];
    EXPECT_NE(r.err.find("usage: quenderlin"), std::string::npos) << args[0];
  }
}

TEST(CommandLine, HelpListsEveryOptionWithItsText) {
  for (const auto& flag : {"-h", "--help", "--he"}) {
    const auto r = parse({flag});
    EXPECT_FALSE(r.options.has_value());
    EXPECT_EQ(r.exit_status, 0);
    for (const auto* text : {"print a pairing code and exit", "new secret (re-pair all phones)",
                             "HTTP port (default 8765)", "console mode (debug, no tray)",
                             "manage 'Start with Windows' (logon entry) and exit", "print version and exit"}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace quenderlin::app
