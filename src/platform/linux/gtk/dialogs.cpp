// GTK 3 windows for the Windows dialogs and message box. The file dialogs
// are GtkFileChooserNative, so that desktops with a file chooser portal
// (sandboxed apps, KDE) show their own dialog, and others get GTK's. GTK must
// have been started (start_gtk) before any of these is shown.
#include "file_filters.h"
#include "session.h"
#include "backend.h"

#include <gtk/gtk.h>

namespace {

// Starts the save dialog in the proposal's folder, with its name.
void propose(GtkFileChooser* chooser, const char* proposal)
{
    if (proposal == nullptr || *proposal == '\0') {
        return;
    }
    gchar* full = g_canonicalize_filename(proposal, nullptr);
    gchar* folder = g_path_get_dirname(full);
    gchar* name = g_path_get_basename(full);
    gtk_file_chooser_set_current_folder(chooser, folder);
    if (g_utf8_validate(name, -1, nullptr)) {
        gtk_file_chooser_set_current_name(chooser, name);
    } else {
        // The name field takes UTF-8 text only; a name in another encoding
        // is selected by its path instead, which keeps its bytes.
        gtk_file_chooser_set_filename(chooser, full);
    }
    g_free(name);
    g_free(folder);
    g_free(full);
}

GtkMessageType kind_of(UINT type)
{
    switch (type & 0xF0U) {
    case MB_ICONERROR:
        return GTK_MESSAGE_ERROR;
    case MB_ICONWARNING:
        return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

// GTK no longer draws the icon of a message's kind by itself; it is put back
// in front of the text, as the Windows message box shows it.
void show_icon(GtkWidget* dialog, GtkMessageType kind)
{
    const char* name = kind == GTK_MESSAGE_ERROR     ? "dialog-error"
                       : kind == GTK_MESSAGE_WARNING ? "dialog-warning"
                       : kind == GTK_MESSAGE_INFO    ? "dialog-information"
                                                     : nullptr;
    if (name == nullptr) {
        return;
    }
    GtkWidget* text_area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkWidget* row = gtk_widget_get_parent(text_area);
    GtkWidget* icon = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
}

// A modal, centred message with the icon of its kind and an OK button, or,
// for a question, No and Sí buttons with No the default. Returns the
// response: closing the window is OK, or No.
int show_message(const char* text, const char* title, GtkMessageType kind, bool question = false)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind,
                                               question ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                               text != nullptr ? text : "");
    if (question) {
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO, "_Sí", GTK_RESPONSE_YES,
                               nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
    }
    show_icon(dialog, kind);
    gtk_window_set_title(GTK_WINDOW(dialog), title != nullptr ? title : "");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    settle_gtk();
    return response;
}

void show_refusal(const OPENFILENAMEA& record, const char* reason)
{
    show_message(reason, record.lpstrTitle, GTK_MESSAGE_WARNING);
}

// A dialog that fails once its window has closed says nothing, as a Windows
// file dialog says nothing when its answer does not fit.
void show_failure(const OPENFILENAMEA&, const char*) {}

// Starts the open dialog in the current folder, where a log named on the
// command line would be looked for too; left alone, GTK starts on its page
// of recent files, empty on a fresh account.
void start_in_current_folder(GtkFileChooser* chooser)
{
    gchar* folder = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);
}

// Shows a file dialog until the user cancels or picks a path that `refusal`
// takes; a refused path is explained, and the dialog shown again as it was.
// GTK's chooser takes any name typed into its location field, existing or
// not, and gives no path for a place that is not a local file.
bool run_file_dialog(const OPENFILENAMEA& record, GtkFileChooserAction action, const char* accept,
                     Refusal refusal, std::string& path)
{
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(record.lpstrTitle, nullptr, action, accept, "_Cancelar");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, record);
    if (action == GTK_FILE_CHOOSER_ACTION_OPEN) {
        start_in_current_folder(chooser);
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        propose(chooser, record.lpstrFile);
        gtk_file_chooser_set_do_overwrite_confirmation(
            chooser, (record.Flags & OFN_OVERWRITEPROMPT) != 0 ? TRUE : FALSE);
    }
    bool chosen = false;
    while (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        path = name != nullptr ? name : "";
        g_free(name);
        const char* reason = refusal(record, path.c_str());
        if (reason == nullptr) {
            chosen = true;
            break;
        }
        show_refusal(record, reason);
    }
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
    settle_gtk();
    return chosen;
}

// The open dialog only ever accepts an existing file.
bool open_file(const OPENFILENAMEA& record, Refusal refusal, std::string& path)
{
    return run_file_dialog(record, GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", refusal, path);
}

bool save_file(const OPENFILENAMEA& record, Refusal refusal, std::string& path)
{
    return run_file_dialog(record, GTK_FILE_CHOOSER_ACTION_SAVE, "_Guardar", refusal, path);
}

// Closing the window counts as OK, as it does for a Windows message box with
// only that button, and as No for a question.
int message_box(LPCSTR text, LPCSTR caption, UINT type)
{
    if ((type & 0xFU) == MB_YESNO) {
        const int response = show_message(text, caption, kind_of(type), true);
        return response == GTK_RESPONSE_YES ? IDYES : IDNO;
    }
    show_message(text, caption, kind_of(type));
    return IDOK;
}

}  // namespace

const DialogBackend& gtk_dialogs()
{
    static const DialogBackend backend{open_file, save_file, show_refusal, show_failure, message_box};
    return backend;
}
