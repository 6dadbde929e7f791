// Where the tests find their data, private scratch file names, and the
// reading of a whole file.
#ifndef QBF_TEST_PATHS_H
#define QBF_TEST_PATHS_H
#include <string>
std::string testDataDir();
// A file name in the temporary directory that no other test process uses:
// the tests of both builds run side by side.
std::string privateTempPath(const std::string& stem);
// The bytes of the file at `path`; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
#endif
