/*
 * Shows the system's folder picker through COM and keeps the pick as UTF-8. COM is initialised
 * first, and every interface is released before it is closed again.
 */
#include "framework/folder_dialog.h"

// shobjidl.h needs windows.h first.
#include <shobjidl.h>

#include "framework/win_app.h"
#include "platform/wide_text.h"

namespace {

// Releases a COM interface when it goes.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (m_p != nullptr) m_p->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // For out-parameters: the callee overwrites the pointer without releasing an earlier one, so use
  // it once per object.
  Interface** Receive() { return &m_p; }
  Interface* operator->() const { return m_p; }

 private:
  Interface* m_p = nullptr;
};

}  // namespace

INT_PTR CFolderDialog::DoModal() {
  // A cancelled second run must not leave the earlier pick behind.
  m_folder.clear();
  // The thread's apartment: the dialog needs one, and a second call only
  // counts up what the first made.
  const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INT_PTR result = IDCANCEL;
  {
    // The inner block releases the interfaces before CoUninitialize, which may end their
    // apartment.
    ComPtr<IFileOpenDialog> dialog;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                     reinterpret_cast<void**>(dialog.Receive())))) {
      FILEOPENDIALOGOPTIONS options = 0;
      dialog->GetOptions(&options);
      dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
      std::wstring title;
      if (platform::Utf8ToWide(m_title, &title)) dialog->SetTitle(title.c_str());
      ComPtr<IShellItem> item;
      wchar_t* path = nullptr;
      // Show returns a failure code on Cancel, so the chain stops and the result stays IDCANCEL.
      if (SUCCEEDED(dialog->Show(DialogOwner(m_pParentWnd, nullptr))) &&
          SUCCEEDED(dialog->GetResult(item.Receive())) &&
          SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        m_folder = platform::WideToUtf8Keeping(path);
        ::CoTaskMemFree(path);
        result = IDOK;
      }
    }
  }
  // S_FALSE, for an apartment already there, also needs its matching call; a failure such as
  // RPC_E_CHANGED_MODE counted nothing up.
  if (SUCCEEDED(initialised)) ::CoUninitialize();
  return result;
}
