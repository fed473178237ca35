// There is no registry here: Explorer's menus are for Windows.
#include "shell/registry_editor.h"

namespace shell {

std::unique_ptr<RegistryEditor> OpenUserClasses(std::string* error) {
  *error = "Explorer's menus are for Windows: this system has no Explorer to add them to";
  return nullptr;
}

bool IsProgramThere(const std::string&) { return false; }

}  // namespace shell
