/*
 * Shows a tray icon by one of two routes: a StatusNotifierItem exported on the session D-Bus and
 * registered with the watcher, or, when that route is missing or failing, a GtkStatusIcon embedded
 * through XEmbed. TrayIcon owns a shared Impl that holds all state. The bus lookup, watcher
 * replies, name ownership, host signals and Show/Hide each change a few flags and then call
 * Update, which decides whether to export, whether to register and whether the status icon is
 * visible; ReportShown then tells the owner when the visible result flips. Async GIO replies carry
 * a heap Ticket with a weak reference and a registration generation, so replies that arrive after
 * destruction or after a registration reset do nothing. Activation from a left click, the item's
 * Activate method or the restore menu entry is always deferred to an idle.
 */
#include "platform/backend/gtk/tray_icon.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/backend/gtk/gtk.h"
#include "platform/backend/gtk/pictures.h"
#include "platform/backend/gtk/workarounds.h"
#include "platform/core/identity.h"

namespace gtkdesk {
namespace {

// Watcher name, path and interface; every call to the watcher uses NO_AUTO_START, so a watcher
// that is not running is never launched by these calls.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherIface[] = "org.kde.StatusNotifierWatcher";
// Objects this process exports; kMenuPath is also returned as the item's Menu property, which is
// how a host finds the dbusmenu object.
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemIface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kMenuIface[] = "com.canonical.dbusmenu";
// Label of the one real menu entry, id kRestoreItemId; clicking it queues the same activation as a
// primary click on the icon.
constexpr char kRestoreLabel[] = "\u6062\u590d";  // "restore"
constexpr int kRestoreItemId = 1;
// Show keeps a picture only when both sides are in 1..kMaxIconSide; otherwise the item has an
// empty pixmap and the status icon uses a transparent placeholder.
constexpr int kMaxIconSide = 1024;
// Back-off for transient register errors doubles from the first to the cap: 50, 100, 200, 400,
// 800, 1600, then 2000 ms for every later try.
constexpr guint kFirstRetryMs = 50;
constexpr guint kMaxRetryMs = 2000;
// Timeout for watcher calls in milliseconds; a timeout counts as transient, so registration is
// retried rather than abandoned.
constexpr int kCallTimeoutMs = 10000;

// Parsed once per Impl, and Export registers interfaces[0] of it, so this interface must stay the
// first node child; the signal names here are the ones EmitItemSignal sends.
constexpr char kItemXml[] = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <method name="ProvideXdgActivationToken">
      <arg name="token" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

// The dbusmenu interface served for a fixed menu of two ids: the root 0 and the restore entry.
constexpr char kMenuXml[] = R"XML(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/><arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/><arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)XML";

// Shared by all instances so each TrayIcon in the process gets a different bus-name suffix; atomic
// so the increment cannot race.
std::atomic<int> g_instanceCounter{0};

// Registration can race with a restarting watcher (name owned, object not yet exported) or a
// watcher that is briefly busy; these are worth retrying while it stays on the bus.
bool IsTransientRegisterError(const GError* err) {
    // Consulted only by OnRegisterReply and only while the watcher is present; any other error
    // marks the item rejected until the watcher comes back.
    return g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
           g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
           g_error_matches(err, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
}

// Cancellation comes from Shutdown cancelling the shared GCancellable; such replies are dropped
// without touching state.
bool IsCancelled(const GError* err) {
    return g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Builds the property map of a menu id: the root gets only children-display "submenu", and every
// other id gets the restore label, enabled and visible. Callers check IsMenuId first, so only the
// restore id reaches the else branch.
GVariant* MenuItemProps(int id) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
        g_variant_builder_add(&b, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else {
        g_variant_builder_add(&b, "{sv}", "label", g_variant_new_string(kRestoreLabel));
        g_variant_builder_add(&b, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&b, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&b);
}

// The menu has exactly these two ids; every dbusmenu method reports or rejects any other.
bool IsMenuId(int id) {
    return id == 0 || id == kRestoreItemId;
}

// Depth follows dbusmenu recursionDepth: 0 gives no children, any other value puts the restore
// entry under the root. Example: (0, -1) gives (0, {children-display}, [<(1, {label, enabled,
// visible}, [])>]); the child is built with depth 0 so the recursion stops there.
GVariant* MenuLayout(int id, int depth) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0) {
        g_variant_builder_add(&children, "v", MenuLayout(kRestoreItemId, 0));
    }
    // The props and children are passed with @, so this tuple takes over their floating
    // references.
    return g_variant_new("(i@a{sv}@av)", id, MenuItemProps(id), g_variant_builder_end(&children));
}

}  // namespace

// Held by TrayIcon through a shared_ptr; enable_shared_from_this lets tickets hold weak references
// and lets ReportShown keep the object alive while the owner's callback runs.
struct TrayIcon::Impl : std::enable_shared_from_this<TrayIcon::Impl> {
    // Heap-held handle given to async GIO callbacks: they may run after the owner is gone.
    struct Ticket {
        // Locked by each callback; empty once the TrayIcon has released the last strong reference.
        std::weak_ptr<Impl> impl;
        // Compared with regGeneration by register and host replies; Start and QueueActivate pass 0
        // because their callbacks never look at it.
        unsigned generation;
    };

