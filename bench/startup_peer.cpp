// The peer of the start-up benchmark: a C++ program that writes one line and
// ends, so that process creation and the C++ runtime are measured alike.
#include <iostream>

int main() {
  std::cout << "peer\n";
  return 0;
}
