/*
 * Frees each handle through its matching system call and ties COM's shutdown to its start.
 */
#include "core/handles_win.h"

#include <objbase.h>
#include <oleauto.h>
#include <winhttp.h>

namespace korvel {

void InternetCloser::operator()(void* h) const {
  if (h != nullptr) WinHttpCloseHandle(h);
}

void CoTaskMemFreer::operator()(void* p) const { CoTaskMemFree(p); }

void BstrFreer::operator()(wchar_t* s) const { SysFreeString(s); }

ComApartment::ComApartment(DWORD model) : init_(CoInitializeEx(nullptr, model)) {}

ComApartment::~ComApartment() {
  // S_FALSE, from a thread already initialised, counts as success and needs its own
  // CoUninitialize.
  if (SUCCEEDED(init_)) CoUninitialize();
}

}  // namespace korvel
