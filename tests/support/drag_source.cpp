// A window whose one button drags the files named on the command line, as a
// file manager does, for the window's tests: the page's drop areas are tried
// with a real drag between two programs on the test's display.
#include <gtk/gtk.h>

#include <vector>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::vector<gchar*> uris;
  for (int i = 1; i < argc; ++i) uris.push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
  uris.push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  GtkWidget* button = gtk_button_new_with_label("Drag me");
  gtk_container_add(GTK_CONTAINER(window), button);
  gtk_drag_source_set(button, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(button);
  g_signal_connect(button, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer files) {
                     gtk_selection_data_set_uris(data, static_cast<gchar**>(files));
                   }),
                   uris.data());
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  for (gchar* uri : uris) g_free(uri);
  return 0;
}
