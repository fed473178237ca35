/*
 * Opens a package for the reading verbs and turns its path, code page and any fault into text or
 * JSON. A null reader marks a package that was never opened, and the JSON functions allow for it.
 */
#include "cli/package_input.h"

namespace cli {

// The reader points into *input, so input must stay in place for as long as the reader is used.
bool OpenPackageInput(const std::string& path, unsigned codePage, PackageInput* input, std::string* error) {
  input->path = path;
  if (!input->codePage.OpenOrDefault(codePage, error)) return false;
  if (!input->source.Open(path, error)) return false;
  input->reader = std::make_unique<package::PackageReader>(&input->source, &input->codePage);
  return true;
}

std::string FaultText(const PackageInput& input) {
  return package::FaultText(input.path, input.reader->fault());
}

Json PackageJson(const std::string& path, const PackageInput* input) {
  Json object;
  PutText(object, "package", path);
  object["codePage"] = input && input->reader ? Json(input->codePage.number()) : Json(nullptr);
  return object;
}

Json FaultJson(const PackageInput& input) {
  // A read that failed is no fault of the package: the error tells it.
  if (!input.reader || !input.reader->failed() || input.reader->fault().unreadable) return nullptr;
  const package::ReadFault& fault = input.reader->fault();
  return Json{{"offset", fault.offset}, {"message", fault.message}};
}

}  // namespace cli
