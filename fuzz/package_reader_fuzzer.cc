// libFuzzer target for everything that reads a package: the framing reader,
// the verifier and the extract path checks. Besides crashes and sanitizer
// reports it traps when the readers disagree: a package the verifier passes
// must read whole with the same file count and byte total, and a path the
// checks accept must be made only of names they accept one by one.
#include <cstdint>
#include <string>
#include <string_view>

#include "package/entry_name.h"
#include "package/extract_paths.h"
#include "package/package_format.h"
#include "package/package_verifier.h"

namespace {

void CheckAcceptedPath(const package::FileRecord& record) {
  package::ExtractPath path;
  std::string fault;
  if (!package::CheckExtractPath(record.folderLine, record.name, &path, &fault)) {
    if (fault.empty()) __builtin_trap();
    return;
  }
  std::string folderLine;
  for (const std::string& folder : path.folders) {
    if (!package::NameFault(folder).empty()) __builtin_trap();
    folderLine += folder + "\\";
  }
  if (!package::NameFault(path.name).empty()) __builtin_trap();
  if ((folderLine.empty() ? std::string(".") : folderLine) != record.folderLine || path.name != record.name) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  package::VerifyResult verified = package::VerifyPackage(bytes);

  package::PackageReader reader(bytes);
  package::PackageHeader header;
  uint64_t files = 0, total = 0;
  if (reader.ReadHeader(&header)) {
    package::FileRecord record;
    while (reader.Next(&record)) {
      if (record.data.size() != record.size || record.data.data() < bytes.data() ||
          record.data.data() + record.data.size() > bytes.data() + bytes.size()) {
        __builtin_trap();
      }
      CheckAcceptedPath(record);
      files += 1;
      total += record.size;
    }
  }
  if (verified.ok && (reader.failed() || files != verified.fileCount || total != verified.byteTotal)) {
    __builtin_trap();
  }
  if (!verified.ok && (verified.fault.empty() || verified.faultOffset > size)) __builtin_trap();
  return 0;
}
