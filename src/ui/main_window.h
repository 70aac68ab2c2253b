// SPDX-License-Identifier: GPL-3.0-or-later
// The main window (ClientWndProc): the frame with its menu and accelerators,
// the control panel as its client area, and one dispatch for menu commands,
// accelerators, the panel's control notifications and the commands and
// notifications that worker threads post through the window port.
#pragma once

#include "ui/panel/panel.h"
#include "ui/port_adapter.h"
#include "ui/user_dialogs.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// What the settings notebook, the help viewer, the About box and the
// spectrum window plug into the main window. Unset hooks do nothing.
struct WindowHooks {
    std::function<void()> settings;                            // Parms: the notebook, modal
    std::function<void()> about;                               // Product information
    std::function<void(int cmd)> help;                         // 298, 399, 300, 301
    std::function<void(int msg, long mp1, long mp2)> spectrum; // notifications to the spectrum window
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` answers boxes and file dialogs (the desktop's own when null);
    // `metrics` replaces the font's units (tests lay the panel out at 8 x 16).
    explicit MainWindow(QWidget* parent = nullptr, UserDialogs* dialogs = nullptr,
                        std::optional<PanelMetrics> metrics = std::nullopt);
    ~MainWindow() override;

    // Selects the radio of the profile, which ends in MANUAL mode.
    void start();
    // Makes `slot` the radio in use, as the radio list does.
    void select_radio(int slot);

    // One dispatch for commands (menu, accelerators, posted commands) and
    // control notifications: the id, the notification code and mp2.
    void wm_command(int id, int code = 0, long mp2 = 0);
    // A notification to the main (or spectrum) window, handled at once.
    void notify(Window to, int msg, long mp1 = 0, long mp2 = 0, const std::string& text = {});

    Panel& panel() { return *panel_; }
    // Puts the spectrum window along the bottom of the panel; it grows with
    // the window.
    void attach_spectrum(QWidget* spectrum);
    QWidget* control(int id) const { return panel_->control(id); }
    QAction* menu_item(int id) const;
    WindowHooks& hooks() { return hooks_; }
    void set_dialogs(UserDialogs* dialogs);
    UserDialogs& dialogs() { return *dialogs_; }

    // The window has agreed to close and asked the message loop to end.
    bool quit_requested() const { return quit_requested_; }
    // How often each notification number was handled.
    int handled(int msg) const;
    QString message_line() const;
    QString field_text(int control) const;
    // Depth of the window's own holds on the engine (0: not held).
    int engine_holds() const;
    // The bulk transfer's progress in the status area.
    QProgressBar* progress_bar() const { return progress_; }
    // The window's port: what waits in its queue.
    PortAdapter& port() { return *port_; }
    // How often a value out of range was refused with a beep.
    int beeps() const;
    // The repeat of a digit held under the mouse (mouse_rpt).
    QTimer* mouse_repeat_timer() const { return repeat_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build_menu();
    void build_accelerators();
    void build_status_area();
    void set_initial_states();

    void handle_port(const PortMessage& m);
    void control_action(const PortMessage& m);
    void show_box(const std::string& text, const std::string& title, MessageBoxStyle style);
    BoxAnswer ask(const QString& text, const QString& title, BoxButtons buttons, BoxIcon icon);

    // Commands.
    void enter_mode(int16_t ndx, bool announce = true);
    void transfer(int id, long mp2);
    bool load_all_agreed();
    void recall();
    void save();
    // Import channels (316) and Export channels (317), main_window_lists.cpp.
    void channel_list(int id);
    void new_dbase(long mp2);
    void logging_file();
    void settings();
    void sort();
    void service_search();
    void clear(int id);
    void show_options();
    void radio_list(int code);
    void scroll_view(int bar, int command, int position = 0);

    // The panel's controls (main_window_controls.cpp).
    void build_controls();
    bool control_command(int id, int code);
    void mouse_rpt();
    bool digit_command(int id);
    void show_channel_tuned();
    void show_channel_view(int32_t channel);
    void show_vfo();
    void file_entry(int id, long value);
    bool key_entry(int id, bool backward, bool tab = false);
    bool close_sequence();
    void set_menu_enabled(int id, bool on);

    // The status area's progress of LOAD ALL, SET ALL and Service Search.
    void begin_progress(const QString& what);
    void show_transfer_progress();
    void poll_service_search();
    void end_progress();

    void place_spectrum();

    QWidget* client_ = nullptr;
    Panel* panel_ = nullptr;
    QWidget* spectrum_ = nullptr;
    std::unique_ptr<PortAdapter> port_;
    DesktopDialogs desktop_dialogs_;
    UserDialogs* dialogs_;
    WindowHooks hooks_;
    std::map<int, QAction*> menu_items_;
    std::map<int, int> handled_;
    ChannelListChoice last_list_; // the channel list imported or exported last
    bool quit_requested_ = false;

    QLabel* progress_label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* progress_stop_ = nullptr;
    QTimer* search_poll_ = nullptr;
    int search_total_ = 0;
    QTimer* repeat_ = nullptr;
    int mouse_id_ = 0;
};
