/*
 * Gives the clock as HH:MM text in local time, lowercases wide text and restarts the program, all
 * through the Windows API. An ISO time is parsed, range-checked, converted from UTC and formatted;
 * each step that can fail falls back to the current local time, so the caller gets a clock text
 * either way.
 */
#include "core/text.h"

#include <windows.h>

#include "core/cmdline.h"
#include "core/program_win.h"

namespace app {
namespace {

std::wstring hhMm(int hour, int minute) {
    // Five characters and the terminator; % 10 keeps each one a digit, so 9 and 5 give 09:05.
    wchar_t buf[6] = {
        static_cast<wchar_t>(L'0' + hour / 10 % 10),   static_cast<wchar_t>(L'0' + hour % 10),   L':',
        static_cast<wchar_t>(L'0' + minute / 10 % 10), static_cast<wchar_t>(L'0' + minute % 10), 0};
    return buf;
}

bool fitsWord(int v) {
    return v >= 0 && v <= 0xFFFF;
}

}  // namespace

std::wstring localTimeHhMm() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return hhMm(now.wHour, now.wMinute);
}

std::wstring isoTimeToLocalHhMm(std::string_view iso) {
    IsoTime t;
    if (!parseIsoTime(iso, t)) return localTimeHhMm();
    const int fields[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    // Checked before the casts to WORD, which would turn 65536 into 0.
    for (int v : fields) {
        if (!fitsWord(v)) return localTimeHhMm();
    }
    SYSTEMTIME utc = {};
    utc.wYear = static_cast<WORD>(t.year);
    utc.wMonth = static_cast<WORD>(t.month);
    utc.wDay = static_cast<WORD>(t.day);
    utc.wHour = static_cast<WORD>(t.hour);
    utc.wMinute = static_cast<WORD>(t.minute);
    utc.wSecond = static_cast<WORD>(t.second);
    SYSTEMTIME local;
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return localTimeHhMm();
    return hhMm(local.wHour, local.wMinute);
}

void restartProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring commandLine = restartCommandLine(path, restartArguments());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
    if (CreateProcessW(path, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    ExitProcess(0);
}

std::wstring toLowerWide(const std::wstring& text) {
    std::wstring out = text;
    if (!out.empty()) CharLowerBuffW(&out[0], static_cast<DWORD>(out.size()));
    return out;
}

}  // namespace app
