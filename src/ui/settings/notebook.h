// SPDX-License-Identifier: GPL-3.0-or-later
// The settings notebook "Kestravo Options": a page of common parameters and
// eight radio pages that share one page widget. It edits a working copy of
// the radio slots and the serial device names; only OK writes them back.
#pragma once

#include "ui/settings/radio_parms.h"
#include "ui/settings/serial_ports.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class RecordingGroup;
class QSpinBox;
class QStackedWidget;

constexpr int NOTEBOOK_OK = 356;
constexpr int NOTEBOOK_DEFAULTS = 357;
constexpr int NOTEBOOK_CANCEL = 358;
constexpr int NOTEBOOK_HELP = 359;
constexpr int NOTEBOOK_HELP_PANEL = 2020;

class SettingsNotebook : public QDialog {
    Q_OBJECT
public:
    // The radio choices of the device field come from `ports` (the serial
    // ports present, list_serial_ports()).
    explicit SettingsNotebook(QWidget* parent = nullptr, std::vector<SerialPortInfo> ports = list_serial_ports());

    const parm_set& parms() const { return parm_save_; }
    // Page shown last: 0 the common page, 1..8 a radio page, -1 none yet.
    int last_page() const { return last_page_; }
    // Shows record `radio` (0..7) of the working copy on the radio page.
    void radio_parms_to_dply(int radio);
    // Reads the radio page into record `radio`; nothing for a negative one.
    void radio_parms_from_dply(int radio);
    // The hint line's text for a control's object name; "" when it has none.
    static QString hint_for(const QString& name);

signals:
    // OK wrote the radio slots: the eight names, radio 1 first, for the
    // panel's radio list.
    void radio_names_changed(const QStringList& names);
    // OK set spectrum_bkgnd.
    void spectrum_background_changed();
    // OK named another service database in dbfiledlg.
    void dbase_named();
    // The Help button.
    void help_requested(int panel);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_common_page();
    QWidget* build_radio_page();
    void page_selected(int page);
    void protocol_changed();
    void model_chosen(int index);
    void com_changed();
    void device_text_changed(const QString& text);
    void pace_changed();
    void ok();
    void defaults();
    void watch_hints(QWidget* page);

    parm_set parm_save_{};
    std::array<std::string, 4> com_devices_; // working copy of com_device
    std::vector<SerialPortInfo> ports_;
    int last_page_ = -1;
    int shown_com_ = 0; // port whose device the device field shows

    QListWidget* tabs_;
    QStackedWidget* pages_;
    QLabel* hint_;
    // common page
    QLineEdit* priority_;
    QLineEdit* delay_;
    QLineEdit* resume_;
    QComboBox* colour_;
    QCheckBox* tone_;
    QLineEdit* dbase_;
    RecordingGroup* recording_;
    // radio page
    QLabel* title_;
    QLineEdit* name_;
    QComboBox* protocol_;
    QSpinBox* txadr_;
    QLineEdit* max_channel_;
    QComboBox* origin_;
    QLineEdit* max_freq_;
    QLineEdit* min_freq_;
    QComboBox* baud_;
    QComboBox* com_;
    QComboBox* device_;
    QLabel* device_note_;
    QComboBox* data_bits_;
    QComboBox* stop_bits_;
    QCheckBox* flow_;
    QLineEdit* send_delay_;
    QComboBox* pace_;
    QLineEdit* settle_;
    QComboBox* signal_;
    QFormLayout* radio_rows_;
    QComboBox* model_;      // Hamlib's models, searchable by typing
    QLineEdit* rig_device_; // the Hamlib radio's device or HOST:PORT
};
