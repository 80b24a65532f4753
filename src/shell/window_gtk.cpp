// The window on WebKitGTK; built only when CMake finds webkit2gtk-4.1.
#ifdef QUESK_WEBKIT_WINDOW

#include <gst/gst.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.h"
#include "shell/asset.h"
#include "shell/window.h"

namespace quesk::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* log_target = "quesk_desktop::shell";

// A page that ends again this soon after it was opened again may keep ending: the user is offered a fresh start.
constexpr gint64 reopen_window_us = 60 * G_USEC_PER_SEC;
constexpr const char* restart_offer_text =
    "The window's page stopped again within a minute. Restart the window to start it afresh? "
    "A run or an export goes on meanwhile, and your work is saved.";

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

// What a chooser shows in its title bar: the page's own title, else what its
// first filter names ("Choose video"), never the program file's name.
std::string chooser_title(const std::optional<std::string>& title, const std::vector<FileFilter>& filters,
                          const char* otherwise) {
  if (title && !title->empty()) return *title;
  if (filters.empty() || filters.front().name.empty()) return otherwise;
  std::string name = filters.front().name;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "Choose " + name;
}

// A modal message over `parent`, titled `title`, with its buttons; the confirming one is the default.
GtkWidget* message_box(GtkWindow* parent, GtkMessageType type, const std::string& text, const std::string& title,
                       const std::string& ok_label, const std::optional<std::string>& cancel_label) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (cancel_label) gtk_dialog_add_button(GTK_DIALOG(dialog), cancel_label->c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return dialog;
}

// Shows the box; `answered` hears whether it was confirmed, then the box goes.
void show_message_box(GtkWidget* dialog, std::function<void(bool confirmed)> answered) {
  using Answered = std::function<void(bool)>;
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer data) {
        (*static_cast<Answered*>(data))(response == GTK_RESPONSE_OK);
        gtk_widget_destroy(GTK_WIDGET(box));
      }),
      new Answered(std::move(answered)), [](gpointer data, GClosure*) { delete static_cast<Answered*>(data); },
      GConnectFlags(0));
  gtk_widget_show(dialog);
}

// WebKit plays the page's media through GStreamer, with the decoders its
// registry lists; Debian's base and good plugins have none for H.264 or AAC.
std::optional<std::string> missing_decoders_sentence() {
  GError* failure = nullptr;
  if (!gst_init_check(nullptr, nullptr, &failure)) {
    core::log_warn(log_target, "GStreamer could not be started", {{"error", failure ? failure->message : ""}});
    g_clear_error(&failure);
    return "Clips cannot play in this window: GStreamer could not be started. Open the page in a browser instead.";
  }
  struct Format {
    const char* caps;
    const char* name;
  };
  constexpr Format formats[] = {{"video/x-h264", "H.264 video"}, {"audio/mpeg, mpegversion=(int)4", "AAC audio"}};
  GList* decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
  std::string missing;
  for (const auto& format : formats) {
    GstCaps* caps = gst_caps_from_string(format.caps);
    GList* able = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    if (!able) missing += std::string(missing.empty() ? "" : " and ") + format.name;
    gst_plugin_feature_list_free(able);
    gst_caps_unref(caps);
  }
  gst_plugin_feature_list_free(decoders);
  if (missing.empty()) return std::nullopt;
  core::log_warn(log_target, "the window cannot play clips", {{"missing", missing}});
  return "Clips cannot play in this window: GStreamer has no decoder for " + missing +
         ". Install the package gstreamer1.0-libav (sudo apt install gstreamer1.0-libav), then start QueskCut again.";
}

// The choosers and messages over `parent` (none: on their own on the display), from any thread.
class NativeDialogs final : public Dialogs {
 public:
  // `parent` is read on GTK's thread each time a dialog opens: it may be null, or become so.
  NativeDialogs(const std::string& title, GtkWidget* const& parent) : title_(title), parent_(parent) {}

