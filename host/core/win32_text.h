#pragma once

#include <string>
#include <string_view>

namespace hm::win32 {

// UTF-8 to UTF-16 for the wide Win32 calls; ill-formed UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

// The system's message for a Win32 error code (GetLastError, HRESULT_CODE) as UTF-8, in the
// user's language, without the trailing line break; "Win32 error N" when it has none.
// `module` names a DLL whose message table holds the code (as WinHTTP's does), or is empty.
std::string error_text(unsigned long code, const wchar_t* module = nullptr);

}  // namespace hm::win32
