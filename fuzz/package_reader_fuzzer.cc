// libFuzzer target for the package reader, which list, verify and extract
// all read through. Besides crashes and sanitizer reports it traps when the
// reader disagrees with itself or its rules: a package must read alike
// through the smallest buffer and the verbs' one (same records, data, fault
// and offset), and alike when its data is skipped as list and verify do,
// every accepted record must hold only names that pass
// NameFault, and no shown path may carry a control byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "package/entry_name.h"
#include "package/package_reader.h"

namespace {

struct Reading {
  bool ok = false;
  package::ReadFault fault;
  uint64_t files = 0, total = 0;
  std::string trace;  // every record's shown path and data
};

void CheckAccepted(const package::PackageRecord& record) {
  for (const std::string& folder : record.folders) {
    if (!package::NameFault(folder).empty()) __builtin_trap();
  }
  if (!package::NameFault(record.name).empty()) __builtin_trap();
  for (char c : record.ShownPath()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
  }
  if (record.size == 0 || record.size > package::kMaxFileSize) __builtin_trap();
}

// With `skipData` each record's data is left for the reader to skip.
Reading Read(std::string_view bytes, const platform::CodePage& page, size_t bufferSize, bool skipData) {
  package::MemorySource source(bytes);
  package::PackageReader reader(&source, &page, bufferSize);
  Reading reading;
  package::PackageHeader header;
  package::PackageRecord record;
  if (reader.ReadHeader(&header)) {
    while (reader.Next(&record)) {
      CheckAccepted(record);
      reading.trace += record.ShownPath() + '\n';
      if (skipData) continue;
      std::string_view piece;
      uint64_t got = 0;
      while (reader.ReadData(&piece)) {
        reading.trace.append(piece.data(), piece.size());
        got += piece.size();
      }
      if (!reader.failed() && got != record.size) __builtin_trap();
    }
  }
  reading.ok = !reader.failed();
  reading.fault = reader.fault();
  reading.files = reader.fileCount();
  reading.total = reader.byteTotal();
  if (!reading.ok && (reading.fault.message.empty() || reading.fault.offset > bytes.size())) __builtin_trap();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::CodePage page = [] {
    platform::CodePage opened;
    std::string error;
    if (!opened.Open(1252, &error)) __builtin_trap();
    return opened;
  }();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Reading small = Read(bytes, page, 1, false);
  Reading large = Read(bytes, page, package::PackageReader::kDefaultBufferSize, false);
  if (small.ok != large.ok || small.files != large.files || small.total != large.total ||
      small.trace != large.trace || small.fault.offset != large.fault.offset ||
      small.fault.message != large.fault.message) {
    __builtin_trap();
  }
  Reading skipped = Read(bytes, page, package::PackageReader::kDefaultBufferSize, true);
  if (skipped.ok != large.ok || skipped.files != large.files || skipped.total != large.total ||
      skipped.fault.offset != large.fault.offset || skipped.fault.message != large.fault.message) {
    __builtin_trap();
  }
  return 0;
}
