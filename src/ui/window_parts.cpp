// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_parts.h"

#include "core/messages.h"
#include "core/state.h"
#include "ui/help/about_box.h"
#include "ui/main_window.h"
#include "ui/settings/notebook.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

// Creates the spectrum feed, attaches its window to the main window and fills the hooks through
// which the main window reaches the spectrum, settings, help and About box. The hooks capture
// `this`, so the destructor empties them before the members go. The settings notebook reports
// changes by signals, which are passed on to the radio list, the spectrum and help while it is
// still open.
WindowParts::WindowParts(MainWindow& window, const QString& help_library) : window_(window), help_(help_library)
{
    Panel& panel = window.panel();
    const PanelMetrics m = panel.metrics();
    spectrum_ = std::make_unique<SpectrumFeed>(m.cx, m.cy, &panel);
    SpectrumWindow* spectrum = spectrum_->window();
    window.attach_spectrum(spectrum);
    panel.attach_hint(spectrum->plot(), 243);
    for (int n = 0; n < 5; ++n) panel.attach_hint(spectrum->plot()->label(n), 245 + n);

    WindowHooks& hooks = window.hooks();
    hooks.spectrum = [this](int msg, long, long) { spectrum_->deliver(msg); };
    hooks.settings = [this] { settings(); };
    hooks.help = [this](int cmd) { help_.help_command(cmd); };
    hooks.about = [this] { run_about_box(&window_); };
}

WindowParts::~WindowParts()
{
    WindowHooks& hooks = window_.hooks();
    // Replaces the whole set, so that no hook still points to this object.
    hooks = WindowHooks{};
    help_.destroy_help_instance();
}

void WindowParts::init_help()
{
    help_.init_help(&window_);
}

// Parms: the notebook, modal; the main window selects the radio again
// afterwards, whatever the answer.
void WindowParts::settings()
{
    // Lives only for this call; the connections to it end with it.
    SettingsNotebook notebook(&window_);
    QObject::connect(&notebook, &SettingsNotebook::radio_names_changed, &notebook,
                     [this](const QStringList& names) { refill_radio_list(names); });
    QObject::connect(&notebook, &SettingsNotebook::spectrum_background_changed, &notebook,
                     [this] { spectrum_->background_changed(); });
    QObject::connect(&notebook, &SettingsNotebook::help_requested, &help_, &HelpManager::display_panel);
    // Only noted while the notebook is open. The command is sent after exec() returns, and once,
    // however often the signal came.
    bool dbase_named = false;
    QObject::connect(&notebook, &SettingsNotebook::dbase_named, &notebook, [&dbase_named] { dbase_named = true; });
    notebook.exec();
    // The database is opened as File > New DBASE file opens a named one.
    if (dbase_named) window_.wm_command(CMD_NEW_DBASE, 0, long(DBASE_NAME_GIVEN) << 16);
}

void WindowParts::refill_radio_list(const QStringList& names)
{
    auto* list = window_.panel().control_as<QComboBox>(CTL_RADIO_LIST);
    if (!list) return;
    // Clearing and refilling would otherwise emit index changes as if the user had chosen a radio.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const QString& name : names) list->addItem(name.trimmed());
    // clear() dropped the selection, so the current radio is selected again.
    list->setCurrentIndex(radio_select);
}
