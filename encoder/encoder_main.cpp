// The encoder program: one Murel formula on standard input to a bexo file
// on standard output.
#include <iostream>

#include "Main.h"

int main() {
  std::ios::sync_with_stdio(false);
  return runEncoder(std::cin, std::cout, std::cerr);
}