    // Each instance owns a unique name, for example pid 4242 and second instance give
    // "org.kde.StatusNotifierItem-4242-2"; this is what is sent to the watcher when registering.
    explicit Impl(std::function<void()> cb) : onActivate(std::move(cb)) {
        busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                  std::to_string(++g_instanceCounter);
        cancel = g_cancellable_new();
        itemInfo = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
        menuInfo = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
    }

    // Kept out of the constructor because weak_from_this is empty until make_shared has finished,
    // which is why TrayIcon calls it separately.
    void Start() {
        g_bus_get(G_BUS_TYPE_SESSION, cancel, &Impl::OnBusReady, new Ticket{weak_from_this(), 0});
    }

    // ----- state -----
    std::function<void()> onActivate;
    // Called only from ReportShown, and only with a value that differs from the last one reported.
    std::function<void(bool)> onShownChanged;
    std::string busName;
    // Cleared by Shutdown; public entry points and callbacks that reach Update check it and stop.
    bool alive = true;

    // Set by Show and cleared by Hide; both routes require it before anything is displayed.
    bool wanted = false;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;     // straight 0xAARRGGBB, width * height of them
    // Example: pixel 0x80FF0000 becomes the bytes 80 FF 00 00.
    std::vector<uint8_t> pixmapBE;  // the same in network byte order, as the SNI wants it
    // Already valid UTF-8 when stored; serves the Title and ToolTip properties and the status
    // icon's title and tooltip.
    std::string title;

    // Shared by every async call; Shutdown cancels it so pending replies come back cancelled and
    // do nothing.
    GCancellable* cancel = nullptr;
    GDBusNodeInfo* itemInfo = nullptr;
    GDBusNodeInfo* menuInfo = nullptr;
    GDBusConnection* bus = nullptr;
    // True once g_bus_get has finished, with or without a connection; until then Update keeps the
    // status icon hidden.
    bool busResolved = false;
    guint watchId = 0;
    // Set by the first appeared or vanished callback; with a bus, the route stays unknown until
    // then.
    bool watcherResolved = false;
    bool watcherPresent = false;
    // Subscription to the watcher's host-registered and host-unregistered signals.
    guint watcherSignalId = 0;

    // Export fills these in order item object, menu object, bus name; zero means not done, so
    // Export resumes where it stopped.
    guint itemRegId = 0;
    guint menuRegId = 0;
    guint ownId = 0;
    // Registration waits for this because the watcher is handed busName and must be able to reach
    // it.
    bool nameAcquired = false;
    bool sniBroken = false;  // export failed or bus name taken; XEmbed until the next Show

    unsigned regGeneration = 0;  // bumped whenever registration state resets
    // True from StartRegister until the reply, and also while a retry timer waits, so Update never
    // issues a second call.
    bool registerPending = false;
    bool itemRegistered = false;
    // hostKnown says the host status has been learned since the last reset; hostRegistered is only
    // meaningful once it is true.
    bool hostKnown = false;
    bool hostRegistered = false;
    bool sniRejected = false;  // watcher refused us; XEmbed until it reappears
    // Pending back-off timer; ResetRegistration removes it so an old retry cannot fire into new
    // state.
    guint retrySource = 0;
    guint retryDelayMs = kFirstRetryMs;

    // Created lazily the first time it must be visible, then only hidden, never freed, until
    // Shutdown.
    GtkStatusIcon* statusIcon = nullptr;
    gulong releaseHandler = 0;
    gulong embeddedHandler = 0;

    // Starts false, so the owner hears nothing until the icon first becomes shown.
    bool shownReported = false;

    // ----- helpers -----
    bool SniShown() const { return ownId != 0 && itemRegistered && hostRegistered; }

