#include "platform/core/window_projection.h"

#include <string>

#include "platform/core/api.h"
#include "platform/core/shell.h"
#include "platform/core/window.h"

namespace win {
namespace {

bool IsControl(const Window& w) {
    return (w.style & WS_CHILD) != 0;
}

WindowKind KindOf(const Window& w) {
    if (!IsControl(w)) return WindowKind::Toplevel;
    if (w.className == L"WebView") return WindowKind::WebView;
    if (w.className == L"MfcButton") return WindowKind::FaceButton;
    if (w.className == L"Button") return WindowKind::PushButton;
    return WindowKind::Other;
}

Placement PlacementOf(const Window& w, Frame frame) {
    if (w.style & WS_MINIMIZE) return Placement::Minimized;
    if (!(w.style & WS_MAXIMIZE)) return Placement::Normal;
    // A maximised window without a caption is the full-screen mode: it covers the panels too.
    return frame == Frame::Caption ? Placement::Maximized : Placement::FullScreen;
}

std::wstring FamilyOf(const Window& w, const Decoration& decoration) {
    return w.className + L'/' + std::to_wstring(decoration.style) + L'/' +
           std::to_wstring(decoration.exStyle) + (w.owner ? L"/owned" : L"");
}

void ProjectToplevel(const Window& w, WindowProjection& p) {
    p.toplevel = w.handle;
    p.visible = IsWindowVisible(w.handle) != FALSE;
    p.decoration = DecorationOf(w.style, w.exStyle);
    p.placement = PlacementOf(w, p.decoration.frame);
    // A minimised or maximised window returns to its restore rectangle.
    p.normalRect = p.placement == Placement::Normal ? w.rect : w.restoreRect;
    p.maximizedRect = MaximizedRect(w.style);
    p.owner = w.owner;
    p.icon = IconImage(w.bigIcon);
    p.layered = (w.exStyle & WS_EX_LAYERED) != 0;
    if (w.hasColorKey) p.colorKey = w.colorKey;
    p.family = FamilyOf(w, p.decoration);
}

void ProjectControl(const Window& w, WindowProjection& p) {
    // Child rectangles are relative to the parent's client area; controls in controls add up.
    RECT r = w.rect;
    bool seen = (w.style & WS_VISIBLE) != 0;
    const Window* up = FindWindowRecord(w.parent);
    for (; up && IsControl(*up); up = FindWindowRecord(up->parent)) {
        r = RECT{r.left + up->rect.left, r.top + up->rect.top, r.right + up->rect.left,
                 r.bottom + up->rect.top};
        seen = seen && (up->style & WS_VISIBLE);
    }
    p.toplevel = up ? up->handle : nullptr;
    p.rectInToplevel = r;
    p.visible = seen;
}

void StackChildren(HWND parent, std::vector<HWND>& out) {
    for (HWND child : ChildWindows(parent)) {
        // A control's own controls lie above it.
        StackChildren(child, out);
        const Window* w = FindWindowRecord(child);
        if (w && KindOf(*w) != WindowKind::Other) out.push_back(child);
    }
}

}  // namespace

Decoration DecorationOf(DWORD style, DWORD exStyle) {
    Decoration d;
    if (style & WS_CHILD) return d;
    if ((style & WS_CAPTION) == WS_CAPTION)
        d.frame = Frame::Caption;
    else if (style & (WS_THICKFRAME | WS_BORDER | WS_DLGFRAME))
        d.frame = Frame::Border;
    // The low word of a dialog's style holds dialog-only bits; the show state is not the frame's.
    d.style = (style & 0xFFFF0000u) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);
    d.exStyle = exStyle;
    return d;
}

WindowProjection ProjectWindow(HWND hwnd) {
    WindowProjection p;
    const Window* w = FindWindowRecord(hwnd);
    if (!w) return p;
    p.kind = KindOf(*w);
    p.text = w->text;
    if (p.kind == WindowKind::Toplevel)
        ProjectToplevel(*w, p);
    else
        ProjectControl(*w, p);
    return p;
}

std::vector<HWND> StackedControls(HWND toplevel) {
    std::vector<HWND> out;
    StackChildren(toplevel, out);
    return out;
}

}  // namespace win
