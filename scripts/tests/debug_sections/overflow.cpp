// Writes one byte past a heap block when given an argument; a sanitizer build reports the write with
// this file's name and the line of the write.
#include <cstdlib>
#include <cstring>

int main(int argc, char**) {
  char* block = static_cast<char*>(std::malloc(8));
  std::memset(block, 0, 8);
  if (argc > 1) block[8] = 1;  // the write past the block
  const int first = block[0];
  std::free(block);
  return first;
}