    // Counts only when the tray has actually embedded the icon; embedding arrives later through
    // notify::embedded, which re-runs Update.
    bool XembedShown() const {
        if (!statusIcon) return false;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        return gtk_status_icon_get_visible(statusIcon) && gtk_status_icon_is_embedded(statusIcon);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    // Both routes require wanted, so after Hide this reports false at once.
    bool Shown() const { return wanted && (SniShown() || XembedShown()); }

    // IconPixmap value: a single (width, height, bytes) entry, or an empty array when there is no
    // picture.
    GVariant* PixmapVariant() const {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
        if (!pixmapBE.empty()) {
            GVariant* bytes =
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmapBE.data(), pixmapBE.size(), 1);
            g_variant_builder_add(&b, "(ii@ay)", width, height, bytes);
        }
        return g_variant_builder_end(&b);
    }

    // Empty a(iiay) for the overlay and attention pixmaps and for the tooltip icon.
    GVariant* EmptyPixmap() const {
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    }

    // RefreshStatusIcon drops its reference after setting the pixbuf.
    GdkPixbuf* MakePixbuf() const {
        if (argb.empty()) {
            // No picture: a small transparent one keeps the icon's place.
            static const std::vector<uint32_t> kClear(16 * 16, 0);
            return PixbufFromArgb(16, 16, kClear.data());
        }
        return PixbufFromArgb(width, height, argb.data());
    }

    // Activation runs from an idle so the owner may destroy us inside the callback without
    // pulling GDBus/GTK state out from under a dispatch in progress.
    void QueueActivate() {
        // The Ticket is freed by the destroy notify once the idle has run or been removed; its
        // generation is unused here.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                // If the TrayIcon was destroyed before the idle ran, the lock fails and the owner
                // is not called.
                auto self = static_cast<Ticket*>(data)->impl.lock();
                if (self && self->alive && self->onActivate) {
                    // A copy is called, so the owner may replace or destroy the stored callback
                    // while it runs.
                    auto cb = self->onActivate;
                    cb();
                }
                return G_SOURCE_REMOVE;
            },
            new Ticket{weak_from_this(), 0},
            [](gpointer data) { delete static_cast<Ticket*>(data); });
    }

    // Update calls this after every state change; only a real flip of Shown() reaches the owner.
    void ReportShown() {
        const bool now = Shown();
        if (now == shownReported) return;
        shownReported = now;
        if (onShownChanged) {
            // Keeps the Impl alive if the owner destroys the TrayIcon inside the callback.
            auto keep = shared_from_this();
            auto cb = onShownChanged;
            cb(now);
        }
    }

    // Signals go out only while the item object is exported; otherwise a floating params is sunk
    // and freed so it is not leaked.
    void EmitItemSignal(const char* name, GVariant* params) {
        if (bus && itemRegId) {
            g_dbus_connection_emit_signal(bus, nullptr, kItemPath, kItemIface, name, params,
                                          nullptr);
        } else if (params) {
            g_variant_unref(g_variant_ref_sink(params));
        }
    }

    // ----- state machine -----
    void ResetRegistration() {
        // Makes every in-flight register or host query stale, so their replies are ignored.
        ++regGeneration;
        registerPending = false;
        itemRegistered = false;
        hostKnown = false;
        hostRegistered = false;
        // The next registration failure starts the back-off at the shortest delay again.
        retryDelayMs = kFirstRetryMs;
        if (retrySource) {
            g_source_remove(retrySource);
            retrySource = 0;
        }
    }

    // Re-derives everything from the flags. Example: wanted, bus, watcher present, item
    // registered, host query says none: the last clause is false, so sniActive is false and the
    // status icon shows; a later StatusNotifierHostRegistered makes sniActive true and hides it.
    void Update() {
        if (!alive) return;
        // sniBroken keeps SNI off until a Show that follows a Hide.
        const bool sniWanted = wanted && bus && !sniBroken;
        if (sniWanted) {
            Export();
        } else {
            Unexport();
        }
        // Registration needs the exported objects, the owned name and a present watcher that has
        // not refused us.
        const bool canRegister = sniWanted && nameAcquired && watcherPresent && !sniRejected;
        if (canRegister && !itemRegistered && !registerPending) StartRegister();

        // The SNI route wins while a watcher is there, except when it has no host to show us:
        // then the XEmbed icon may be visible instead (nothing displays the SNI item).
        const bool sniActive = sniWanted && watcherPresent && !sniRejected &&
                               (!itemRegistered || !hostKnown || hostRegistered);
        // With no bus the route is known once the lookup has failed; with a bus it waits for the
        // watcher's first answer, so the status icon does not appear only to be hidden again.
        const bool routeKnown = busResolved && (!bus || watcherResolved);
        SetStatusIconVisible(wanted && routeKnown && !sniActive);
        ReportShown();
    }

