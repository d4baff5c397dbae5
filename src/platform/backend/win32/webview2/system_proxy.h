#pragma once
// The proxy the system's settings name (what WinHTTP reads for the current user), as the engine
// reports a proxy's login challenge: by the proxy's own address.
#include <string>

namespace w32::wv2 {

// True when `address` ("http://host:port/...") names a proxy of the current user's settings.
bool IsSystemProxy(const std::wstring& address);

}  // namespace w32::wv2
