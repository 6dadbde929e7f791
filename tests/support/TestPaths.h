// Where the tests find their data, and private scratch file names.
#ifndef QBF_TEST_PATHS_H
#define QBF_TEST_PATHS_H
#include <string>
std::string testDataDir();
// A file name in the temporary directory that no other test process uses:
// the tests of both builds run side by side.
std::string privateTempPath(const std::string& stem);
#endif
