// A count and its noun, singular for one: "1 file", "0 files", "2 bytes".
#ifndef QUORVEL_BASE_COUNTED_H_
#define QUORVEL_BASE_COUNTED_H_

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace base {

inline std::string Counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "<n> files, <n> bytes", as the verbs give their totals.
inline std::string FilesAndBytes(uint64_t files, uint64_t bytes) {
  return Counted(files, "file", "files") + ", " + Counted(bytes, "byte", "bytes");
}

// `count` with a comma between each three digits: "173,444,249".
inline std::string Grouped(uint64_t count) {
  std::string digits = std::to_string(count), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// A size as summaries give it: the exact bytes, grouped, and from 1 KiB on
// the largest binary unit it reaches with one decimal, "173,444,249 bytes
// (165.4 MiB)"; "7 bytes", "1 byte" below. Lists and JSON give plain bytes.
inline std::string SizeSummary(uint64_t bytes) {
  std::string text = Grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1024) return text;
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double size = static_cast<double>(bytes) / 1024.0;
  size_t unit = 0;
  // 1023.96 KiB reads "1024.0 KiB" at one decimal: that is 1.0 MiB.
  while (unit + 1 < std::size(kUnits) && size >= 1023.95) {
    size /= 1024.0;
    ++unit;
  }
  char figure[32];
  std::snprintf(figure, sizeof figure, " (%.1f %s)", size, kUnits[unit]);
  return text + figure;
}

// "20001 files, 173,444,249 bytes (165.4 MiB)": the summary of a package.
inline std::string FilesAndSize(uint64_t files, uint64_t bytes) {
  return Counted(files, "file", "files") + ", " + SizeSummary(bytes);
}

}  // namespace base

#endif  // QUORVEL_BASE_COUNTED_H_
