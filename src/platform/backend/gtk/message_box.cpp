#include "platform/backend/gtk/message_box.h"

#include "platform/core/constants.h"

namespace gtkdesk {
namespace {

// Y and N answer without Alt, as the system's Yes/No box answers its buttons' mnemonics: the
// key goes to the mnemonic of the box's buttons as if Alt were held.
gboolean AnswerMnemonicWithoutAlt(GtkWidget* box, GdkEventKey* event, gpointer) {
    const auto held =
        GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK);
    if (held) return FALSE;
    GtkWindow* window = GTK_WINDOW(box);
    return gtk_window_mnemonic_activate(window, gdk_keyval_to_lower(event->keyval),
                                        gtk_window_get_mnemonic_modifier(window));
}

GtkWidget* NewBox(bool yesNo) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_NONE, "%s", "");
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // Wide enough for the caption to be read in the title bar.
    gtk_window_set_default_size(GTK_WINDOW(dialog), 280, -1);
    if (yesNo) {
        // Mnemonics keep the answers reachable from the keyboard (Alt+Y / Alt+N, or Y / N).
        // Enter answers the default, Yes; Esc closes the box, which answers No.
        gtk_dialog_add_button(GTK_DIALOG(dialog), "\u662f(_Y)", IDYES);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "\u5426(_N)", IDNO);
        g_signal_connect(dialog, "key-press-event", G_CALLBACK(AnswerMnemonicWithoutAlt), nullptr);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "\u786e\u5b9a", IDOK);  // "OK"
    }
    return dialog;
}

}  // namespace

QuestionBoxes::~QuestionBoxes() {
    for (GtkWidget* box : {yesNo_, ok_})
        if (box) gtk_widget_destroy(box);
}

int QuestionBoxes::Run(GtkWindow* parent, const std::string& textUtf8,
                       const std::string& captionUtf8, UINT type) {
    const bool yesNo = (type & 0x0F) == MB_YESNO;
    GtkWidget*& kept = yesNo ? yesNo_ : ok_;
    if (!kept) {
        kept = NewBox(yesNo);
        g_object_add_weak_pointer(G_OBJECT(kept), reinterpret_cast<gpointer*>(&kept));
    }
    // A question asked while the kept box still waits for its answer gets a box of its own.
    GtkWidget* box = gtk_widget_get_visible(kept) ? NewBox(yesNo) : kept;
    g_object_add_weak_pointer(G_OBJECT(box), reinterpret_cast<gpointer*>(&box));
    GtkWindow* window = GTK_WINDOW(box);
    g_object_set(box, "text", textUtf8.c_str(), "use-markup", FALSE, nullptr);
    gtk_window_set_title(window, captionUtf8.c_str());
    gtk_window_set_transient_for(window, parent);
    gtk_window_set_position(window, parent ? GTK_WIN_POS_NONE : GTK_WIN_POS_CENTER);
    // As a new box: the default answer has the focus, whatever was pressed last time.
    const int byDefault = yesNo ? IDYES : IDOK;
    gtk_dialog_set_default_response(GTK_DIALOG(box), byDefault);
    gtk_window_set_focus(window, nullptr);
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    if (box) {  // not destroyed while it ran
        g_object_remove_weak_pointer(G_OBJECT(box), reinterpret_cast<gpointer*>(&box));
        if (box != kept) {
            gtk_widget_destroy(box);
        } else {
            gtk_widget_hide(box);
            // A box over a window that is gone would keep that window alive.
            gtk_window_set_transient_for(window, nullptr);
        }
    }
    if (yesNo) return response == IDYES ? IDYES : IDNO;
    return IDOK;
}

}  // namespace gtkdesk
