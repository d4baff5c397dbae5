// The end-to-end test program only (nebrisk_e2e, never nebrisk.exe): lets an end-to-end test call a
// view's host object as a page would, through the same GetExternal / GetIDsOfNames / Invoke the
// browser control uses. Wine here has no HTML engine, so no page can.
//
// NEBRISK_TEST_PAGE_CALLS names a text file; each new line is one call, fields separated by
// tabs: the method name, then arguments as s:text, n:number, b:0|1, u (undefined), null,
// o (an object). The line "?" asks how many views there are and how many offer a host object;
// "frame<TAB>n:<style>" asks for the work area and the frame those style bits get;
// "window<TAB>s:<caption>" for this process's dialog window of that caption (a question box):
// its own text, then one field per visible control, "<id>:<class>:<text>" (or "none").
// Each answer is appended to the same path with ".out": "<line> 0x<status>" (or
// "<line> no-host-object" when no view offers one, "<line> views=N offered=M").
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/backend/win32/native_internal.h"

namespace w32 {
namespace {

std::wstring g_commands;
std::size_t g_done = 0;

std::vector<std::wstring> Split(const std::wstring& text, wchar_t by) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(by, start);
        parts.push_back(
            text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (at == std::wstring::npos) return parts;
        start = at + 1;
    }
}

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring WindowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

BOOL CALLBACK AddControl(HWND control, LPARAM into) {
    if (!IsWindowVisible(control)) return TRUE;
    wchar_t kind[64] = L"";
    GetClassNameW(control, kind, 64);
    *reinterpret_cast<std::wstring*>(into) +=
        L"\t" + std::to_wstring(GetDlgCtrlID(control)) + L":" + kind + L":" + WindowText(control);
    return TRUE;
}

// A dialog window of this process by its caption, as its text and controls say it.
std::string DescribeDialog(const std::wstring& caption) {
    HWND dialog = FindWindowW(L"#32770", caption.c_str());
    DWORD process = 0;
    if (dialog) GetWindowThreadProcessId(dialog, &process);
    if (!dialog || process != GetCurrentProcessId()) return "none";
    std::wstring text = WindowText(dialog);
    EnumChildWindows(dialog, AddControl, reinterpret_cast<LPARAM>(&text));
    return ToUtf8(text);
}

void Answer(std::size_t line, const std::string& text) {
    FILE* f = _wfopen((g_commands + L".out").c_str(), L"ab");
    if (!f) return;
    std::fprintf(f, "%zu %s\n", line, text.c_str());
    std::fclose(f);
}

// The host object of the first view that offers one, as the control would get it.
IDispatch* OfferedExternal(int* views, int* offered) {
    IDispatch* found = nullptr;
    *views = *offered = 0;
    for (WebHost* host : AllWebHosts()) {
        ++*views;
        IDispatch* external = nullptr;
        if (WebHostUiHandler(host)->GetExternal(&external) == S_OK && external) {
            ++*offered;
            if (!found) {
                found = external;
                continue;
            }
            external->Release();
        }
    }
    return found;
}

void Run(std::size_t line, const std::wstring& command) {
    const std::vector<std::wstring> fields = Split(command, L'\t');
    int views = 0, offered = 0;
    IDispatch* external = OfferedExternal(&views, &offered);
    if (fields[0] == L"frame" && fields.size() == 2) {
        // The work area and the frame Windows gives these style bits (from n:<number>).
        const Box work = NativeWorkArea();
        const Box in = NativeFrameInsets(
            static_cast<std::uint32_t>(std::wcstoul(fields[1].c_str() + 2, nullptr, 10)), 0);
        char text[128];
        std::snprintf(text, sizeof text, "work=%d,%d,%d,%d insets=%d,%d,%d,%d", work.left, work.top,
                      work.right, work.bottom, in.left, in.top, in.right, in.bottom);
        Answer(line, text);
        if (external) external->Release();
        return;
    }
    if (fields[0] == L"window" && fields.size() == 2 && fields[1].rfind(L"s:", 0) == 0) {
        // Runs inside the question box's own loop, which dispatches this timer too.
        Answer(line, DescribeDialog(fields[1].substr(2)));
        if (external) external->Release();
        return;
    }
    if (fields[0] == L"?") {
        char text[64];
        std::snprintf(text, sizeof text, "views=%d offered=%d", views, offered);
        Answer(line, text);
        if (external) external->Release();
        return;
    }
    if (!external) {
        Answer(line, "no-host-object");
        return;
    }
    std::vector<VARIANT> args(fields.size() - 1);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        VARIANT& v = args[fields.size() - 1 - i];  // last argument first
        VariantInit(&v);
        const std::wstring& f = fields[i];
        if (f.rfind(L"s:", 0) == 0) {
            V_VT(&v) = VT_BSTR;
            V_BSTR(&v) = SysAllocStringLen(f.data() + 2, static_cast<UINT>(f.size() - 2));
        } else if (f.rfind(L"n:", 0) == 0) {
            V_VT(&v) = VT_R8;
            V_R8(&v) = std::wcstod(f.c_str() + 2, nullptr);
        } else if (f.rfind(L"b:", 0) == 0) {
            V_VT(&v) = VT_BOOL;
            V_BOOL(&v) = f == L"b:1" ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (f == L"null") {
            V_VT(&v) = VT_NULL;
        } else if (f == L"o") {
            V_VT(&v) = VT_DISPATCH;
            V_DISPATCH(&v) = external;
            external->AddRef();
        }
    }
    LPOLESTR name = const_cast<LPOLESTR>(fields[0].c_str());
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = external->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        UINT argError = 0;
        hr = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT,
                              DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr,
                              &argError);
        VariantClear(&result);
    }
    for (VARIANT& v : args) VariantClear(&v);
    external->Release();
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    Answer(line, text);
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
    FILE* f = _wfopen(g_commands.c_str(), L"rb");
    if (!f) return;
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    // Only complete lines.
    const std::size_t end = bytes.rfind('\n');
    if (end == std::string::npos) return;
    std::vector<std::wstring> lines = Split(FromUtf8(bytes.substr(0, end)), L'\n');
    while (g_done < lines.size()) {
        std::wstring command = lines[g_done];
        if (!command.empty() && command.back() == L'\r') command.pop_back();
        const std::size_t line = ++g_done;
        Run(line, command);  // may run a hand-over, as a page's call does
    }
}

}  // namespace

void NativeStartTestHooks() {
    const wchar_t* path = _wgetenv(L"NEBRISK_TEST_PAGE_CALLS");
    if (!path || !*path) return;
    g_commands = path;
    SetTimer(nullptr, 0, 100, Poll);
}

}  // namespace w32
