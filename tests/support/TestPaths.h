// Where the tests find the built programs and their data.
#ifndef QBF_TEST_PATHS_H
#define QBF_TEST_PATHS_H
#include <string>
std::string testDataDir();
#endif
