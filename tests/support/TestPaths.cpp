/*
 * Gives tests the data folder from a macro, scratch names ending in the process id, and file
 * contents read in binary mode.
 */
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

std::string testDataDir() { return TEST_DATA_DIR; }

std::string privateTempPath(const std::string& stem) {
  return ::testing::TempDir() + stem + "." + std::to_string(getpid());
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
