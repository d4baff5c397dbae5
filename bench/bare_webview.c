// Reference for the startup and memory benchmark: a window with a web view and nothing else.
//   bare_webview [--maximize] [--default-accel] URL
//   bare_webview --second related|fresh URL2 URL
// Hardware acceleration is off unless --default-accel, as in the client, so both draw the same way.
// With --second, once URL has loaded, a second, maximised window opens URL2 (with t0=the clock in
// ms appended to its query) in a view related to the first (sharing its web process) or in a
// fresh one: what a hand-over costs the bare engine either way.
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean default_accel = FALSE;
static const char* second_mode = NULL;
static const char* second_url = NULL;

static void set_policy(WebKitWebView* view) {
    if (!default_accel) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

static void open_second(WebKitWebView* first) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_maximize(GTK_WINDOW(window));
    char* url = g_strdup_printf("%s%st0=%.1f", second_url, strchr(second_url, '?') ? "&" : "?",
                                g_get_real_time() / 1000.0);
    GtkWidget* view;
    if (strcmp(second_mode, "related") == 0) {
        // Own settings and user content, as the client's game view has.
        // Settings as the client gives them, before the view exists.
        WebKitSettings* settings = webkit_settings_new();
        if (!default_accel)
            webkit_settings_set_hardware_acceleration_policy(
                settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "settings",
                                       settings, "user-content-manager", content, NULL));
        g_object_unref(content);
        g_object_unref(settings);
    } else {
        view = webkit_web_view_new();
    }
    set_policy(WEBKIT_WEB_VIEW(view));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    g_free(url);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)data;
    if (event != WEBKIT_LOAD_FINISHED || !second_url) return;
    g_signal_handlers_disconnect_by_func(view, G_CALLBACK(on_load), NULL);
    open_second(view);
}

int main(int argc, char** argv) {
    gboolean maximize = FALSE;
    const char* url = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--maximize") == 0)
            maximize = TRUE;
        else if (strcmp(argv[i], "--default-accel") == 0)
            default_accel = TRUE;
        else if (strcmp(argv[i], "--second") == 0 && i + 2 < argc) {
            second_mode = argv[++i];
            second_url = argv[++i];
        } else
            url = argv[i];
    }
    if (!url) {
        g_printerr("usage: %s [--maximize] [--default-accel] [--second related|fresh URL2] URL\n",
                   argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 712, 400);
    if (maximize) gtk_window_maximize(GTK_WINDOW(window));
    GtkWidget* view = webkit_web_view_new();
    set_policy(WEBKIT_WEB_VIEW(view));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
