#pragma once
// A local file named by its path, as an engine that loads only addresses needs it. The classic
// browser control, and with it the operators' configuration, take a plain path for a page
// beside the client (C:\Games\Nebrisk\launcher.html); WebView2 and WebKitGTK want a file: URI.
#include <string>
#include <string_view>

namespace win {

// A file: URI for an absolute local path: a drive path (C:\dir\page.html, C:/dir/page.html), a
// share (\\server\share\page.html) or a POSIX path (/opt/x/page.html). The path's characters
// are kept, as UTF-8, except those a URI cannot hold as they are, which are percent-encoded.
// Anything else (an address with a scheme, a relative path, nothing) is returned unchanged.
std::wstring FileUriOfPath(std::wstring_view address);

}  // namespace win