    // Each step runs only if its id is zero, so repeated Update calls do no extra work; the
    // objects get a raw this, which Unexport unregisters before Shutdown ends.
    void Export() {
        if (!itemRegId) {
            static const GDBusInterfaceVTable vtable = {
                &Impl::ItemMethodCall, &Impl::ItemGetProperty, nullptr, {}};
            GError* err = nullptr;
            itemRegId = g_dbus_connection_register_object(bus, kItemPath, itemInfo->interfaces[0],
                                                          &vtable, this, nullptr, &err);
            // On failure SNI is marked broken and everything is undone, so the same Update falls
            // through to the status icon.
            if (!itemRegId) return FailExport(err);
        }
        if (!menuRegId) {
            static const GDBusInterfaceVTable vtable = {
                &Impl::MenuMethodCall, &Impl::MenuGetProperty, nullptr, {}};
            GError* err = nullptr;
            menuRegId = g_dbus_connection_register_object(bus, kMenuPath, menuInfo->interfaces[0],
                                                          &vtable, this, nullptr, &err);
            if (!menuRegId) return FailExport(err);
        }
        if (!ownId) {
            // DO_NOT_QUEUE makes a taken name fail at once through OnNameLost instead of waiting
            // in the queue.
            ownId = g_bus_own_name_on_connection(
                bus, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, &Impl::OnNameAcquired,
                &Impl::OnNameLost, this, nullptr);
        }
    }

    // err may be null, in which case "?" is logged.
    void FailExport(GError* err) {
        g_warning("tray: cannot export status notifier item: %s", err ? err->message : "?");
        g_clear_error(&err);
        sniBroken = true;
        Unexport();
    }

    // Runs on every Update while SNI is not wanted, so each step is guarded; dropping the name
    // clears nameAcquired, so a later export must reacquire it before registering.
    void Unexport() {
        if (ownId) {
            g_bus_unown_name(ownId);
            ownId = 0;
        }
        nameAcquired = false;
        if (bus && itemRegId) g_dbus_connection_unregister_object(bus, itemRegId);
        if (bus && menuRegId) g_dbus_connection_unregister_object(bus, menuRegId);
        itemRegId = 0;
        menuRegId = 0;
        ResetRegistration();
    }

