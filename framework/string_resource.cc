#include "framework/string_resource.h"

std::string LoadResourceString(UINT id) {
  // With a zero length LoadStringW hands out the resource's own text, so no
  // length limit applies; it is not terminated.
  const wchar_t* text = nullptr;
  int length = ::LoadStringW(::GetModuleHandleA(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  int size = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, length, result.data(), size, nullptr, nullptr);
  return result;
}
