// SPDX-License-Identifier: GPL-3.0-or-later
// File > Import channels and Export channels: channel lists of other
// programs into the tables and out of them, with the engine held.
#include "ui/main_window.h"

#include "core/messages.h"
#include "core/state.h"
#include "files/channel_mapping.h"
#include "program/commands.h"
#include "ui/control_ids.h"

#include <QLineEdit>

// Asks for a file, then exports or imports a channel list depending on the command id and reports
// the outcome in a message box; an import that took channels first notifies the main window and
// the spectrum to show them.
void MainWindow::channel_list(int id)
{
    // A local object, so it lives through the dialog, the file work and the closing message,
    // whichever return is taken.
    EngineHold hold;
    const bool import = id == CMD_IMPORT_CHANNELS;
    auto chosen = dialogs_->choose_channel_list(this, import ? FileUse::Open : FileUse::Save, last_list_);
    // With no choice made, last_list_ stays as it was, and the next dialog is given the earlier
    // choice again.
    if (!chosen) return;
    last_list_ = *chosen;
    const std::string path = chosen->path.toLocal8Bit().toStdString();
    if (!import) {
        unsigned written = 0;
        std::string error;
        bool ok = export_channel_file(chosen->format, path, written, error);
        ask(QString::fromStdString(ok ? std::to_string(written) + " channels written to " + path : error),
            QStringLiteral("Export channels"), BoxButtons::Ok, ok ? BoxIcon::None : BoxIcon::Warning);
        return;
    }
    ImportOptions options;
    options.start = chosen->start;
    options.replace = chosen->replace;
    ImportSummary s = import_channel_file(chosen->format, path, options);
    if (s.imported) {
        notify(Window::Main, UM_SHOW_TABLES);
        notify(Window::Spectrum, UM_SPECTRUM_REDRAW);
    }
    if (s.priority >= 0)
        panel_->control_as<QLineEdit>(CTL_PRIORITY_CHANNEL)->setText(QString::asprintf("%4i", int(priority)));
    ask(QString::fromStdString(import_summary_text(s)), QStringLiteral("Import channels"), BoxButtons::Ok,
        s.error.empty() ? BoxIcon::None : BoxIcon::Warning);
}
