#include <cstring>
#include <iostream>

#include "platform/system_paths.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << hm::kVersion << "\n";
      return 0;
    }
  }
  std::cerr << "hmdesktop: nothing to do yet\n";
  return 1;
}
