// Ends the Windows session for one program, as Windows does when the user logs off: it asks the
// window whether the session may end (WM_QUERYENDSESSION), tells it that it ends (WM_ENDSESSION),
// and the moment that message is answered it stops the window's thread and ends the process, which
// Windows is free to do. What the program left for after its answer it never does.
//
// usage: end_session.exe <window caption>
// Exits with 0 once the process is ended, 1 when the window refused or could not be reached.
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kAnswerTimeoutMs = 5000;

bool Send(HWND window, UINT message, WPARAM wParam, LRESULT& answer) {
  DWORD_PTR result = 0;
  if (SendMessageTimeoutW(window, message, wParam, static_cast<LPARAM>(ENDSESSION_LOGOFF),
                          SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result) == 0) {
    return false;
  }
  answer = static_cast<LRESULT>(result);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: end_session.exe <window caption>\n", stderr);
    return 2;
  }
  HWND window = FindWindowA(nullptr, argv[1]);
  DWORD processId = 0;
  const DWORD threadId = window == nullptr ? 0 : GetWindowThreadProcessId(window, &processId);
  if (threadId == 0) {
    std::fprintf(stderr, "no window captioned %s\n", argv[1]);
    return 1;
  }
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
  if (process == nullptr || thread == nullptr) {
    std::fprintf(stderr, "cannot open process %lu or its thread %lu\n", processId, threadId);
    return 1;
  }
  LRESULT mayEnd = 0;
  LRESULT ignored = 0;
  if (!Send(window, WM_QUERYENDSESSION, 0, mayEnd) || mayEnd == 0 ||
      !Send(window, WM_ENDSESSION, TRUE, ignored)) {
    std::fputs("the window refused or did not answer the end of the session\n", stderr);
    CloseHandle(thread);
    CloseHandle(process);
    return 1;
  }
  const bool ended = SuspendThread(thread) != static_cast<DWORD>(-1) &&
                     TerminateProcess(process, 0) != 0 &&
                     WaitForSingleObject(process, kAnswerTimeoutMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  CloseHandle(process);
  return ended ? 0 : 1;
}
