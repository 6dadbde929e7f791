/*
 * Checks that variables made from equal names are one key, and that their order is the bytewise
 * order of the names.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

#include "Variable.h"

TEST(Variable, SameNameIsSameKey) {
  std::map<Variable, int> m;
  m[strToVar("x")] = 1;
  // Must overwrite the first entry: the map finds keys through operator<, so two variables of one
  // name may not order before each other.
  m[strToVar("x")] = 2;
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m.at(strToVar("x")), 2);
  EXPECT_EQ(strToVar("x"), strToVar("x"));
  EXPECT_NE(strToVar("x"), strToVar("X"));
}

TEST(Variable, OrderIsByUnsignedBytesWithPrefixFirst) {
  // Each name is smaller than the next.
  const char* ascending[] = {"#", "$", "%", "/", "0", "<", ">", "A", "B", "Zz", "_x", "a",
                             "aa", "ab", "b"};
  // Tests each neighbouring pair in both directions, through compare and through operator<, so
  // that the two cannot disagree.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
    EXPECT_LT(strToVar(ascending[i]).compare(strToVar(ascending[i + 1])), 0);
    EXPECT_GT(strToVar(ascending[i + 1]).compare(strToVar(ascending[i])), 0);
    EXPECT_TRUE(strToVar(ascending[i]) < strToVar(ascending[i + 1]));
    EXPECT_FALSE(strToVar(ascending[i + 1]) < strToVar(ascending[i]));
  }
  // Bytes above 127 sort after ASCII, not before it as signed chars would.
  EXPECT_LT(strToVar("z").compare(strToVar("\xe9")), 0);
  EXPECT_EQ(strToVar("ab").compare(strToVar("ab")), 0);
  // The empty name is a prefix of every other and so comes first.
  EXPECT_LT(strToVar("").compare(strToVar("a")), 0);
}
