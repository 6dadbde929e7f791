/*
 * Checks the decimal reader, the usage text and the parsing of a command line into run settings.
 * The parsing tests share a fixture that puts the program name before the given words, empties two
 * string streams and calls readCommandLine on them. Results land partly in a RunState and partly
 * in process-wide settings such as verbose and Common::bexo. The fixture therefore restores those
 * settings around each test, while several runs inside one test see what the earlier ones left
 * behind. Error cases compare both streams in full, so a message on the wrong stream fails as
 * well.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Common.h"

namespace {

// Leading white space and a single sign are skipped, then digits count up to the first other
// character: "10s" gives 10. Text with no digit in that place gives 0, as "- 5" does, because the
// blank after the sign already ends the number. Values outside 32 bits stop at the nearest limit
// instead of wrapping.
TEST(ReadDecimal, ReadsLikeTheCommandLineDoes) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},          {"0", 0},           {"007", 7},
      {"  7", 7},          {"\t\n-3", -3},     {"+4", 4},
      {"10s", 10},         {"3.9", 3},         {"12 34", 12},
      {"abc", 0},          {"", 0},            {"-", 0},
      {"- 5", 0},          {"+-1", 0},         {"0x10", 0},
      {"2147483647", INT_MAX},                 {"2147483648", INT_MAX},
      {"99999999999999999999999", INT_MAX},    {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},                {"-99999999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(readDecimal(c.text), c.value) << '"' << c.text << '"';
}

std::string usageText() {
  std::ostringstream s;
  printUsage(s);
  return s.str();
}

TEST(PrintUsage, TwentyLinesTheTenthEndingInABlank) {
  std::string text = usageText();
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends and yields no extra empty line after the last one, so the closing
  // newline needs its own check below.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(lines[0].compare(0, 14, "Usage: solver "), 0);
  // The blank at the end belongs to the text; trimming trailing blanks in the usage source would
  // fail here.
  EXPECT_EQ(lines[9], "      -iscas    write optimized ISCAS representation to ");
  EXPECT_EQ(lines[19], "                and the proof trace into <proof_file>");
}

// Runs the command line on "solver" followed by args, from the settings a
// fresh process starts with.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override { resetSettings(); }
  void TearDown() override { resetSettings(); }
  // These variables outlive a test. Parsing does not turn preprocess back on, for example, so a
  // test with -nprep would otherwise change the start of the next one.
  static void resetSettings() {
    silent = false;
    verbose = false;
    Common::larify = false;
    Common::bexo = 1;
    Common::preprocess = true;
    Common::phase = true;
    Common::phase_exist = true;
    Common::do_proof = false;
  }

  // The argument pointers lead into args, which may be a temporary of the calling statement. Names
  // that tests read from state afterwards must therefore not depend on those strings.
  bool run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"solver"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // Tests compare the complete streams, so text from an earlier run in the same test has to go
    // first.
    out.str("");
    err.str("");
    // Unlike the array main receives, this one has no null pointer at its end; the parser has to
    // go by the count.
    return readCommandLine(static_cast<int>(argv.size()), argv.data(), state, out, err);
  }

  RunState state;
  std::ostringstream out, err;
};

// Usage errors write the usage text to standard output and leave the error stream empty; the other
// errors do the reverse.
TEST_F(CommandLine, ErrorsEndTheRunWithUsageOrMessage) {
  const std::string usage = usageText();
  // A -bexo value must lie in 0 to 5; 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to
  // 32 bits. A third plain word is a usage error before its value matters, as in "f 10 0". " -2"
  // starts with a blank, so it is a timeout with a bad value, whereas "-2" is an unknown option.
  const struct {
    std::vector<std::string> args;
    bool usage;       // the usage text on standard output
    const char* err;  // the whole error stream
  } cases[] = {
      {{}, true, ""},
      {{"-bexo", "6", "f"}, true, ""},
      {{"-bexo", "-1", "f"}, true, ""},
      {{"-bexo", "4294967297", "f"}, true, ""},
      {{"f", "-bexo"}, true, ""},
      {{"f", "-t"}, true, ""},
      {{"f", "-timeout"}, true, ""},
      {{"f", "-proof"}, true, ""},
      {{"f", "-proof", "p"}, true, ""},
      {{"f", "10", "20"}, true, ""},
      {{"f", "10", "0"}, true, ""},
      {{"f", "0"}, false, "Invalid timeout: 0\n"},
      {{"f", "x"}, false, "Invalid timeout: x\n"},
      {{"f", " -2"}, false, "Invalid timeout:  -2\n"},
      {{"f", "-2"}, false, "Unknown parameter -2\n"},
      {{"-x", "f"}, false, "Unknown parameter -x\n"},
      {{"-", "f"}, false, "Unknown parameter -\n"},
      {{"-nprepx", "f"}, false, "Unknown parameter -nprepx\n"},
      {{"-Phase", "f"}, false, "Unknown parameter -Phase\n"},
      {{"f", "-phase", "-y"}, false, "Unknown parameter -y\n"},
      // the first error ends the run
      {{"-bexo", "9", "-x"}, true, ""},
      {{"-x", "-bexo", "9"}, false, "Unknown parameter -x\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets keep blanks inside a word visible in a failure message.
    for (const std::string& a : c.args) shown += " [" + a + "]";
    EXPECT_FALSE(run(c.args)) << shown;
    EXPECT_EQ(out.str(), c.usage ? usage : "") << shown;
    EXPECT_EQ(err.str(), c.err) << shown;
  }
}

TEST_F(CommandLine, ValidLineWritesNothing) {
  ASSERT_TRUE(run({"-v", "-silent", "-bexo", "2", "-nprep", "-larify", "-phase", "univ", "f", "9"}));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

// Four settings start from other values here, to show that parsing itself sets them back. The
// remaining Common values are the ones SetUp gave.
TEST_F(CommandLine, DefaultsOfARun) {
  verbose = true;
  silent = true;
  Common::larify = true;
  Common::bexo = 4;
  ASSERT_TRUE(run({"f"}));
  EXPECT_FALSE(verbose);
  EXPECT_FALSE(silent);
  EXPECT_FALSE(Common::larify);
  EXPECT_EQ(Common::bexo, 1);
  EXPECT_TRUE(Common::preprocess);
  EXPECT_TRUE(Common::phase);
  EXPECT_TRUE(Common::phase_exist);
  EXPECT_FALSE(Common::do_proof);
  EXPECT_TRUE(state.has_file_name);
  EXPECT_STREQ(state.fileName(), "f");
  // -1 stands for no limit given; an explicit "-t -1" leaves the same value.
  EXPECT_EQ(state.time_limit, -1);
  EXPECT_FALSE(state.positional_timeout);
  EXPECT_FALSE(state.iscas);
  EXPECT_FALSE(state.test);
  EXPECT_FALSE(state.has_output_name);
}

// With no words at all, parsing ends after silent is cleared but before verbose is.
TEST_F(CommandLine, WithoutArgumentsOnlySilentIsReset) {
  silent = true;
  verbose = true;
  EXPECT_FALSE(run({}));
  EXPECT_FALSE(silent);
  EXPECT_TRUE(verbose);
}

TEST_F(CommandLine, FlagOptions) {
  ASSERT_TRUE(run({"-verbose", "-silent", "-nprep", "-larify", "f"}));
  EXPECT_TRUE(verbose);
  EXPECT_TRUE(silent);
  EXPECT_FALSE(Common::preprocess);
  EXPECT_TRUE(Common::larify);
  // The word counts as verbose, so the bexo inside it sets no format and f is not consumed as its
  // value.
  ASSERT_TRUE(run({"-vbexo", "f"}));  // any word with v second
  EXPECT_TRUE(verbose);
  EXPECT_EQ(Common::bexo, 1);
  EXPECT_FALSE(Common::preprocess);  // nothing sets it back
}

// The value is read like any decimal, so "word" becomes 0, which is in range and accepted.
TEST_F(CommandLine, BexoSelectsTheFormat) {
  const struct {
    const char* value;
    int bexo;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5},
               {"word", 0}, {" 3", 3}, {"5x", 5}, {"+2", 2}};
  for (const auto& c : cases) {
    ASSERT_TRUE(run({"-bexo", c.value, "f"})) << c.value;
    EXPECT_EQ(Common::bexo, c.bexo) << c.value;
    EXPECT_STREQ(state.fileName(), "f");
  }
}

// The last limit on the line wins, whether it came from -t or as a plain word. The positional mark
// stays set even when a later -t replaces the value, as in "f 10 -t 5". Zero and negative limits
// are accepted after -t, though a plain word with such a value is refused.
TEST_F(CommandLine, TimeLimits) {
  const struct {
    std::vector<std::string> args;
    int32_t limit;
    bool positional;
  } cases[] = {
      {{"f", "10"}, 10, true},
      {{"f", "10s"}, 10, true},
      {{"f", "10", "-t", "5"}, 5, true},
      {{"-t", "5", "f", "10"}, 10, true},
      {{"-t", "5", "-t", "7", "f"}, 7, false},
      {{"-time", "5", "f"}, 5, false},
      {{"-t", "-1", "f"}, -1, false},
      {{"-t", "0", "f"}, 0, false},
      {{"-t", "-7", "f"}, -7, false},
      {{"-t", "abc", "f"}, 0, false},
      {{"-t", "99999999999", "f"}, INT_MAX, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    ASSERT_TRUE(run(c.args)) << shown;
    EXPECT_EQ(state.time_limit, c.limit) << shown;
    EXPECT_EQ(state.positional_timeout, c.positional) << shown;
    EXPECT_STREQ(state.fileName(), "f") << shown;
  }
}

TEST_F(CommandLine, TestWordAndOtherTWords) {
  ASSERT_TRUE(run({"-test", "f"}));
  EXPECT_TRUE(state.test);
  EXPECT_EQ(state.time_limit, -1);
  EXPECT_STREQ(state.fileName(), "f");

  // "-tes" is a -t word: it takes the file name as its limit.
  ASSERT_TRUE(run({"-tes", "f"}));
  EXPECT_FALSE(state.test);
  // "f" was read as a number and has no digits, hence 0, and no word is left to name the file.
  EXPECT_EQ(state.time_limit, 0);
  EXPECT_FALSE(state.has_file_name);
  EXPECT_EQ(state.fileName(), nullptr);
}

// The word after -phase is consumed only if it is univ or exist; otherwise it is parsed on its
// own.
TEST_F(CommandLine, Phase) {
  ASSERT_TRUE(run({"-phase", "f"}));
  EXPECT_TRUE(Common::phase);
  EXPECT_TRUE(Common::phase_exist);
  EXPECT_STREQ(state.fileName(), "f");

  ASSERT_TRUE(run({"-phase", "univ", "f"}));
  EXPECT_FALSE(Common::phase_exist);
  EXPECT_STREQ(state.fileName(), "f");

  ASSERT_TRUE(run({"-phase", "exist", "f"}));
  EXPECT_TRUE(Common::phase_exist);
  EXPECT_STREQ(state.fileName(), "f");

  // A closing -phase has no word after it and leaves the earlier univ choice in force.
  ASSERT_TRUE(run({"f", "-phase", "univ", "-phase"}));
  EXPECT_FALSE(Common::phase_exist);
  EXPECT_FALSE(state.positional_timeout);

  // Another word stays an argument of its own: here a positional timeout.
  ASSERT_TRUE(run({"f", "-phase", "12"}));
  EXPECT_EQ(state.time_limit, 12);
}

// Both options write output_name, so the later one on the line decides it; proof_name comes from
// -proof alone.
TEST_F(CommandLine, IscasAndProofShareTheOutputName) {
  ASSERT_TRUE(run({"-iscas", "out", "f"}));
  EXPECT_TRUE(state.iscas);
  EXPECT_TRUE(state.has_output_name);
  EXPECT_EQ(state.output_name, "out");
  EXPECT_FALSE(Common::do_proof);
  EXPECT_STREQ(state.fileName(), "f");

  ASSERT_TRUE(run({"-proof", "p", "q", "f"}));
  EXPECT_TRUE(Common::do_proof);
  // The previous run set iscas, so this one must have cleared it.
  EXPECT_FALSE(state.iscas);
  EXPECT_EQ(state.output_name, "p");
  EXPECT_EQ(state.proof_name, "q");
  EXPECT_STREQ(state.fileName(), "f");

  ASSERT_TRUE(run({"-iscas", "a", "-proof", "p", "q", "f"}));
  EXPECT_EQ(state.output_name, "p");
  ASSERT_TRUE(run({"-proof", "p", "q", "-iscas", "a", "f"}));
  EXPECT_EQ(state.output_name, "a");
  EXPECT_EQ(state.proof_name, "q");

  // Values are taken as they stand, even when they look like options.
  ASSERT_TRUE(run({"-iscas", "-x", "-proof", "-v", "-y", "f"}));
  EXPECT_FALSE(verbose);
  EXPECT_EQ(state.output_name, "-v");
  EXPECT_EQ(state.proof_name, "-y");
}

// Unlike -proof or -bexo, a closing -iscas without its value is no error. It also drops an output
// name that an earlier -proof had set.
TEST_F(CommandLine, IscasLastLeavesNoOutputName) {
  ASSERT_TRUE(run({"f", "-iscas"}));
  EXPECT_TRUE(state.iscas);
  EXPECT_FALSE(state.has_output_name);
  ASSERT_TRUE(run({"-proof", "p", "q", "f", "-iscas"}));
  EXPECT_FALSE(state.has_output_name);
}

// A true result does not promise a file name; has_file_name has to be asked separately.
TEST_F(CommandLine, NoFileNameIsNoCommandLineError) {
  ASSERT_TRUE(run({"-v"}));
  EXPECT_FALSE(state.has_file_name);
  EXPECT_EQ(state.fileName(), nullptr);
}

}  // namespace
