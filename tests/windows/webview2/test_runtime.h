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
    // Where the engine opens a drop-down (<select>, a date picker): the view's top-left corner
    // on the screen as the engine knows it.
    virtual POINT DropDownAt() = 0;

    // A document posts a message with chrome.webview.postMessage: the top page (depth 0), a
    // frame in it (1), a frame in that frame (2), and so on.
    virtual void PostFromPage(const wchar_t* json, int frameDepth) = 0;
    // A key pressed while the view has the focus: true when the host handled it (the engine then
    // does nothing with it), false when the engine performs its own action or gives it the page.
    virtual bool PressKey(UINT virtualKey) = 0;
    // The same with Ctrl held.
    virtual bool PressKeyWithCtrl(UINT virtualKey) = 0;
    virtual int PrintDialogsShown() = 0;   // the engine's own print dialog, opened so far
    virtual int SaveAsDialogsShown() = 0;  // the engine's own "Save as" dialog, so far
    // The player opens the page's context menu: whether it offers the item of that name
    // ("print", "saveAs", "copy"...); false when no menu opens at all.
    virtual bool ContextMenuOffers(const wchar_t* item) = 0;
    // The engine's own prompt for handing an address of another scheme to a program, so far.
    virtual int ExternalPromptsShown() = 0;
    // confirm(): whether the engine showed its own box, and the answer the page got.
    virtual void Confirm(bool* engineShowedBox, bool* answer) = 0;
    // The player presses a mouse button on the view (before a click's requests below).
    virtual void PressInView() = 0;
    // window.open or a target=_blank link: true when the engine opened a window of its own.
    virtual bool RequestNewWindow(const wchar_t* address, bool playersClick) = 0;
    // An address of a scheme the engine does not show (tel:, steam:, mailto:) is handed to a
    // program registered for it, not loaded: the page stays.
    // A document of the view sends the top page to `address` (a link, a script, the history):
    // `from` is the asking document's address (empty: the top page itself); `playersGesture`:
    // the player's gesture in that document started it. `redirectedTo` (or null): the server
    // redirects the navigation there. True when the top page was replaced.
    enum class Navigation { NewDocument, Reload, BackOrForward };
    virtual bool NavigateTop(const wchar_t* address, const wchar_t* from, bool playersGesture,
                             Navigation kind, const wchar_t* redirectedTo) = 0;
    // The player clicks a link whose server answers without a document (204 No Content): the
    // navigation starts and nothing loads; the page shown stays.
    virtual void ClickLinkLoadingNothing(const wchar_t* address) = 0;
    // A download, started by a click on a link to it or by the page itself: true when the file
    // would be written.
    virtual bool StartDownload(const wchar_t* address, bool playersClick) = 0;
    // A download that comes without the view's own navigation (a link with the download
    // attribute, a link in a frame): true when the file would be written.
    virtual bool StartDownloadWithoutNavigation(const wchar_t* address) = 0;
    // An element asks for (or leaves) full screen; whether one is in full screen now.
    virtual void RequestFullScreen(bool enter) = 0;
    virtual bool InFullScreen() = 0;
    // A resource of the page answers with an HTTP login challenge: true when the engine shows
    // the player its login box.
    virtual bool AskForLogin(const wchar_t* address) = 0;
    // The proxy the engine goes through (its address "http://host:port") asks for a login:
    // true when the engine shows its login box.
    virtual bool AskForProxyLogin(const wchar_t* proxyAddress) = 0;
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
    // The runtime's views answer to ICoreWebView2_N up to `newest` only (an older runtime).
    virtual void LimitInterfaces(int newest) = 0;
    // The environment's browser process exits: every view of it raises ProcessFailed, and once
    // the process has let go of the user data folder the environment raises
    // BrowserProcessExited: at once when `exitedEventFirst`, else among the completions owed.
    virtual void ExitBrowserProcess(bool exitedEventFirst) = 0;
};

}  // namespace wv2test

using WebView2TestRuntimeFn = wv2test::Runtime* (*)();
