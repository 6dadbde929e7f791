// The cut of a timed-out run's trace back to its whole records, and the
// emptied files of a run that timed out before writing them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ProofFiles.h"
#include "ScratchDir.h"
#include "TestPaths.h"

namespace {

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(ProofFiles, CutKeepsEverythingUpToTheLastLineFeed) {
  ScratchDir dir("prooffiles");
  ASSERT_TRUE(dir.ok());
  const std::string chunk(1 << 16, 'x');  // the backward reading goes by this size
  const struct {
    const char* what;
    std::string text, kept;
  } cases[] = {
      {"empty", "", ""},
      {"ends with a line feed", "1 ( o a -G ) | 1\n", "1 ( o a -G ) | 1\n"},
      {"cut inside the first record", "1 ( gate-NX-1 a NX", ""},
      {"cut inside a later record", "1 ( a ) | 1\n0 ( b ) | 2\n1 ( gate-", "1 ( a ) | 1\n0 ( b ) | 2\n"},
      {"a cut record longer than a chunk", "r1\n" + chunk + chunk + "y", "r1\n"},
      {"the line feed last in its chunk", "r1\n" + chunk.substr(3) + "\n" + chunk,
       "r1\n" + chunk.substr(3) + "\n"},
      {"the line feed first in its chunk", "\n" + chunk, "\n"},
      {"a long first record cut", chunk + chunk, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("trace");
    write(path, c.text);
    EXPECT_TRUE(cutToLastLineFeed(path));
    const std::string kept = readWholeFile(path);
    EXPECT_TRUE(kept == c.kept) << "kept " << kept.size() << " bytes, expected " << c.kept.size();
  }
}

// A pipe or a device cannot be cut back, nor can a file that is not there.
TEST(ProofFiles, CutFailsWhereTheFileCannotBeCut) {
  ScratchDir dir("prooffiles");
  ASSERT_TRUE(dir.ok());
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(cutToLastLineFeed(fifo));
  EXPECT_FALSE(cutToLastLineFeed("/dev/null"));
  EXPECT_FALSE(cutToLastLineFeed(dir.file("missing")));
  EXPECT_FALSE(cutToLastLineFeed(dir.file("")));  // the directory
}

TEST(ProofFiles, LeaveEmptyCreatesOrEmpties) {
  ScratchDir dir("prooffiles");
  ASSERT_TRUE(dir.ok());
  std::string stale = dir.file("stale"), fresh = dir.file("fresh");
  write(stale, "OUTPUT( G )\n");
  EXPECT_TRUE(leaveEmpty(stale));
  EXPECT_TRUE(leaveEmpty(fresh));
  std::ifstream created(fresh);
  EXPECT_TRUE(created.good());
  EXPECT_EQ(readWholeFile(stale), "");
  EXPECT_EQ(readWholeFile(fresh), "");
  EXPECT_FALSE(leaveEmpty(dir.file("")));
  EXPECT_FALSE(leaveEmpty(dir.file("no/such/dir")));
}

}  // namespace
