// The registry as Explorer's menus need it: string values under the
// user's own classes (HKEY_CURRENT_USER\Software\Classes), nothing else.
// One implementation a platform (registry_editor_win32.cc; elsewhere
// registry_editor_posix.cc, which has no registry); tests use a fake.
#ifndef QUORVEL_SHELL_REGISTRY_EDITOR_H_
#define QUORVEL_SHELL_REGISTRY_EDITOR_H_

#include <memory>
#include <string>

namespace shell {

// Keys are paths below the user's classes ("*\shell\QuorvelBuild"); a value
// name of "" is the key's default value. Texts are UTF-8. Every error names
// the key or value it is about.
class RegistryEditor {
 public:
  enum class Lookup {
    kAbsent,     // no such key, or no such value in it
    kString,     // a plain string value, in `data`
    kNotString,  // a value of another type
    kFailed,     // it could not be read: `error` says why
  };

  virtual ~RegistryEditor() = default;
  virtual Lookup ReadString(const std::string& key, const std::string& name, std::string* data,
                            std::string* error) = 0;
  // Creates the key, and the keys above it, where they are not there yet.
  virtual bool WriteString(const std::string& key, const std::string& name, const std::string& data,
                           std::string* error) = 0;
  // True also when the value or its key was never there.
  virtual bool DeleteValue(const std::string& key, const std::string& name, std::string* error) = 0;
  // Deletes `key` when it holds no value and no key; `deleted` says whether
  // it did. True also when the key is not there or is kept.
  virtual bool DeleteKeyIfEmpty(const std::string& key, bool* deleted, std::string* error) = 0;
  // Tells the shell that the file types changed, so Explorer reads them again.
  virtual void AssociationsChanged() = 0;
};

// How the registry's root of the user's classes is written out in messages.
constexpr char kUserClasses[] = "HKEY_CURRENT_USER\\Software\\Classes";

// The user's classes, or null with `error` where the platform has none.
std::unique_ptr<RegistryEditor> OpenUserClasses(std::string* error);

// Whether `path` names a file (not a folder) that is there now.
bool IsProgramThere(const std::string& path);

}  // namespace shell

#endif  // QUORVEL_SHELL_REGISTRY_EDITOR_H_
