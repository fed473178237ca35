// One comparison for every platform, over InputFile's reads.
#include "platform/file_compare.h"

#include <cstring>
#include <memory>

#include "platform/input_file.h"

namespace platform {

namespace {

constexpr size_t kCompareBlock = 256 * 1024;

// Fills `buffer` as far as the file goes; *count below `capacity` only at
// its end.
bool ReadBlock(InputFile& file, char* buffer, size_t capacity, size_t* count, std::string* error) {
  *count = 0;
  while (*count < capacity) {
    size_t got = 0;
    if (!file.Read(buffer + *count, capacity - *count, &got, error)) return false;
    if (got == 0) break;
    *count += got;
  }
  return true;
}

}  // namespace

bool SameFileContents(const std::string& first, const std::string& second, bool* same, std::string* error) {
  *same = false;
  InputFile a, b;
  std::string why;
  if (!a.Open(first, &why)) {
    *error = first + ": " + why;
    return false;
  }
  // A package that is not there yet is simply not the same.
  if (!b.Open(second, &why)) return true;
  std::unique_ptr<char[]> blockA(new char[kCompareBlock]), blockB(new char[kCompareBlock]);
  for (;;) {
    size_t gotA = 0, gotB = 0;
    if (!ReadBlock(a, blockA.get(), kCompareBlock, &gotA, &why)) {
      *error = first + ": " + why;
      return false;
    }
    if (!ReadBlock(b, blockB.get(), kCompareBlock, &gotB, &why)) {
      *error = second + ": " + why;
      return false;
    }
    if (gotA != gotB || std::memcmp(blockA.get(), blockB.get(), gotA) != 0) return true;
    if (gotA < kCompareBlock) break;
  }
  *same = true;
  return true;
}

}  // namespace platform