    // The ticket carries the current generation so a reply from before a reset is ignored.
    void StartRegister() {
        registerPending = true;
        g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherIface,
                               "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()),
                               nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancel,
                               &Impl::OnRegisterReply, new Ticket{weak_from_this(), regGeneration});
    }

    // Asks the watcher's IsStatusNotifierHostRegistered property; GDBus checks the reply has type
    // (v).
    void QueryHost() {
        g_dbus_connection_call(
            bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", kWatcherIface, "IsStatusNotifierHostRegistered"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancel,
            &Impl::OnHostReply, new Ticket{weak_from_this(), regGeneration});
    }

    // Hiding when no icon exists is a no-op; the handlers get a raw this, and Shutdown disconnects
    // them.
    void SetStatusIconVisible(bool visible) {
        if (!visible && !statusIcon) return;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (!statusIcon) {
            statusIcon = workaround::NewStatusIcon();
            releaseHandler = g_signal_connect(statusIcon, "button-release-event",
                                              G_CALLBACK(&Impl::OnStatusRelease), this);
            embeddedHandler = g_signal_connect(statusIcon, "notify::embedded",
                                               G_CALLBACK(&Impl::OnStatusEmbedded), this);
            // A new icon gets the current picture and title before it is first made visible.
            RefreshStatusIcon();
        }
        // Set only on a change, so repeated Update calls leave the icon alone.
        if (static_cast<bool>(gtk_status_icon_get_visible(statusIcon)) != visible) {
            gtk_status_icon_set_visible(statusIcon, visible);
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    // Called after Show changes the picture or title, and once when the icon is created.
    void RefreshStatusIcon() {
        if (!statusIcon) return;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GdkPixbuf* pb = MakePixbuf();
        gtk_status_icon_set_from_pixbuf(statusIcon, pb);
        g_object_unref(pb);
        gtk_status_icon_set_title(statusIcon, title.c_str());
        gtk_status_icon_set_tooltip_text(statusIcon, title.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    // Runs once; cancelling first makes pending replies inert, and the signal and name watch go
    // before Unexport so no watcher callback re-enters the state being dismantled.
    void Shutdown() {
        if (!alive) return;
        alive = false;
        g_cancellable_cancel(cancel);
        if (bus && watcherSignalId) g_dbus_connection_signal_unsubscribe(bus, watcherSignalId);
        watcherSignalId = 0;
        if (watchId) g_bus_unwatch_name(watchId);
        watchId = 0;
        Unexport();
        if (statusIcon) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            g_signal_handler_disconnect(statusIcon, releaseHandler);
            g_signal_handler_disconnect(statusIcon, embeddedHandler);
            gtk_status_icon_set_visible(statusIcon, FALSE);
            G_GNUC_END_IGNORE_DEPRECATIONS
            g_clear_object(&statusIcon);
        }
        // The bus is released only after Unexport, which still needs it to unregister objects.
        g_clear_object(&bus);
        g_clear_object(&cancel);
        g_clear_pointer(&itemInfo, g_dbus_node_info_unref);
        g_clear_pointer(&menuInfo, g_dbus_node_info_unref);
    }

    // ----- GIO / GTK callbacks -----
    static void OnBusReady(GObject*, GAsyncResult* res, gpointer data) {
        // Owns the ticket, so it is freed on every return path.
        std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        GError* err = nullptr;
        GDBusConnection* conn = g_bus_get_finish(res, &err);
        auto self = ticket->impl.lock();
        // Owner gone or shut down: release the connection and error and leave.
        if (!self || !self->alive) {
            g_clear_object(&conn);
            g_clear_error(&err);
            return;
        }
        // Set even on failure, so Update can show the status icon at once when there is no bus.
        self->busResolved = true;
        if (!conn) {
            // No session bus: the XEmbed icon is all we can offer.
            g_message("tray: no session bus (%s)", err ? err->message : "?");
            g_clear_error(&err);
        } else {
            self->bus = conn;
            Impl* raw = self.get();
            // Raw pointer: Shutdown unsubscribes this before the Impl can be destroyed.
            self->watcherSignalId = g_dbus_connection_signal_subscribe(
                conn, kWatcherName, kWatcherIface, nullptr, kWatcherPath, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnWatcherSignal, raw, nullptr);
            // GDBus reports the watcher's presence or absence once after this, which resolves the
            // route.
            self->watchId = g_bus_watch_name_on_connection(
                conn, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &Impl::OnWatcherAppeared,
                &Impl::OnWatcherVanished, raw, nullptr);
        }
        self->Update();
    }

    static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        // A new watcher knows nothing of our earlier registration, so state resets and Update
        // registers again.
        auto* self = static_cast<Impl*>(data);
        self->watcherResolved = true;
        self->watcherPresent = true;
        self->sniRejected = false;
        self->ResetRegistration();
        self->Update();
    }

    static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
        // With no watcher, Update unregisters nothing but lets the status icon take over.
        auto* self = static_cast<Impl*>(data);
        self->watcherResolved = true;
        self->watcherPresent = false;
        self->sniRejected = false;
        self->ResetRegistration();
        self->Update();
    }

    static void OnWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* signal, GVariant*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Host signals before registration are ignored; a successful registration queries the host
        // itself.
        if (!self->itemRegistered) return;
        if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0) {
            self->hostKnown = true;
            self->hostRegistered = true;
            self->Update();
        } else if (std::strcmp(signal, "StatusNotifierHostUnregistered") == 0) {
            // Other hosts may remain; ask rather than assume.
            self->QueryHost();
        }
    }

    static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->nameAcquired = true;
        self->Update();
    }

    static void OnNameLost(GDBusConnection*, const gchar* name, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Called when the name is taken or the connection closed; either way SNI is out.
        g_message("tray: lost bus name %s", name);
        // Stays broken until Hide followed by Show clears it.
        self->sniBroken = true;
        self->Update();
    }

    static void OnRegisterReply(GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        GError* err = nullptr;
        // Only success or failure matters; the returned value is released at once.
        GVariant* ret = g_dbus_connection_call_finish(G_DBUS_CONNECTION(src), res, &err);
        if (ret) g_variant_unref(ret);
        auto self = ticket->impl.lock();
        // Stale replies, issued before a reset, are dropped because the new state issues its own
        // call.
        if (!self || !self->alive || IsCancelled(err) ||
            ticket->generation != self->regGeneration) {
            g_clear_error(&err);
            return;
        }
        if (!err) {
            self->registerPending = false;
            self->itemRegistered = true;
            self->retryDelayMs = kFirstRetryMs;
            // Now registered, learn whether any host will actually display the item.
            self->QueryHost();
        } else if (IsTransientRegisterError(err) && self->watcherPresent) {
            // Stay "pending" while the back-off timer runs so Update() does not re-issue.
            const guint delay = self->retryDelayMs;
            // Example: delays 50 then 100 are used while retryDelayMs becomes 100 then 200; it
            // stops growing at 2000.
            self->retryDelayMs = std::min(self->retryDelayMs * 2, kMaxRetryMs);
            // ResetRegistration removes this timer, so a raw pointer is used.
            self->retrySource = g_timeout_add(delay, &Impl::OnRetry, self.get());
        } else {
            g_warning("tray: status notifier watcher refused the item: %s", err->message);
            self->registerPending = false;
            // Non-transient refusal: the status icon is used until the watcher reappears.
            self->sniRejected = true;
        }
        g_clear_error(&err);
        self->Update();
    }

    // Clearing pending lets Update issue StartRegister again if the conditions still hold.
    static gboolean OnRetry(gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->retrySource = 0;
        self->registerPending = false;
        self->Update();
        return G_SOURCE_REMOVE;
    }

    static void OnHostReply(GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        GError* err = nullptr;
        GVariant* ret = g_dbus_connection_call_finish(G_DBUS_CONNECTION(src), res, &err);
        auto self = ticket->impl.lock();
        if (!self || !self->alive || IsCancelled(err) ||
            ticket->generation != self->regGeneration) {
            if (ret) g_variant_unref(ret);
            g_clear_error(&err);
            return;
        }
        bool registered = false;
        if (ret) {
            GVariant* inner = nullptr;
            g_variant_get(ret, "(v)", &inner);
            // A reply whose value is not a boolean counts as no host.
            if (g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN)) {
                registered = g_variant_get_boolean(inner);
            }
            g_variant_unref(inner);
            g_variant_unref(ret);
        } else {
            // A watcher that cannot say whether a host exists: assume none, so the owner never
            // hides its window behind an icon nobody shows.
            g_message("tray: cannot query tray host: %s", err->message);
            g_clear_error(&err);
        }
        // Known even after a failed query, so Update can decide instead of waiting.
        self->hostKnown = true;
        self->hostRegistered = registered;
        self->Update();
    }

    static gboolean OnStatusRelease(GtkStatusIcon*, GdkEventButton* ev, gpointer data) {
        // Other buttons return FALSE so the event is not claimed.
        if (ev->button != 1) return FALSE;
        static_cast<Impl*>(data)->QueueActivate();
        return TRUE;
    }

    // Embedding changes what XembedShown reports, so the owner may need telling.
    static void OnStatusEmbedded(GObject*, GParamSpec*, gpointer data) {
        static_cast<Impl*>(data)->Update();
    }

    static void ItemMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant*, GDBusMethodInvocation* inv,
                               gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Every method gets an empty reply first; any action is deferred to an idle anyway.
        g_dbus_method_invocation_return_value(inv, nullptr);
        // Only the primary click restores; context menu, scroll and tokens are accepted and
        // ignored so hosts do not report errors.
        if (std::strcmp(method, "Activate") == 0) self->QueueActivate();
    }

    static GVariant* ItemGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* prop, GError** error, gpointer data) {
        // The returned floating variants are consumed by GDBus.
        auto* self = static_cast<Impl*>(data);
        const std::string p = prop;
        if (p == "Category") return g_variant_new_string("ApplicationStatus");
        if (p == "Id") return g_variant_new_string(win::AppIdentity().programName.c_str());
        if (p == "Title") return g_variant_new_string(self->title.c_str());
        if (p == "Status") return g_variant_new_string("Active");
        if (p == "WindowId") return g_variant_new_int32(0);
        if (p == "IconName" || p == "IconThemePath" || p == "OverlayIconName" ||
            p == "AttentionIconName" || p == "AttentionMovieName") {
            return g_variant_new_string("");
        }
        if (p == "IconPixmap") return self->PixmapVariant();
        if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return self->EmptyPixmap();
        if (p == "ToolTip") {
            // Fields are icon name, icon pixmaps, title and description; only the title is filled.
            return g_variant_new("(s@a(iiay)ss)", "", self->EmptyPixmap(), self->title.c_str(), "");
        }
        if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (p == "Menu") return g_variant_new_object_path(kMenuPath);
        // Unknown names get a standard D-Bus error.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", prop);
        return nullptr;
    }

    // Returns false for an unknown item id.
    bool MenuEvent(int id, const char* eventId) {
        if (!IsMenuId(id)) return false;
        // Only "clicked" on the restore entry acts; other events on known ids are accepted and
        // ignored.
        if (id == kRestoreItemId && std::strcmp(eventId, "clicked") == 0) QueueActivate();
        return true;
    }

    static void MenuMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* params, GDBusMethodInvocation* inv,
                               gpointer data) {
        // Every branch sends exactly one reply or error through inv.
        auto* self = static_cast<Impl*>(data);
        const std::string m = method;
        if (m == "GetLayout") {
            gint32 parent = 0;
            gint32 depth = -1;
            // Requested property names are ignored; full property maps are always returned.
            g_variant_get(params, "(ii^a&s)", &parent, &depth, nullptr);
            if (!IsMenuId(parent)) {
                g_dbus_method_invocation_return_error(inv, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                      "No menu item %d", parent);
                return;
            }
            // Revision is always 1 because the layout never changes and LayoutUpdated is never
            // sent.
            g_dbus_method_invocation_return_value(
                inv, g_variant_new("(u@(ia{sv}av))", 1u, MenuLayout(parent, depth)));
        } else if (m == "GetGroupProperties") {
            // An empty id list means all items. Example: ids [1, 7] return only item 1; unknown 7
            // is silently left out.
            GVariantIter* ids = nullptr;
            g_variant_get(params, "(ai^a&s)", &ids, nullptr);
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
            const bool all = g_variant_iter_n_children(ids) == 0;
            gint32 id = 0;
            for (int candidate : {0, kRestoreItemId}) {
                bool want = all;
                // Each candidate scans a fresh copy, so every search starts at the first id.
                GVariantIter* it = g_variant_iter_copy(ids);
                while (!want && g_variant_iter_next(it, "i", &id)) want = id == candidate;
                g_variant_iter_free(it);
                if (want) {
                    g_variant_builder_add(&b, "(i@a{sv})", candidate, MenuItemProps(candidate));
                }
            }
            g_variant_iter_free(ids);
            g_dbus_method_invocation_return_value(
                inv, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&b)));
        } else if (m == "GetProperty") {
            gint32 id = 0;
            const gchar* name = nullptr;
            // name is borrowed from params and stays valid while params lives.
            g_variant_get(params, "(i&s)", &id, &name);
            GVariant* value = nullptr;
            if (IsMenuId(id)) {
                GVariant* props = MenuItemProps(id);
                // Gives a new reference, or null when the item lacks that property: "label" on the
                // root returns null and so an error.
                value = g_variant_lookup_value(props, name, nullptr);
                // Sinks the floating map and frees it.
                g_variant_unref(g_variant_ref_sink(props));
            }
            if (!value) {
                g_dbus_method_invocation_return_error(inv, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                      "No property %s on item %d", name, id);
                return;
            }
            g_dbus_method_invocation_return_value(
                inv, g_variant_new("(@v)", g_variant_new_variant(value)));
            // value came from the lookup with its own reference, released after being wrapped.
            g_variant_unref(value);
        } else if (m == "Event") {
            gint32 id = 0;
            const gchar* eventId = nullptr;
            // Event data and timestamp are skipped.
            g_variant_get(params, "(i&svu)", &id, &eventId, nullptr, nullptr);
            if (!IsMenuId(id)) {
                g_dbus_method_invocation_return_error(inv, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                      "No menu item %d", id);
                return;
            }
            g_dbus_method_invocation_return_value(inv, nullptr);
            self->MenuEvent(id, eventId);
        } else if (m == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(params, "(a(isvu))", &events);
            GVariantBuilder errors;
            g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
            gint32 id = 0;
            const gchar* eventId = nullptr;
            // Known ids are handled like Event; unknown ids are collected into idErrors.
            while (g_variant_iter_next(events, "(i&svu)", &id, &eventId, nullptr, nullptr)) {
                if (!self->MenuEvent(id, eventId)) g_variant_builder_add(&errors, "i", id);
            }
            g_variant_iter_free(events);
            g_dbus_method_invocation_return_value(
                inv, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
        } else if (m == "AboutToShow") {
            // The menu never changes, so no update is needed.
            g_dbus_method_invocation_return_value(inv, g_variant_new("(b)", FALSE));
        } else if (m == "AboutToShowGroup") {
            // Empty updatesNeeded and idErrors for whatever ids were sent.
            g_dbus_method_invocation_return_value(
                inv, g_variant_new("(@ai@ai)", g_variant_new("ai", nullptr),
                                   g_variant_new("ai", nullptr)));
        } else {
            g_dbus_method_invocation_return_error(inv, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                  "Unknown method %s", method);
        }
    }

    static GVariant* MenuGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* prop, GError** error, gpointer) {
        const std::string p = prop;
        // Reports version 3 of the dbusmenu interface.
        if (p == "Version") return g_variant_new_uint32(3);
        if (p == "TextDirection") return g_variant_new_string("ltr");
        if (p == "Status") return g_variant_new_string("normal");
        if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", prop);
        return nullptr;
    }
};

