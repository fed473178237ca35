/*
 * Carries out the registry calls of Explorer's menus with the Win32 API and tells whether a
 * program file is there. A method of UserClasses that takes a key first turns its UTF-8 names into
 * UTF-16 with Wide, then asks LinkAlong whether the path crosses a link, and only then opens the
 * key in a Key, which closes it on every way out. A key or value that is not found is an answer
 * and no failure; other status codes become error text through Failed. Nothing is kept between
 * calls, so each one sees the registry as it is at that moment.
 */
#include <windows.h>
// shlobj.h needs windows.h first.
#include <shlobj.h>

#include <vector>

#include "platform/wide_text.h"
#include "shell/explorer_menus.h"
#include "shell/registry_editor.h"

namespace shell {

namespace {

// A key opened below HKEY_CURRENT_USER, closed with its holder.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // Not copyable, since two holders of one handle would close it twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Where an opening call stores its handle. A handle already held would be overwritten without
  // being closed, so a Key is for one opening only.
  HKEY* receive() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The first key along `key` (below the user's classes, `key` itself
// included) that is a symbolic link to another key, which may lie anywhere
// in the registry; "" when none is, as far as the keys are there.
std::string LinkAlong(const std::string& key) {
  // Tries each level from the top, because Windows follows a link in the middle of a path too. For
  // "*\shell\QuorvelBuild" these are "*", "*\shell" and the whole key, for which `end` is npos.
  for (size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
    const std::string along = key.substr(0, end);
    std::wstring path;
    if (!platform::Utf8ToWide(along, &path)) return "";
    Key opened;
    // REG_OPTION_OPEN_LINK opens the link itself; without it the key it points to would be opened
    // and the link never seen. A level that cannot be opened ends the search.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + path).c_str(), REG_OPTION_OPEN_LINK,
                      KEY_QUERY_VALUE, opened.receive()) != ERROR_SUCCESS)
      return "";
    DWORD type = REG_NONE;
    // Asks for the type alone. It has to be REG_LINK, so an ordinary value that happens to have
    // this name does not make its key a link.
    if (RegQueryValueExW(opened.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
            ERROR_SUCCESS &&
        type == REG_LINK)
      return along;
    if (end == std::string::npos) return "";
  }
}

// The user's classes; a key that is a link to another key, or lies below
// one, is none of theirs: it reads as absent, is never written (the error
// names the link) and nothing is deleted through it.
class UserClasses : public RegistryEditor {
 public:
  Lookup ReadString(const std::string& key, const std::string& name, std::string* data,
                    std::string* error) override {
    std::wstring path, wideName;
    if (!Wide(key, name, &path, &wideName, error)) return Lookup::kFailed;
    if (!LinkAlong(key).empty()) return Lookup::kAbsent;
    Key opened;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, opened.receive());
    if (status == ERROR_FILE_NOT_FOUND) return Lookup::kAbsent;
    if (status != ERROR_SUCCESS) {
      Failed("cannot read", key, "", status, error);
      return Lookup::kFailed;
    }
    // Read until the buffer holds the whole value: another program may
    // lengthen it in between.
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD type = 0;
    for (;;) {
      // Set anew on each round, because the call replaces the size of the buffer with the size of
      // the value.
      DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
      status = RegQueryValueExW(opened.get(), wideName.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(buffer.data()), &bytes);
      if (status == ERROR_FILE_NOT_FOUND) return Lookup::kAbsent;
      if (status == ERROR_MORE_DATA) {
        // `bytes` is now the size needed. The 2 covers an odd count and leaves room to spare: 601
        // bytes give 300 + 2 characters, which hold 604 bytes.
        buffer.resize(bytes / sizeof(wchar_t) + 2);
        continue;
      }
      if (status != ERROR_SUCCESS) {
        Failed("cannot read", key, name, status, error);
        return Lookup::kFailed;
      }
      // REG_EXPAND_SZ also ends here, so a string with variables to expand is not taken for a
      // plain one.
      if (type != REG_SZ) return Lookup::kNotString;
      // A stored string need not end in its terminator, nor stop at it.
      std::wstring_view text(buffer.data(), bytes / sizeof(wchar_t));
      // Cuts at the first terminator; when there is none, find gives npos and the whole text is
      // kept.
      text = text.substr(0, text.find(L'\0'));
      *data = platform::WideToUtf8Keeping(text);
      return Lookup::kString;
    }
  }