  void open(const OpenDialogOptions& options, std::function<void(Result<std::vector<fs::path>>)> done) override {
    on_gtk_thread([this, options, done = std::move(done)]() mutable {
      const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
      const std::string title =
          chooser_title(options.title, options.filters, options.directory ? "Choose a folder" : "Choose a file");
      GtkFileChooserNative* chooser =
          gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(parent_), action, nullptr, nullptr);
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
      } else if (options.directory) {
        // Opened on its recent files, a folder chooser takes no typed path: Return on one does nothing.
        gtk_file_chooser_set_current_folder(as_chooser, g_get_home_dir());
      }
      show_chooser(chooser, [done = std::move(done)](GtkFileChooser* answered, bool accepted) {
        done(accepted ? chosen_files(answered) : std::vector<fs::path>{});
      });
    });
  }

  void save(const SaveDialogOptions& options, std::function<void(Result<std::optional<fs::path>>)> done) override {
    on_gtk_thread([this, options, done = std::move(done)]() mutable {
      const std::string title = options.title.value_or("Save as");
      GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(parent_),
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
      GtkWidget* dialog = message_box(GTK_WINDOW(parent_), type, options.message, options.title.value_or(title_),
                                      options.ok_label.value_or("OK"), options.cancel_label);
      show_message_box(dialog, [done = std::move(done)](bool confirmed) { done(confirmed); });
    });
  }

 private:
  const std::string& title_;
  GtkWidget* const& parent_;
};

