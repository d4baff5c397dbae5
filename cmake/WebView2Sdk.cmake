# The WebView2 SDK (NuGet package Microsoft.Web.WebView2) for the Windows client's modern web
# engine: its headers, and its x64 loader DLL that the client loads from beside its executable.
# scripts/setup-test.sh restores the version packaging/windows/webview2-sdk.csproj pins into
# build/webview2; without it the client is built with the classic browser control only.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/windows/webview2-sdk.csproj _wv2_reference
  REGEX "Include=\"Microsoft.Web.WebView2\"")
string(REGEX REPLACE ".*Version=\"([^\"]+)\".*" "\\1" NEBRISK_WEBVIEW2_VERSION "${_wv2_reference}")
set(NEBRISK_WEBVIEW2_SDK
  "${PROJECT_SOURCE_DIR}/build/webview2/packages/microsoft.web.webview2/${NEBRISK_WEBVIEW2_VERSION}"
  CACHE PATH "The restored Microsoft.Web.WebView2 package")

set(NEBRISK_WEBVIEW2_INCLUDE ${NEBRISK_WEBVIEW2_SDK}/build/native/include)
set(NEBRISK_WEBVIEW2_LOADER ${NEBRISK_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll)
set(NEBRISK_WEBVIEW2_LICENSE ${NEBRISK_WEBVIEW2_SDK}/LICENSE.txt)
if(EXISTS ${NEBRISK_WEBVIEW2_INCLUDE}/WebView2.h AND EXISTS ${NEBRISK_WEBVIEW2_LOADER})
  set(NEBRISK_WEBVIEW2 ON)
else()
  set(NEBRISK_WEBVIEW2 OFF)
  message(NOTICE "No WebView2 SDK ${NEBRISK_WEBVIEW2_VERSION} in build/webview2 (scripts/setup-test.sh restores it): the Windows client gets the classic browser control only")
endif()
