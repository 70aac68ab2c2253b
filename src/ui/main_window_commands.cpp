// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: modes and bulk transfers, the file, database
// and clear commands, and the close sequence. What a command does to the
// shared state is program/commands'; the window asks, runs it and draws.
// Every command that changes data a mode thread uses holds the engine while
// it does, on every path.
#include "ui/main_window.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "files/chansort.h"
#include "files/dbase.h"
#include "files/freqfile.h"
#include "os/thread.h"
#include "program/commands.h"
#include "program/startup.h"
#include "radio/radio.h"
#include "ui/control_ids.h"
#include "ui/views/table_views.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

void copy_name(file_dialog& record, const QString& name)
{
    std::snprintf(record.name, FILE_NAME_LEN, "%s", name.toLocal8Bit().constData());
}

QString name_of(const file_dialog& record)
{
    return QString::fromLocal8Bit(record.name);
}

} // namespace

void MainWindow::wm_command(int id, int code, long mp2)
{
    switch (id) {
    case CMD_MANUAL:
    case CMD_SCAN:
    case CMD_SEARCH:
        enter_mode(int16_t(id - CMD_MANUAL));
        break;
    case CMD_LOAD_ALL:
    case CMD_SET_ALL:
        transfer(id, mp2);
        break;
    case CMD_MEMORY_SOURCE:
        toggle_memory_source();
        show_options();
        break;
    case CMD_ENTER_PRIORITY:
    case CMD_ENTER_FREQUENCY:
    case CMD_ENTER_CHANNEL:
    case CMD_SET_MODULATION:
        file_entry(id, mp2);
        break;
    case CTL_RADIO_LIST:
        radio_list(code);
        break;
    case CMD_RECALL:
        recall();
        break;
    case CMD_SAVE:
        save();
        break;
    case CMD_IMPORT_CHANNELS:
    case CMD_EXPORT_CHANNELS:
        channel_list(id);
        break;
    case CMD_NEW_DBASE:
        new_dbase(mp2);
        break;
    case CMD_LOGGING_FILE:
        logging_file();
        break;
    case CMD_QUIT:
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case CMD_PARMS:
        settings();
        break;
    case CMD_HELP_USING:
    case CMD_HELP_GENERAL:
    case CMD_HELP_KEYS:
    case CMD_HELP_INDEX:
    case CMD_HELP_FIRST_STEPS:
        if (hooks_.help) hooks_.help(id);
        break;
    case CMD_ABOUT:
        if (hooks_.about) hooks_.about();
        break;
    case CMD_SORT:
        sort();
        break;
    case CMD_CHANNEL_BACK:
    case CMD_CHANNEL_ON:
        scroll_view(CTL_CHANNEL_VIEW_BAR, id == CMD_CHANNEL_BACK ? SB_LINEUP : SB_LINEDOWN);
        break;
    case CMD_SCAN_BANK_BACK:
    case CMD_SCAN_BANK_ON:
        scroll_view(CTL_SCAN_VIEW_BAR, id == CMD_SCAN_BANK_BACK ? SB_LINEUP : SB_LINEDOWN);
        break;
    case CMD_SEARCH_BANK_BACK:
    case CMD_SEARCH_BANK_ON:
        scroll_view(CTL_SEARCH_VIEW_BAR, id == CMD_SEARCH_BANK_BACK ? SB_LINEUP : SB_LINEDOWN);
        break;
    case CMD_SERVICE_SEARCH:
        service_search();
        break;
    case CMD_CLEAR_SERVICE:
    case CMD_CLEAR_COUNTS:
    case CMD_CLEAR_TIMES:
    case CMD_CLEAR_SIGNAL:
    case CMD_CLEAR_ALL_DATA:
        clear(id);
        break;
    default: // the panel's other controls
        control_command(id, code);
        break;
    }
}

// ---- modes ----

void MainWindow::enter_mode(int16_t ndx, bool announce)
{
    ::enter_mode(ndx, announce);
    if (auto* button = panel_->control_as<QAbstractButton>(CMD_MANUAL + ndx)) button->setChecked(true);
    end_progress();
}

