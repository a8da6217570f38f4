// Helpers of the tests that run under Wine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forms/draw/scratch_dc.h"

namespace wintest {

// How long a test waits for what a message loop should bring.
constexpr DWORD kWatchdogMs = 30000;

// Runs the thread's messages until `done` holds (true) or `limitMs` has
// passed (false).
template <typename Done>
bool pumpUntil(Done done, DWORD limitMs = kWatchdogMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start > limitMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Runs the thread's messages for about `ms` milliseconds.
inline void pumpFor(DWORD ms) {
    pumpUntil([] { return false; }, ms);
}

// Sends a key message to `window` with Shift held down or not in the
// thread's keyboard state; Shift is up again afterwards.
inline void sendKey(HWND window, UINT message, WPARAM key, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(window, message, key, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

// A Linux path as Wine sees it ("/a/b" -> "Z:\a\b"); Windows paths pass.
inline std::wstring hostPath(const char* path) {
    std::wstring out;
    if (path[0] == '/') out = L"Z:";
    for (const char* p = path; *p; ++p) out.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
    return out;
}

// The whole content of a file; empty when it cannot be opened.
inline std::string readFile(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
    CloseHandle(f);
    return bytes;
}

// Replaces a file's content with `bytes`.
inline void writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
}

// The names in a folder, without "." and "..", in the order listed.
inline std::vector<std::wstring> fileNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring n = found.cFileName;
        if (n != L"." && n != L"..") names.push_back(n);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// A fresh folder under the temporary folder, removed with its files when the
// object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& name) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchDir() {
        for (const std::wstring& n : fileNames(path_)) DeleteFileW((path_ + n).c_str());
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// Sets an environment variable for the test's lifetime and restores it.
class EnvVar {
public:
    EnvVar(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32767];
        DWORD n = GetEnvironmentVariableW(name, old, 32767);
        hadOld_ = n > 0;
        if (hadOld_) old_.assign(old, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvVar() { SetEnvironmentVariableW(name_, hadOld_ ? old_.c_str() : nullptr); }

private:
    const wchar_t* name_;
    bool hadOld_ = false;
    std::wstring old_;
};

// A 32-bit top-down DIB selected into a memory DC, filled with `fill`
// (0x00RRGGBB; white unless given).
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill = 0xFFFFFF) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = vcl::createDibSection32(width, height, &bits);
        bits_ = static_cast<std::uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < width * height; ++i) bits_[i] = fill;
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const {
        GdiFlush();
        const std::uint32_t p = bits_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels that are not white inside [left, right) x [top, bottom).
    int inkIn(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) n += at(x, y) != RGB(255, 255, 255);
        }
        return n;
    }
    int ink() const { return inkIn(0, 0, width_, height_); }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

}  // namespace wintest
