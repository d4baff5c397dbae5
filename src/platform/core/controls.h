#pragma once
// Helpers for the controls a desktop draws natively: web views ("WebView") and image buttons
// ("MfcButton"). The framework and the system's classes reach those controls through these
// only, so each rule holds for every desktop. Each returns FALSE for a window of another class.
#include <string_view>
#include <vector>

#include "platform/core/desktop.h"
#include "platform/core/types.h"
#include "platform/imaging/pixel_image.h"

// Starts loading `url`; an empty (or null) address loads the empty page, about:blank.
BOOL WebView_Navigate(HWND view, LPCWSTR url);
// Shows an HTML text as the page about:blank; the page's own charset declaration decides how
// its bytes are read.
BOOL WebView_LoadHtml(HWND view, std::string_view html);
BOOL WebView_SetSilent(HWND view, BOOL silent);
// Offers window.external with these methods to the view's pages.
BOOL WebView_SetHostObject(HWND view, const std::vector<win::ExternalMethod>& methods);

// The faces of an image button; the caller keeps the pictures (the desktop copies what it needs).
BOOL Button_SetFaces(HWND button, const imaging::PixelImage* normal,
                     const imaging::PixelImage* hot);