// LOAD ALL (103) and SET ALL (104). The same command while its transfer runs
// ends it: a second press stops it early, the transfer's own command says it
// has finished. Either way the program goes back to the mode it was in; a
// transfer that finished keeps its own word on the message line.
void MainWindow::transfer(int id, long mp2)
{
    const auto ndx = int16_t(id - CMD_MANUAL);
    if (!transfer_running(ndx)) {
        if (mp2 == TRANSFER_DONE) return; // that transfer was already ended another way
        if (id == CMD_SET_ALL &&
            ask(QStringLiteral("ALL RADIO MEMORIES WILL BE OVERWRITTEN!"), QStringLiteral("Set All"),
                BoxButtons::OkCancel, BoxIcon::Warning) != BoxAnswer::Ok)
            return;
        if (id == CMD_LOAD_ALL && !load_all_agreed()) return;
        start_transfer(ndx);
        begin_progress(id == CMD_LOAD_ALL ? QStringLiteral("Load All") : QStringLiteral("Set All"));
        show_transfer_progress();
        return;
    }
    end_transfer(mp2 != TRANSFER_DONE);
    if (auto* button = panel_->control_as<QAbstractButton>(CMD_MANUAL + last_scan_mode)) button->setChecked(true);
    end_progress();
}

// LOAD ALL replaces the channels of the radio's range: when any of them
// holds data, the user is asked first, told which and how many.
bool MainWindow::load_all_agreed()
{
    const int first = std::max(0, int(radio_memory_min));
    const int last = std::min(CHANNEL_COUNT - 1, int(radio_memory_max));
    int held = 0;
    for (int c = first; c <= last; ++c)
        if (frequency[c] != 0 || service[c].load()) ++held;
    if (held == 0) return true;
    const QString text = QStringLiteral("%1 of the channels %2 to %3 hold data. LOAD ALL WILL OVERWRITE THEM "
                                        "with the radio's memories: frequencies, modes, service texts and counts.")
                             .arg(held)
                             .arg(first, 4, 10, QLatin1Char('0'))
                             .arg(last, 4, 10, QLatin1Char('0'));
    return ask(text, QStringLiteral("Load All"), BoxButtons::OkCancel, BoxIcon::Warning) == BoxAnswer::Ok;
}

// The option check boxes and the memory source button, from the state.
void MainWindow::show_options()
{
    const std::pair<int, bool> checks[] = {{CTL_MEM_SYNC, db_track_on != 0}, {CTL_PRIORITY, priority_on != 0},
                                           {CTL_BANKS_ON, bankmode != 0},    {CTL_RESUME, resume_on != 0},
                                           {CTL_ACK, ack != 0},              {CTL_LOGGING, logging != 0}};
    for (auto [id, on] : checks) panel_->control_as<QAbstractButton>(id)->setChecked(on);
    panel_->control_as<QAbstractButton>(CMD_MEMORY_SOURCE)
        ->setText(memory_select ? QStringLiteral("Computer") : QStringLiteral("Radio"));
}

void MainWindow::radio_list(int code)
{
    if (code != LN_SELECTED) return;
    int slot = panel_->control_as<QComboBox>(CTL_RADIO_LIST)->currentIndex();
    if (slot >= 0 && slot != radio_select) select_radio(slot);
    freq_to_dply(*panel_);
    scan_to_dply(*panel_);
    search_to_dply(*panel_);
}

// ---- files ----

void MainWindow::recall()
{
    EngineHold hold;
    if (data_changed) {
        BoxAnswer a = ask(QStringLiteral("DATA CHANGED. SAVE BEFORE LOADING NEW FILE?"), QStringLiteral("File Recall"),
                          BoxButtons::YesNoCancel, BoxIcon::Query);
        if (a == BoxAnswer::Cancel) return;
        if (a == BoxAnswer::Yes) wm_command(CMD_SAVE);
    }
    auto chosen = dialogs_->choose_file(this, FileKind::Frequency, FileUse::Open, name_of(filedlg));
    if (!chosen) return;
    if (readfile(chosen->toLocal8Bit().constData()) == READ_OK) {
        copy_name(filedlg, *chosen); // the file Save offers, and the next start reads
        file_count = 0;
        notify(Window::Main, UM_SHOW_TABLES);
        notify(Window::Spectrum, UM_SPECTRUM_REDRAW);
    }
}

void MainWindow::save()
{
    EngineHold hold;
    // The file read last is offered, and a new file takes its layout.
    const QByteArray loaded = QByteArray(filedlg.name);
    auto chosen = dialogs_->choose_file(this, FileKind::Frequency, FileUse::Save, name_of(filedlg));
    if (!chosen) return;
    copy_name(filedlg, *chosen);
    if (writefile(filedlg.name, loaded.constData()) != WRITE_OK)
        ask(QStringLiteral("Bad return from file write"), QStringLiteral("Error"), BoxButtons::Ok, BoxIcon::Warning);
}

