// A stand-in for msedge.exe in the tests: appends its command line to the file named by
// HM_FAKE_EDGE_RECORD, one line per start, then shows a window titled as the page of its --app
// address would be (the main window, the pet or the card) for 8 seconds, so the program finds
// the window it asked for, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  const wchar_t* line = GetCommandLineW();
  wchar_t file[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"HM_FAKE_EDGE_RECORD", file, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    if (FILE* out = _wfopen(file, L"ab")) {
      std::fputs((text + "\n").c_str(), out);
      std::fclose(out);
    }
  }
  const std::wstring arguments(line);
  const wchar_t* title = L"禾苗桌面助手";
  if (arguments.find(L"?pet=1") != std::wstring::npos) title = L"zi";
  if (arguments.find(L"?widget=1") != std::wstring::npos) title = L"禾苗 · 桌面卡片";
  HWND window = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(nullptr, 0, 8000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  return 0;
}