class WebKitWindow final : public Window {
 public:
  WebKitWindow(const WindowOptions& options, Rgba background)
      : loop_(g_main_loop_new(nullptr, FALSE)),
        title_(options.title),
        user_agent_version_(options.version),
        playback_problem_(missing_decoders_sentence()) {
    // The program's mark on the window and its dialogs.
    if (GError* failure = nullptr; !gtk_window_set_default_icon_from_file(options.icon.c_str(), &failure)) {
      core::log_warn(log_target, "the window's icon could not be read", {{"error", failure ? failure->message : ""}});
      g_clear_error(&failure);
    }
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height);
    GdkGeometry limits{};
    limits.min_width = options.min_width;
    limits.min_height = options.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);

    // The same colour behind the page and around it, until the page paints.
    background_ = GdkRGBA{background.red / 255.0, background.green / 255.0, background.blue / 255.0,
                          background.alpha / 255.0};
    const std::string css = "window { background-color: rgba(" + std::to_string(background.red) + "," +
                            std::to_string(background.green) + "," + std::to_string(background.blue) + ",1); }";
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);

    // Ctrl+Q closes the window as its close button does.
    GtkAccelGroup* keys = gtk_accel_group_new();
    gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0),
                            g_cclosure_new_swap(G_CALLBACK(+[](GtkWindow* window) {
                                                  gtk_window_close(window);
                                                  return TRUE;
                                                }),
                                                window_, nullptr));
    gtk_window_add_accel_group(GTK_WINDOW(window_), keys);
    g_object_unref(keys);

    // Closing the window ends the program.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* window = static_cast<WebKitWindow*>(self);
                       window->window_ = nullptr;
                       // Gone from the screen now, not once the program has finished stopping.
                       gdk_display_flush(gdk_display_get_default());
                       g_main_loop_quit(window->loop_);
                     }),
                     this);
  }

  ~WebKitWindow() override {
    if (window_) gtk_widget_destroy(window_);
    g_main_loop_unref(loop_);
  }

  Dialogs& dialogs() override { return dialogs_; }

  std::optional<std::string> playback_problem() const override { return playback_problem_; }

  void show(const std::string& address) override {
    launch_address_ = address;
    open_view();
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

  void bring_to_front() override {
    on_gtk_thread([this] {
      if (window_) gtk_window_present(GTK_WINDOW(window_));
    });
  }

  std::vector<fs::path> take_dropped_files() override {
    const std::lock_guard lock(dragged_mutex_);
    return std::exchange(dragged_files_, {});
  }

 private:
  // A new page view in a context of its own, filling the window.
  void open_view() {
    // Nothing of the page is kept on disk: each run has its own address and secret.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    webkit_web_view_set_background_color(view_, &background_);
    // Named in every request of the page, so that the asset route knows the window's media player.
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_user_agent_with_application_details(settings, std::string(window_agent_name).c_str(),
                                                            user_agent_version_.c_str());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // The page's alert, confirm and prompt in the program's own dialogs, not WebKit's titled with the address.
    g_signal_connect(view_, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* asked, gpointer self) {
                       static_cast<WebKitWindow*>(self)->answer_script_dialog(asked);
                       return TRUE;
                     }),
                     this);

    // WebKit does not tell the page where a dropped file is; the drag's own data does.
    g_signal_connect(view_, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                                    gpointer self) { static_cast<WebKitWindow*>(self)->keep_dragged_files(data); }),
                     this);

    // Without its page process the view would keep its last picture and take no clicks.
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                       static_cast<WebKitWindow*>(self)->page_ended(reason);
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                       // The page reopened has read that it was; a later load of it was not reopened.
                       if (event == WEBKIT_LOAD_FINISHED) {
                         webkit_user_content_manager_remove_all_scripts(
                             webkit_web_view_get_user_content_manager(view));
                       }
                     }),
                     nullptr);
  }

  // The page opened again at once; after a second end within a minute the user may also start the view afresh.
  void page_ended(WebKitWebProcessTerminationReason reason) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                   ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                             : "ended by the program";
    if (quit_asked_ || !window_) return;
    core::log_warn(log_target, "the window's page process ended; the page is opened again", {{"reason", why}});
    const gint64 now = g_get_monotonic_time();
    const bool again = page_ended_at_ && now - *page_ended_at_ < reopen_window_us;
    page_ended_at_ = now;
    open_page_again(shown_screen());
    if (again && !restart_offered_) offer_restart();
  }

  // Through the launch address, as a reload would go without the session's cookie (WebKit sends a
  // strict cookie to no load of its own), then on to the screen that was shown.
  void open_page_again(const std::optional<std::string>& screen) {
    tell_page_it_was_reopened(screen);
    webkit_web_view_load_uri(view_, launch_address_.c_str());
  }

  // The reopened page learns it was before any of its own scripts run, and says so.
  void tell_page_it_was_reopened(const std::optional<std::string>& screen) {
    // Only into the program's own page (WebKit's address patterns cannot name a port).
    std::string source = "if (location.origin === \"" + page_origin() + "\") {";
    source += "window.__QUESK_PAGE_REOPENED__ = true;";
    // The launch address leads to the first screen; the page goes back to the one shown.
    if (screen) source += "if (!location.hash) history.replaceState(null, \"\", \"" + *screen + "\");";
    source += "}";
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), script);
    webkit_user_script_unref(script);
  }

  void offer_restart() {
    restart_offered_ = true;
    GtkWidget* dialog = message_box(GTK_WINDOW(window_), GTK_MESSAGE_WARNING, restart_offer_text, title_,
                                    "Restart the window", std::string("Keep this page"));
    show_message_box(dialog, [this](bool confirmed) {
      restart_offered_ = false;
      if (confirmed && window_) restart_view();
    });
  }

  // A new view in a new context (new page and network processes), at the launch address, on the screen shown.
  void restart_view() {
    core::log_warn(log_target, "the window's page is started afresh");
    const std::optional<std::string> screen = shown_screen();
    gtk_widget_destroy(GTK_WIDGET(view_));
    open_view();
    open_page_again(screen);
    gtk_widget_show_all(window_);
  }

  // The page's screen as its address names it ("#/project/..."), when it is plain enough to write into a script.
  std::optional<std::string> shown_screen() const {
    const char* uri = webkit_web_view_get_uri(view_);
    const std::string address = uri ? uri : "";
    const auto hash = address.find('#');
    if (hash == std::string::npos || !address.starts_with(page_origin() + "/")) return std::nullopt;
    std::string screen = address.substr(hash);
    const bool plain = std::all_of(screen.begin(), screen.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("#/-_.~%=&?:").find(c) != std::string_view::npos;
    });
    if (!plain) return std::nullopt;
    return screen;
  }

  // "http://127.0.0.1:8123" of the launch address "http://127.0.0.1:8123/_open?t=...".
  std::string page_origin() const {
    const auto scheme = launch_address_.find("://");
    const auto path = scheme == std::string::npos ? scheme : launch_address_.find('/', scheme + 3);
    return launch_address_.substr(0, path);
  }

  // WebKit asks for each kind of data the drag offers; only its list of addresses names files.
  void keep_dragged_files(GtkSelectionData* data) {
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    std::vector<fs::path> files;
    for (gchar** uri = uris; *uri; ++uri) {
      // Only local files: a dragged web address names none.
      if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
        files.emplace_back(file);
        g_free(file);
      }
    }
    g_strfreev(uris);
    const std::lock_guard lock(dragged_mutex_);
    dragged_files_ = std::move(files);
  }

  void answer_script_dialog(WebKitScriptDialog* asked) {
    const auto kind = webkit_script_dialog_get_dialog_type(asked);
    const bool question = kind != WEBKIT_SCRIPT_DIALOG_ALERT;
    GtkWidget* dialog = message_box(GTK_WINDOW(window_), question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                    webkit_script_dialog_get_message(asked), title_, "OK",
                                    question ? std::optional<std::string>("Cancel") : std::nullopt);
    GtkWidget* entry = nullptr;
    if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT) {
      entry = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(asked));
      gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
      gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry);
      gtk_widget_show(entry);
    }
    // Answered later, when the user does; the page waits meanwhile.
    webkit_script_dialog_ref(asked);
    show_message_box(dialog, [asked, kind, entry](bool confirmed) {
      if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        // Cancelling leaves the text unset, which the page reads as null.
        if (confirmed) webkit_script_dialog_prompt_set_text(asked, gtk_entry_get_text(GTK_ENTRY(entry)));
      } else if (kind != WEBKIT_SCRIPT_DIALOG_ALERT) {
        webkit_script_dialog_confirm_set_confirmed(asked, confirmed);
      }
      webkit_script_dialog_close(asked);
      webkit_script_dialog_unref(asked);
    });
  }

  GMainLoop* loop_;
  std::string title_;
  std::string user_agent_version_;
  std::optional<std::string> playback_problem_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GdkRGBA background_{};
  std::string launch_address_;
  std::optional<gint64> page_ended_at_;  // monotonic, in microseconds
  bool restart_offered_ = false;
  NativeDialogs dialogs_{title_, window_};
  std::atomic<bool> quit_asked_ = false;
  std::mutex dragged_mutex_;
  std::vector<fs::path> dragged_files_;
};

