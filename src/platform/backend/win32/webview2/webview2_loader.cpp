#include "platform/backend/win32/webview2/webview2_loader.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/win32/webview2/webview2.h"
#include "platform/core/identity.h"
#include "platform/core/log_line.h"
#include "platform/native/os_services.h"
// After <windows.h>:
#include <shlobj.h>

namespace w32::wv2 {
namespace {

using CreateEnvironmentFn =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

using EnvironmentCompleted =
    Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
             IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
             ICoreWebView2Environment*>;

// The whole path, however long: a cut one would leave the loader to the DLL search order.
std::wstring ExecutableDirectory() {
    const std::wstring full = native::ExecutablePath();
    const auto slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                            nullptr, nullptr);
    return out;
}

// Loaded once from beside the executable (never from the search path: a loader planted in the
// working directory must not be picked up), and kept for the process.
struct Loader {
    HMODULE module = nullptr;
    CreateEnvironmentFn create = nullptr;
    BrowserVersionFn version = nullptr;
};

const Loader& TheLoader() {
    static const Loader loader = [] {
        Loader l;
        const std::wstring path = ExecutableDirectory() + L"WebView2Loader.dll";
        l.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!l.module) return l;
        l.create = reinterpret_cast<CreateEnvironmentFn>(reinterpret_cast<void*>(
            GetProcAddress(l.module, "CreateCoreWebView2EnvironmentWithOptions")));
        l.version = reinterpret_cast<BrowserVersionFn>(reinterpret_cast<void*>(
            GetProcAddress(l.module, "GetAvailableCoreWebView2BrowserVersionString")));
        return l;
    }();
    return loader;
}

// Website data (logins) in %LOCALAPPDATA%\<display name>\WebView2, where earlier runs left
// them: never beside the executable, where the runtime would put it by default and where Program
// Files is read-only. A folder that cannot be made is said once; the runtime is then left to its
// own default and the session goes on.
std::wstring UserDataFolder() {
    static const std::wstring folder = [] {
        const std::wstring relative = win::AppIdentity().displayName + L"\\WebView2";
        PWSTR local = nullptr;
        std::wstring out;
        if (!win::AppIdentity().displayName.empty() &&
            SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)))
            out = std::wstring(local) + L"\\" + relative;
        CoTaskMemFree(local);
        const int made = out.empty() ? ERROR_PATH_NOT_FOUND
                                     : SHCreateDirectoryExW(nullptr, out.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
            win::LogLine("cannot use " +
                         (out.empty() ? "%LOCALAPPDATA%\\" + Narrow(relative) : Narrow(out)) +
                         " for website data (error " + std::to_string(made) +
                         "); logins may not be kept");
            out.clear();
        }
        return out;
    }();
    return folder;
}

using ProcessExited =
    Callback<ICoreWebView2BrowserProcessExitedEventHandler,
             IID_ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
             ICoreWebView2BrowserProcessExitedEventArgs*>;

ICoreWebView2Environment* g_environment = nullptr;
bool g_watched = false;      // it tells when its browser process has exited
bool g_exitPending = false;  // its browser process failed and has not yet let go of its folder
bool g_creating = false;
std::vector<EnvironmentReady> g_waiting;

void Create();

// "BrowserProcessExited ... after all resources have been released (including the user data
// folder)": only then may a new browser process have the folder. Also after a normal exit (every
// view closed): the next view needs a new environment either way.
void Exited(ICoreWebView2Environment* environment) {
    if (!environment || environment != g_environment) return;
    g_environment->Release();
    g_environment = nullptr;
    g_exitPending = false;
    if (!g_waiting.empty()) Create();
}

void Watch(ICoreWebView2Environment* environment) {
    Ref<ICoreWebView2Environment5> environment5 =
        Ref<ICoreWebView2Environment>::Share(environment)
            .As<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5);
    g_watched = false;
    if (!environment5) return;
    auto* handler = new ProcessExited(
        [](ICoreWebView2Environment* sender, ICoreWebView2BrowserProcessExitedEventArgs*) {
            Exited(sender);
            return S_OK;
        });
    EventRegistrationToken token{};
    g_watched = SUCCEEDED(environment5->add_BrowserProcessExited(handler, &token));
    handler->Release();
}

void Deliver(HRESULT status, ICoreWebView2Environment* environment) {
    g_creating = false;
    if (SUCCEEDED(status) && environment) {
        environment->AddRef();
        g_environment = environment;
        Watch(environment);
    } else if (SUCCEEDED(status)) {
        status = E_FAIL;
    }
    std::vector<EnvironmentReady> waiting;
    waiting.swap(g_waiting);
    for (EnvironmentReady& ready : waiting) ready(status, g_environment);
}

void Create() {
    const Loader& loader = TheLoader();
    if (!loader.create) {
        Deliver(E_NOINTERFACE, nullptr);
        return;
    }
    g_creating = true;
    const std::wstring folder = UserDataFolder();
    auto* completed =
        new EnvironmentCompleted([](HRESULT status, ICoreWebView2Environment* environment) {
            Deliver(status, environment);
            return S_OK;
        });
    const HRESULT started =
        loader.create(nullptr, folder.empty() ? nullptr : folder.c_str(), nullptr, completed);
    completed->Release();
    // A call that failed at once never calls the handler.
    if (FAILED(started) && g_creating) Deliver(started, nullptr);
}

}  // namespace

void RequestEnvironment(EnvironmentReady ready) {
    if (g_environment && !g_exitPending) {
        ready(S_OK, g_environment);
        return;
    }
    g_waiting.push_back(std::move(ready));
    if (!g_creating && !g_exitPending) Create();
}

void EnvironmentLost(ICoreWebView2Environment* environment) {
    if (!environment || environment != g_environment) return;
    g_environment->Release();
    g_environment = nullptr;
    g_exitPending = false;
}

void BrowserProcessFailed(ICoreWebView2Environment* environment) {
    if (!environment || environment != g_environment) return;  // its exit is known already
    // A runtime without the event never tells: go on at once, as before it had one.
    if (!g_watched) return EnvironmentLost(environment);
    g_exitPending = true;
}

}  // namespace w32::wv2

namespace w32 {

bool WebView2Available() {
    static bool told = false;
    const wv2::Loader& loader = wv2::TheLoader();
    std::string why;
    if (!loader.module) {
        why = "no WebView2Loader.dll beside the executable";
    } else if (!loader.create || !loader.version) {
        why = "WebView2Loader.dll lacks its entry points";
    } else {
        LPWSTR version = nullptr;
        const HRESULT found = loader.version(nullptr, &version);
        const bool installed = SUCCEEDED(found) && version && *version;
        CoTaskMemFree(version);
        if (installed) return true;
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(found));
        why = std::string("no WebView2 runtime is installed (") + code + ")";
    }
    if (!told) {
        told = true;
        win::LogLine(why + ": pages use the classic browser control");
    }
    return false;
}

}  // namespace w32