  bool WriteString(const std::string& key, const std::string& name, const std::string& data,
                   std::string* error) override {
    std::wstring path, wideName, wideData;
    if (!Wide(key, name, &path, &wideName, error)) return false;
    // Converted before the key is created, so text that cannot be written leaves no empty key
    // behind.
    if (!platform::Utf8ToWide(data, &wideData)) {
      *error = "cannot write " + ShownValue(key, name) + ": its text is not Unicode";
      return false;
    }
    // Must come before the key is created, as RegCreateKeyExW would follow the link and create or
    // open keys at its target.
    const std::string link = LinkAlong(key);
    if (!link.empty()) {
      *error = "cannot write " + ShownValue(key, name) + ": " + ShownValue(link, "") +
               " is a link to another key, and nothing is written through it";
      return false;
    }
    Key created;
    // Opens the key if it is there, and otherwise creates it along with the missing keys above it.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, created.receive(), nullptr);
    if (status == ERROR_SUCCESS) {
      // The size is in bytes and includes the terminator: "Player" is (6 + 1) * 2 = 14.
      status = RegSetValueExW(created.get(), wideName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(wideData.c_str()),
                              static_cast<DWORD>((wideData.size() + 1) * sizeof(wchar_t)));
    }
    return status == ERROR_SUCCESS || Failed("cannot write", key, name, status, error);
  }

  bool DeleteValue(const std::string& key, const std::string& name, std::string* error) override {
    std::wstring path, wideName;
    if (!Wide(key, name, &path, &wideName, error)) return false;
    if (!LinkAlong(key).empty()) return true;
    Key opened;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, opened.receive());
    // Reached only with an open key. A missing key and a missing value both leave
    // ERROR_FILE_NOT_FOUND, which counts as done.
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(opened.get(), wideName.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ||
           Failed("cannot delete", key, name, status, error);
  }

  bool DeleteKeyIfEmpty(const std::string& key, bool* deleted, std::string* error) override {
    *deleted = false;
    std::wstring path, unused;
    if (!Wide(key, "", &path, &unused, error)) return false;
    if (!LinkAlong(key).empty()) return true;
    Key opened;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, opened.receive());
    if (status == ERROR_FILE_NOT_FOUND) return true;
    DWORD keys = 0, values = 0;
    if (status == ERROR_SUCCESS)
      status = RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values,
                                nullptr, nullptr, nullptr, nullptr);
    // RegDeleteKeyW refuses a key that has keys below it but deletes one with values, values
    // included. This count is what keeps the values of other programs.
    if (status == ERROR_SUCCESS && (keys > 0 || values > 0)) return true;
    if (status == ERROR_SUCCESS) status = RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    // Another program may have deleted the key since it was opened; then it is gone, but not
    // through this call, so `deleted` stays false.
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS) return Failed("cannot delete", key, "", status, error);
    *deleted = true;
    return true;
  }

  void AssociationsChanged() override { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

 private:
  // Turns both names into UTF-16 and puts the path below Software\Classes, so every key a method
  // opens lies there.
  static bool Wide(const std::string& key, const std::string& name, std::wstring* path,
                   std::wstring* wideName, std::string* error) {
    std::wstring wideKey;
    if (!platform::Utf8ToWide(key, &wideKey) || !platform::Utf8ToWide(name, wideName)) {
      *error = "cannot reach " + ShownValue(key, name) + ": its name is not Unicode";
      return false;
    }
    *path = L"Software\\Classes\\" + wideKey;
    return true;
  }

  // Sets the error of `what` done to the value; always false.
  static bool Failed(const char* what, const std::string& key, const std::string& name, LSTATUS status,
                     std::string* error) {
    *error = std::string(what) + " " + ShownValue(key, name) + ": " +
             platform::SystemErrorText(static_cast<unsigned long>(status));
    return false;
  }
};

}  // namespace

// Opens nothing yet, so it cannot fail for want of a registry and leaves the error alone.
std::unique_ptr<RegistryEditor> OpenUserClasses(std::string*) { return std::make_unique<UserClasses>(); }

// A folder of that name, a path that is not Unicode and attributes that cannot be read all count
// as not there.
bool IsProgramThere(const std::string& path) {
  std::wstring wide;
  if (!platform::Utf8ToWide(path, &wide)) return false;
  const DWORD attributes = GetFileAttributesW(platform::ExtendedLengthPath(wide).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace shell
