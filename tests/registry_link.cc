// Test-only: makes a key below HKEY_CURRENT_USER a symbolic link to another
// key of the same user, which the registry's own tools cannot make.
// usage: registry_link.exe KEY TARGET (both below HKEY_CURRENT_USER)
#include <windows.h>
// sddl.h needs windows.h first.
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

// "\Registry\User\<the user's SID>", where HKEY_CURRENT_USER lies.
bool UserRoot(std::wstring* root) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buffer[256];
  DWORD size = 0;
  const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(token);
  wchar_t* sid = nullptr;
  if (!ok || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) return false;
  *root = std::wstring(L"\\Registry\\User\\") + sid;
  LocalFree(sid);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring root;
  if (argc != 3 || !UserRoot(&root)) {
    std::fprintf(stderr, "usage: registry_link KEY TARGET\n");
    return 2;
  }
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, argv[1], 0, nullptr,
                                   REG_OPTION_CREATE_LINK | REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                   &key, nullptr);
  if (status == ERROR_SUCCESS) {
    const std::wstring target = root + L"\\" + argv[2];
    status =
        RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                       static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) std::fprintf(stderr, "registry_link: error %ld\n", static_cast<long>(status));
  return status == ERROR_SUCCESS ? 0 : 1;
}
