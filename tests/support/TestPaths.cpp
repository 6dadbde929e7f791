/*
 * Hands out the compiled-in data directory and scratch names made unique by process id.
 */
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

std::string testDataDir() { return TEST_DATA_DIR; }

std::string privateTempPath(const std::string& stem) {
  return ::testing::TempDir() + stem + "." + std::to_string(getpid());
}