// 308. The frequency file's DBNAME posts it with DBASE_NAME_GIVEN in the high
// half of mp2, having put the name into dbfiledlg: no dialog then.
void MainWindow::new_dbase(long mp2)
{
    EngineHold hold;
    if ((mp2 >> 16) != DBASE_NAME_GIVEN) {
        // An existing database is opened; a new name makes an empty one.
        auto chosen = dialogs_->choose_file(this, FileKind::Database, FileUse::Save, name_of(dbfiledlg));
        if (!chosen) return;
        if (!QFileInfo::exists(*chosen)) {
            const std::string error = dbase_create_empty(chosen->toStdString());
            if (!error.empty()) {
                ask(QString::fromStdString(error), QStringLiteral("New DBASE file"), BoxButtons::Ok, BoxIcon::Warning);
                return;
            }
            display_message("New service database " + chosen->toStdString() + " made");
        }
        copy_name(dbfiledlg, *chosen);
    }
    new_dbase_file();
}

void MainWindow::logging_file()
{
    EngineHold hold;
    auto chosen = dialogs_->choose_file(this, FileKind::Log, FileUse::Save, name_of(logfiledlg));
    if (chosen) copy_name(logfiledlg, *chosen);
}

void MainWindow::settings()
{
    if (!hooks_.settings) return;
    hooks_.settings();
    select_radio(radio_select);
}

// ---- database ----

void MainWindow::sort()
{
    sort_channels();
    freq_to_dply(*panel_);
}

void MainWindow::service_search()
{
    if (start_service_search() == 0) return;
    data_changed = 1;
    search_total_ = 0;
    begin_progress(QStringLiteral("Service Search"));
    progress_stop_->hide(); // the look-ups run in the database thread to their end
    search_poll_->start();
}

// The Clear submenu.
void MainWindow::clear(int id)
{
    clear_command(id);
    freq_to_dply(*panel_);
}

// ---- closing ----

// True when the program may end: nothing to save, or the user said Yes (the
// file is saved first, whatever the file dialog answers) or No.
bool MainWindow::close_sequence()
{
    if (!data_changed) return true;
    BoxAnswer a = ask(QStringLiteral("DATA CHANGED. SAVE BEFORE EXIT?"), QStringLiteral("Program Exit"),
                      BoxButtons::YesNoCancel, BoxIcon::Query);
    if (a == BoxAnswer::Cancel) return false;
    if (a == BoxAnswer::Yes) wm_command(CMD_SAVE);
    return true;
}

// ---- progress in the status area ----

void MainWindow::begin_progress(const QString& what)
{
    progress_label_->setText(what);
    progress_->setRange(0, 0);
    progress_label_->show();
    progress_->show();
    progress_stop_->show();
    progress_stop_->disconnect();
    if (load_mode_save != 0) {
        const int id = load_mode_save;
        connect(progress_stop_, &QPushButton::clicked, this, [this, id] { wm_command(id); });
    }
}

// Channel n of N of the running LOAD ALL or SET ALL.
void MainWindow::show_transfer_progress()
{
    const int first = radio_memory_min, last = radio_memory_max;
    const int total = last >= first ? last - first + 1 : 0;
    const int done = std::clamp(int(memory_channel) - first + 1, 0, total);
    progress_->setRange(0, total);
    progress_->setValue(done);
    progress_->setFormat(QStringLiteral("channel %1 of %2").arg(done).arg(total));
}

// The look-ups the database thread still has to answer.
void MainWindow::poll_service_search()
{
    const int pending = int(dbase_queue.pending());
    search_total_ = std::max(search_total_, pending);
    if (!os_thread_running(search_thread_id) && pending == 0) {
        search_poll_->stop();
        end_progress();
        return;
    }
    if (load_mode_save != 0) return; // the transfer has the status area
    progress_->setRange(0, std::max(search_total_, 1));
    progress_->setValue(search_total_ - pending);
    progress_->setFormat(QStringLiteral("%1 of %2 looked up").arg(search_total_ - pending).arg(search_total_));
}

void MainWindow::end_progress()
{
    if (load_mode_save != 0 || search_poll_->isActive()) return; // still at work
    progress_label_->hide();
    progress_->hide();
    progress_stop_->hide();
}
