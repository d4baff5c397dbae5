#pragma once
// Between the WebView2 host tests and the loader they put beside their executable in place of
// the SDK's (webview2_doubles.cpp, built as WebView2Loader.dll): the client finds the doubles
// through the loader's entry points, looked up with GetProcAddress as for the real one; the
// tests reach the same doubles through WebView2TestRuntime. Plain types and abstract classes
// only: the two modules share no C++ library state.
#include <windows.h>

namespace wv2test {

// One view as the engine would show it to the player, and the page events the engine raises.
class Page {
  public:
    // The document shown: its address, or "html:" and the text of one loaded from a string;
    // empty before the first load.
    virtual const wchar_t* Shown() = 0;
    virtual int Loads() = 0;  // documents loaded so far, reloads included
    // The scripts in place when the shown document was loaded (every one, joined by newlines).
    virtual const wchar_t* ScriptsAtLoad() = 0;
    virtual bool DefaultDialogsAtLoad() = 0;
    virtual bool DevToolsEnabled() = 0;
    virtual bool StatusBarEnabled() = 0;
    virtual bool Visible() = 0;
    virtual bool Closed() = 0;  // its controller was closed: the view is gone

    // The page (or a frame inside it) posts a message with chrome.webview.postMessage.
    virtual void PostFromPage(const wchar_t* json, bool fromFrame) = 0;
    // A key pressed while the view has the focus: true when the host handled it (the engine then
    // does nothing with it), false when the engine performs its own action or gives it the page.
    virtual bool PressKey(UINT virtualKey) = 0;
    // confirm(): whether the engine showed its own box, and the answer the page got.
    virtual void Confirm(bool* engineShowedBox, bool* answer) = 0;
    // window.open or a target=_blank link: true when the engine opened a window of its own.
    virtual bool RequestNewWindow(const wchar_t* address, bool playersClick) = 0;
    // A download, started by a click on a link to it or by the page itself: true when the file
    // would be written.
    virtual bool StartDownload(const wchar_t* address, bool playersClick) = 0;
    // An element asks for (or leaves) full screen; whether one is in full screen now.
    virtual void RequestFullScreen(bool enter) = 0;
    virtual bool InFullScreen() = 0;
    // A resource of the page answers with an HTTP login challenge: true when the engine shows
    // the player its login box.
    virtual bool AskForLogin(const wchar_t* address) = 0;
    // The page's render process exits.
    virtual void RendererExited() = 0;
};

class Runtime {
  public:
    // Forgets every double; `installed`: whether a runtime is reported.
    virtual void Reset(bool installed) = 0;
    // The next environment creation fails; every controller creation fails (until Reset).
    virtual void FailNextEnvironment(HRESULT status) = 0;
    virtual void FailControllers(HRESULT status) = 0;
    virtual int EnvironmentsMade() = 0;
    // Runs the completions the engine owes (environments, controllers, added scripts) in the
    // order they were asked for, until none is left.
    virtual void Complete() = 0;
    // The live view made for the window `container`, or null.
    virtual Page* PageIn(HWND container) = 0;
    // The environment's browser process exits: every view of it raises ProcessFailed.
    virtual void ExitBrowserProcess() = 0;
};

}  // namespace wv2test

using WebView2TestRuntimeFn = wv2test::Runtime* (*)();
