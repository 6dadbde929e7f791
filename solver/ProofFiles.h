// The files of "-proof" when the time limit ends a run. Every record of a
// trace that yields a learned set ends with a line feed, and no line feed
// occurs inside a record, so what precedes the last line feed is exactly the
// whole records written.
#ifndef QBF_PROOF_FILES_H
#define QBF_PROOF_FILES_H

#include <string>

// Cuts the file at `path` back to just after its last line feed, or to
// nothing when it holds none. False when it is not a regular file (a pipe or
// a device cannot be cut back) or cannot be read or cut.
bool cutToLastLineFeed(const std::string& path);

// Creates the file at `path` or empties it. False when it cannot be opened
// for writing.
bool leaveEmpty(const std::string& path);

#endif
