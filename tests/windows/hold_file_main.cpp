// hold-file.exe PATH MILLISECONDS: holds the file open without sharing for
// that long, as a spreadsheet holds a file it has open, then lets it go.
// While the writer has the file open for a moment, the open fails with a
// sharing violation: it tries again, as such a program would.

#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD kRetryPause = 10;  // ms
constexpr int kSharingRetries = 1000;  // 10 s and more of a writer that never lets go

HANDLE openUnshared(const char* path) {
    for (int attempt = 0;; ++attempt) {
        const HANDLE file =
            CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == kSharingRetries) {
            return file;
        }
        Sleep(kRetryPause);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hold-file PATH MILLISECONDS\n");
        return 2;
    }
    const HANDLE file = openUnshared(argv[1]);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: %lu\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
