// A count and its noun, singular for one: "1 file", "0 files", "2 bytes".
#ifndef QUORVEL_BASE_COUNTED_H_
#define QUORVEL_BASE_COUNTED_H_

#include <cstdint>
#include <string>

namespace base {

inline std::string Counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "<n> files, <n> bytes", as the verbs give their totals.
inline std::string FilesAndBytes(uint64_t files, uint64_t bytes) {
  return Counted(files, "file", "files") + ", " + Counted(bytes, "byte", "bytes");
}

}  // namespace base

#endif  // QUORVEL_BASE_COUNTED_H_
