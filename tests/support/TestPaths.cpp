#include "TestPaths.h"
std::string testDataDir() { return TEST_DATA_DIR; }
