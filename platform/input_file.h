// A file read from the start in large blocks, by its UTF-8 path; one
// implementation per platform (input_file_posix.cc, input_file_win32.cc).
#ifndef QUORVEL_PLATFORM_INPUT_FILE_H_
#define QUORVEL_PLATFORM_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading. False with `error` saying why (without the
  // path, which the caller names).
  bool Open(const std::string& path, std::string* error);
  // Up to `capacity` bytes into `buffer`; *count is 0 at the end.
  bool Read(char* buffer, size_t capacity, size_t* count, std::string* error);
  // Back to the first byte, of the same open file.
  bool Rewind(std::string* error);
  // Moves past up to `count` bytes without reading them, stopping at the
  // end of the file; *skipped is 0 where the file cannot be positioned
  // (a pipe), and the caller reads instead.
  bool Skip(uint64_t count, uint64_t* skipped, std::string* error);
  // On to byte `offset` of the same open file, the next Read's first.
  bool SeekTo(uint64_t offset, std::string* error);
  // True for a file that can be positioned (a regular file); a FIFO or a
  // device can only be read on.
  bool seekable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // QUORVEL_PLATFORM_INPUT_FILE_H_
