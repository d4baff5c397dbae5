#include "platform/backend/gtk/web_context.h"

#include <fcntl.h>
#include <ftw.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/backend/gtk/page_policy.h"
#include "platform/core/desktop.h"
#include "platform/core/identity.h"
#include "platform/core/log_line.h"
#include "platform/core/page_log.h"
#include "platform/core/page_rules.h"
#include "platform/core/text_encoding.h"

namespace gtkdesk {
namespace {

// What an earlier client (or anything else) left inside the folder open to other users is
// closed too: the player's files and folders in it, never a link or what it points to.
int CloseToOthers(const char* path, const struct stat* st, int type, struct FTW*) {
    if ((type == FTW_F || type == FTW_D) && st->st_uid == geteuid() && (st->st_mode & 077) != 0)
        chmod(path, st->st_mode & 0700);  // one that cannot be changed stays as it is
    return 0;
}

void CloseEntriesToOthers(const std::string& dir) {
    // The folder itself may be a link to a folder elsewhere, which is walked.
    char* real = realpath(dir.c_str(), nullptr);
    if (!real) return;
    nftw(real, CloseToOthers, 16, FTW_PHYS);
    free(real);
}

// Both directories must be usable before the engine is told about them: it would otherwise
// fail later, page by page, without saying so. They hold the player's logins: a folder of
// someone else's is not used, and the player's own is closed to other users, however it was
// made (an older client, a link to a folder elsewhere).
bool UsableDirectory(const std::string& dir) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return false;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), st.st_mode & 0700) != 0) return false;
    if (access(dir.c_str(), W_OK | X_OK) != 0) return false;
    CloseEntriesToOthers(dir);
    return true;
}

// A cookie store that is there but is not a database of the engine's kind would be dropped or
// refused by the network process; the player's file is left alone and cookies live in memory.
// Only a regular file is opened at all: a FIFO would block the client before its first window.
bool CookieStoreReadable(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;  // created on first use
    if (!S_ISREG(st.st_mode)) return false;  // a directory, device, FIFO or any link
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char header[16] = {};
    ssize_t n = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = read(fd, header, sizeof header);
    else
        n = -1;
    close(fd);
    static constexpr char kSqliteHeader[16] = "SQLite format 3";
    return n == 0 || (n == sizeof header && std::memcmp(header, kSqliteHeader, 16) == 0);
}

WebKitWebsiteDataManager* CreateDataManager() {
    // Whatever the client and its web processes write (cookies, local storage, IndexedDB,
    // cache) is the player's alone.
    umask(077);
    // The folders are named after the program: where earlier runs left the player's logins.
    const std::string& program = win::AppIdentity().programName;
    if (program.empty()) {
        win::LogLine(
            "the application has no name to keep website data under; logins are kept "
            "until the client ends");
        return webkit_website_data_manager_new_ephemeral();
    }
    const std::string data = std::string(g_get_user_data_dir()) + "/" + program;
    const std::string cache = std::string(g_get_user_cache_dir()) + "/" + program;
    if (!UsableDirectory(data) || !UsableDirectory(cache)) {
        win::LogLine("cannot keep website data in " + data + " or " + cache +
                     " (not a folder of this user's that it can write); logins are kept until "
                     "the client ends");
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
    // The player's click is known by the download's own navigation, never by an address
    // clicked earlier that the page asks for again.
    WebKitWebView* view = webkit_download_get_web_view(download);
    const bool byClick = view && DownloadStartedByPlayer(view, uri);
    webkit_download_cancel(download);
    if (win::DecideHandOff(win::FromUtf8(uri), byClick, true) != win::HandOff::DefaultBrowser)
        return;
    if (!win::CurrentDesktop().OpenUri(win::FromUtf8(uri)))
        win::LogPageLine("no browser took a download", uri.substr(0, 200));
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
    // The process stays: the view that took it over keeps it.
    WebKitWebView* view = std::exchange(g_startView, nullptr);
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
}

}  // namespace gtkdesk
