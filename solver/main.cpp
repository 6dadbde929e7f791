#include <iostream>

int main() {
  std::cerr << "ERROR: not built yet\n";
  return 255;
}