// The Impl is owned by a shared_ptr before Start runs, so its tickets can take weak references.
TrayIcon::TrayIcon(std::function<void()> onActivate)
    : impl_(std::make_shared<Impl>(std::move(onActivate))) {
    impl_->Start();
}

TrayIcon::~TrayIcon() {
    // Callbacks already running keep their own reference; Shutdown makes them inert.
    impl_->Shutdown();
}

// Copies the picture, converts it to SNI byte order, cleans the title, marks the icon wanted,
// tells hosts to re-read it and re-runs Update.
void TrayIcon::Show(int width, int height, const std::vector<uint32_t>& argb,
                    const std::string& titleUtf8) {
    Impl& d = *impl_;
    if (!d.alive) return;
    d.argb.clear();
    d.pixmapBE.clear();
    d.width = 0;
    d.height = 0;
    // Example: 32x32 gives 1024 pixels; with only 1000 supplied, the last 24 stay transparent and
    // surplus input is ignored; a side of 0 or 2000 leaves no picture.
    if (width > 0 && height > 0 && width <= kMaxIconSide && height <= kMaxIconSide) {
        // Multiplied in size_t so the count cannot overflow int.
        const size_t count = static_cast<size_t>(width) * height;
        d.width = width;
        d.height = height;
        d.argb.assign(count, 0);  // missing pixels stay transparent
        std::copy_n(argb.begin(), std::min(count, argb.size()), d.argb.begin());
        d.pixmapBE.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = d.argb[i];
            // Bytes go out in A, R, G, B order, most significant first.
            d.pixmapBE[i * 4 + 0] = static_cast<uint8_t>(p >> 24);
            d.pixmapBE[i * 4 + 1] = static_cast<uint8_t>(p >> 16);
            d.pixmapBE[i * 4 + 2] = static_cast<uint8_t>(p >> 8);
            d.pixmapBE[i * 4 + 3] = static_cast<uint8_t>(p);
        }
    }
    // D-Bus strings must be valid UTF-8 without NULs.
    gchar* valid = g_utf8_make_valid(titleUtf8.c_str(), -1);
    // g_utf8_make_valid with -1 stops at the first NUL, so an embedded NUL truncates the title.
    d.title = valid;
    g_free(valid);

    if (!d.wanted) d.sniBroken = false;  // a fresh Show gets a fresh chance at the bus name
    d.wanted = true;
    // Hosts re-read the icon, title and tooltip; nothing is sent if the item is not exported.
    d.EmitItemSignal("NewIcon", nullptr);
    d.EmitItemSignal("NewTitle", nullptr);
    d.EmitItemSignal("NewToolTip", nullptr);
    // Updates an existing status icon; one not yet created gets these values when it is made.
    d.RefreshStatusIcon();
    // Keep ourselves alive across the shown-changed callback.
    auto keep = impl_;
    keep->Update();
}

// Hiding an icon that is not wanted does nothing; otherwise Update unexports SNI and hides the
// status icon, and keep survives an owner that destroys this in the shown-changed callback.
void TrayIcon::Hide() {
    auto keep = impl_;
    if (!keep->alive || !keep->wanted) return;
    keep->wanted = false;
    keep->Update();
}

bool TrayIcon::IsShown() const {
    // False after Shutdown even if the last reported state was shown.
    return impl_->alive && impl_->Shown();
}

// Stored as is; the first call comes only when the icon actually becomes shown.
void TrayIcon::SetShownChangedCallback(std::function<void(bool)> cb) {
    impl_->onShownChanged = std::move(cb);
}

}  // namespace gtkdesk
