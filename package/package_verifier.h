// The strict check behind `quorvel-pack verify`: everything the reader needs
// to frame a package, plus the limits the package's own writer keeps, so
// that a package that passes reads the same in any reader.
#ifndef QUORVEL_PACKAGE_PACKAGE_VERIFIER_H_
#define QUORVEL_PACKAGE_PACKAGE_VERIFIER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace package {

struct VerifyResult {
  bool ok = false;
  uint64_t fileCount = 0;  // records read before the end or the fault
  uint64_t byteTotal = 0;  // their data bytes
  std::string fault;       // the first fault, when !ok
  uint64_t faultOffset = 0;
};

// Checks `bytes` from the start and stops at the first fault.
[[nodiscard]] VerifyResult VerifyPackage(std::string_view bytes);

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_VERIFIER_H_
