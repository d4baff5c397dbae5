#include "platform/backend/gtk/web_context.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/log_line.h"

namespace gtkdesk {
namespace {

constexpr char kClickedAddress[] = "nebrisk-clicked-address";

// Both directories must be usable before the engine is told about them: it would otherwise
// fail later, page by page, without saying so.
bool UsableDirectory(const std::string& dir) {
    return g_mkdir_with_parents(dir.c_str(), 0700) == 0 && access(dir.c_str(), W_OK | X_OK) == 0;
}

// A cookie store that is there but is not a database of the engine's kind would be dropped or
// refused by the network process; the player's file is left alone and cookies live in memory.
bool CookieStoreReadable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return access(path.c_str(), F_OK) != 0;  // not there yet: created on first use
    char header[16] = {};
    const size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    static constexpr char kSqliteHeader[16] = "SQLite format 3";
    return n == 0 || (n == sizeof header && std::memcmp(header, kSqliteHeader, 16) == 0);
}

WebKitWebsiteDataManager* CreateDataManager() {
    const std::string data = std::string(g_get_user_data_dir()) + "/nebrisk";
    const std::string cache = std::string(g_get_user_cache_dir()) + "/nebrisk";
    if (!UsableDirectory(data) || !UsableDirectory(cache)) {
        win::LogLine("cannot write website data to " + data + " or " + cache +
                     "; logins are kept until the client ends");
        return webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    const std::string cookies = data + "/cookies.sqlite";
    if (CookieStoreReadable(cookies)) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        WebKitCookieManager* jar = webkit_website_data_manager_get_cookie_manager(manager);
        G_GNUC_END_IGNORE_DEPRECATIONS
        webkit_cookie_manager_set_persistent_storage(jar, cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
        win::LogLine(cookies + " is not a cookie store; logins are kept until the client ends");
    }
    return manager;
}

unsigned long long MachineMemoryMiB() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) >> 20;
}

// 3 GiB, or half the machine's memory when that is less.
unsigned WebProcessMemoryLimitMiB(unsigned long long totalMiB) {
    constexpr unsigned long long kCapMiB = 3 * 1024;
    if (totalMiB == 0) return kCapMiB;
    return static_cast<unsigned>(std::min(kCapMiB, std::max(1ull, totalMiB / 2)));
}

// The player never starts a download in a client without a download interface by accident:
// one the player clicked opens in the default browser, one a page started by itself is
// dropped. Nothing is ever written, so no file of the player's is replaced.
gboolean OnDecideDestination(WebKitDownload* download, gchar*, gpointer) {
    // Only reached if a download escaped the cancel below: it gets no place to go.
    webkit_download_cancel(download);
    return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const std::string uri =
        request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    WebKitWebView* view = webkit_download_get_web_view(download);
    const auto* clicked =
        view ? static_cast<const std::string*>(g_object_get_data(G_OBJECT(view), kClickedAddress))
             : nullptr;
    const bool byClick = clicked && *clicked == uri;
    webkit_download_cancel(download);
    if (view) ForgetClickedAddress(view);
    const bool web =
        g_str_has_prefix(uri.c_str(), "http://") || g_str_has_prefix(uri.c_str(), "https://");
    if (byClick && web) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
            win::LogLine("no browser took the download " + uri);
        if (error) g_error_free(error);
    }
}

WebKitWebContext* CreateContext() {
    WebKitWebsiteDataManager* manager = CreateDataManager();
    // A runaway page is stopped by the engine before it takes the machine with it.
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory,
                                                     WebProcessMemoryLimitMiB(MachineMemoryMiB()));
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
    auto* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                        "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(manager);  // the context keeps it
    g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    return context;
}

WebKitWebView* g_startView = nullptr;

}  // namespace

WebKitWebContext* SharedWebContext() {
    static WebKitWebContext* context = CreateContext();
    return context;
}

void StartWebProcess() {
    if (g_startView) return;
    // The engine starts a web process only for a view's first load; a blank page is the
    // cheapest load there is. The settings that decide how the process draws are the views' own.
    g_startView = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(), nullptr)));
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(g_startView),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_load_uri(g_startView, "about:blank");
}

WebKitWebView* StartedWebProcessView() {
    return g_startView;
}

void DropStartedWebProcessView() {
    if (!g_startView) return;
    WebKitWebView* view = g_startView;
    g_startView = nullptr;
    // The process stays: the view that took it over keeps it.
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
}

void RememberClickedAddress(WebKitWebView* view, const char* uri) {
    g_object_set_data_full(G_OBJECT(view), kClickedAddress, new std::string(uri ? uri : ""),
                           [](gpointer p) { delete static_cast<std::string*>(p); });
}

void ForgetClickedAddress(WebKitWebView* view) {
    g_object_set_data(G_OBJECT(view), kClickedAddress, nullptr);
}

}  // namespace gtkdesk