// GTK's loop for the dialogs alone, while a browser shows the page.
class DialogsOnDisplay final : public DisplayLoop {
 public:
  explicit DialogsOnDisplay(std::string title) : loop_(g_main_loop_new(nullptr, FALSE)), title_(std::move(title)) {}
  ~DialogsOnDisplay() override { g_main_loop_unref(loop_); }

  Dialogs& dialogs() override { return dialogs_; }

  void run() override {
    if (!quit_asked_) g_main_loop_run(loop_);
  }

  void quit() override {
    quit_asked_ = true;
    on_gtk_thread([loop = loop_] { g_main_loop_quit(loop); });
  }

 private:
  GMainLoop* loop_;
  std::string title_;
  GtkWidget* const no_parent_ = nullptr;
  NativeDialogs dialogs_{title_, no_parent_};
  std::atomic<bool> quit_asked_ = false;
};

// GTK's names for the program, given before GTK opens the display.
bool start_gtk(const std::string& title) {
  // The name GTK gives the program where a window names it (the window manager's class).
  g_set_prgname("quesk-desktop");
  g_set_application_name(title.c_str());
  if (gtk_init_check(nullptr, nullptr)) return true;
  core::log_warn(log_target, "the display could not be opened; the page opens in a browser");
  return false;
}

}  // namespace

std::unique_ptr<Window> open_gtk_window(const WindowOptions& options) {
  if (!start_gtk(options.title)) return nullptr;
  return std::make_unique<WebKitWindow>(options, window_background(desktop_color_scheme()));
}

std::unique_ptr<DisplayLoop> open_gtk_dialogs(const std::string& title) {
  if (!start_gtk(title)) return nullptr;
  return std::make_unique<DialogsOnDisplay>(title);
}

}  // namespace quesk::shell

#endif  // QUESK_WEBKIT_WINDOW
