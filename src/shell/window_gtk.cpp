// The window on WebKitGTK; built only when CMake finds webkit2gtk-4.1.
#ifdef QUESK_WEBKIT_WINDOW

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "shell/window.h"

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* log_target = "quesk_desktop::shell";

// Runs `work` on GTK's thread, from any thread: always queued for the loop,
// never run at once on the calling thread, and never once the loop has ended.
void on_gtk_thread(std::function<void()> work) {
  using Work = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

// "*.[mM][pP]4": GTK's patterns are case-sensitive, file names on other systems are not.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

std::vector<fs::path> chosen_files(GtkFileChooser* chooser) {
  std::vector<fs::path> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(files);
  return paths;
}

// Calls `done` with the chooser once the user answers, then lets the chooser go.
void show_chooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser*, bool accepted)> done) {
  using Done = std::function<void(GtkFileChooser*, bool)>;
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        (*static_cast<Done*>(data))(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
        g_object_unref(dialog);
      }),
      new Done(std::move(done)), [](gpointer data, GClosure*) { delete static_cast<Done*>(data); }, GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

class WebKitWindow final : public Window, public Dialogs {
 public:
  WebKitWindow(const WindowOptions& options, Rgba background) : loop_(g_main_loop_new(nullptr, FALSE)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height);
    GdkGeometry limits{};
    limits.min_width = options.min_width;
    limits.min_height = options.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);

    // The same colour behind the page and around it, until the page paints.
    const GdkRGBA colour{background.red / 255.0, background.green / 255.0, background.blue / 255.0,
                         background.alpha / 255.0};
    const std::string css = "window { background-color: rgba(" + std::to_string(background.red) + "," +
                            std::to_string(background.green) + "," + std::to_string(background.blue) + ",1); }";
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);

    // Nothing of the page is kept on disk: each run has its own address and secret.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    webkit_web_view_set_background_color(view_, &colour);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // Closing the window ends the program.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* window = static_cast<WebKitWindow*>(self);
                       window->window_ = nullptr;
                       g_main_loop_quit(window->loop_);
                     }),
                     this);
  }

  ~WebKitWindow() override {
    if (window_) gtk_widget_destroy(window_);
    g_main_loop_unref(loop_);
  }

  Dialogs& dialogs() override { return *this; }

  void show(const std::string& address) override {
    webkit_web_view_load_uri(view_, address.c_str());
    gtk_widget_show_all(window_);
  }

  void run() override {
    if (!quit_asked_) g_main_loop_run(loop_);
  }

  void quit() override {
    quit_asked_ = true;
    on_gtk_thread([loop = loop_] { g_main_loop_quit(loop); });
  }

  void open(const OpenDialogOptions& options, std::function<void(Result<std::vector<fs::path>>)> done) override {
    on_gtk_thread([this, options, done = std::move(done)]() mutable {
      const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkFileChooserNative* chooser = gtk_file_chooser_native_new(options.title ? options.title->c_str() : nullptr,
                                                                  GTK_WINDOW(window_), action, nullptr, nullptr);
      auto* as_chooser = GTK_FILE_CHOOSER(chooser);
      gtk_file_chooser_set_select_multiple(as_chooser, options.multiple);
      add_filters(as_chooser, options.filters);
      if (options.default_path) {
        std::error_code error;
        if (fs::is_directory(*options.default_path, error)) {
          gtk_file_chooser_set_current_folder(as_chooser, options.default_path->c_str());
        } else {
          gtk_file_chooser_set_filename(as_chooser, options.default_path->c_str());
        }
      }
      show_chooser(chooser, [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
        done(accepted ? chosen_files(answered) : std::vector<fs::path>{});
      });
    });
  }

  void save(const SaveDialogOptions& options, std::function<void(Result<std::optional<fs::path>>)> done) override {
    on_gtk_thread([this, options, done = std::move(done)]() mutable {
      GtkFileChooserNative* chooser =
          gtk_file_chooser_native_new(options.title ? options.title->c_str() : nullptr, GTK_WINDOW(window_),
                                      GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
      auto* as_chooser = GTK_FILE_CHOOSER(chooser);
      gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
      add_filters(as_chooser, options.filters);
      if (options.default_path) {
        // A proposed name alone, or a path whose folder the chooser opens in.
        const fs::path proposed(*options.default_path);
        std::error_code error;
        if (proposed.has_parent_path() && fs::is_directory(proposed.parent_path(), error)) {
          gtk_file_chooser_set_current_folder(as_chooser, proposed.parent_path().c_str());
        }
        gtk_file_chooser_set_current_name(as_chooser, proposed.filename().c_str());
      }
      show_chooser(chooser, [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
        auto files = accepted ? chosen_files(answered) : std::vector<fs::path>{};
        done(files.empty() ? std::optional<fs::path>() : std::optional<fs::path>(files.front()));
      });
    });
  }

  void message(const MessageDialogOptions& options, std::function<void(Result<bool>)> done) override {
    on_gtk_thread([this, options, done = std::move(done)]() mutable {
      const auto type = options.kind == "error"     ? GTK_MESSAGE_ERROR
                        : options.kind == "warning" ? GTK_MESSAGE_WARNING
                                                    : GTK_MESSAGE_INFO;
      GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                                 options.message.c_str());
      if (options.title) gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
      if (options.cancel_label)
        gtk_dialog_add_button(GTK_DIALOG(dialog), options.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.value_or("OK").c_str(), GTK_RESPONSE_OK);
      using Done = std::function<void(Result<bool>)>;
      g_signal_connect_data(
          dialog, "response", G_CALLBACK(+[](GtkDialog* answered, gint response, gpointer data) {
            (*static_cast<Done*>(data))(response == GTK_RESPONSE_OK);
            gtk_widget_destroy(GTK_WIDGET(answered));
          }),
          new Done(std::move(done)), [](gpointer data, GClosure*) { delete static_cast<Done*>(data); },
          GConnectFlags(0));
      gtk_widget_show(dialog);
    });
  }

 private:
  GMainLoop* loop_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<bool> quit_asked_ = false;
};

}  // namespace

std::unique_ptr<Window> open_gtk_window(const WindowOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) {
    core::log_warn(log_target, "the display could not be opened; the page opens in a browser");
    return nullptr;
  }
  return std::make_unique<WebKitWindow>(options, window_background(desktop_color_scheme()));
}

}  // namespace quesk::shell

#endif  // QUESK_WEBKIT_WINDOW
