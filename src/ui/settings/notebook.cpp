// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/notebook.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "os/serial_device.h"
#include "program/recording.h"
#include "radio/drivers.h"
#include "radio/hamlib_rig.h"
#include "ui/control_ids.h"
#include "ui/settings/recording_group.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <bit>
#include <cstdlib>

namespace {

// The hint line's texts by control id.
// clang-format off
const std::map<QString, QString> hints = {
    {"ctl356", "Save the current settings and return to program"},
    {"ctl357", "Set settings to defaults"},
    {"ctl358", "Return to program and ignore changes"},
    {"ctl361", "Set a name for this radio"},
    {"ctl362", "Set the COM port to use for this radio"},
    {"ctl363", "Set the BAUD rate for this radio"},
    {"ctl364", "Set the type of protocol for this radio"},
    {"ctl365", "Set address of an ICOM radio"},
    {"ctl366", "Set maximum channel number for radio"},
    {"ctl367", "Set minimum channel number for radio"},
    {"ctl368", "Toggle use of serial port flow control"},
    {"ctl369", "Select data bits for serial port"},
    {"ctl370", "Select stop bits for serial port"},
    {"ctl371", "Maximum frequency this radio can tune"},
    {"ctl372", "Minimum frequency this radio can tune"},
    {"ctl373", "Select hardware or software signal detection"},
    {"ctl374", "Set delay (ms) between characters sent to radio"},
    {"ctl378", "Select color for SPECTRUM display background"},
    {"ctl380", "Set time (in seconds) for delay after squelch"},
    {"ctl381", "Set time (in seconds) between priority checks"},
    {"ctl382", "Set time (in seconds) for resume from signal"},
    {"dbname", "Name the service database of descriptions (empty: none)"},
    {"comdev", "Set the serial device of this COM port (shared by every radio on it)"},
    {"linkpace", "Go on as soon as the radio answers, or wait fixed pauses after every command"},
    {"settle", "Set time (ms, 0 to 1000) a retuned radio's squelch needs to tell of the new frequency"},
};
// clang-format on

// The radio address as two hexadecimal digits, "01" to "fe".
class HexSpin : public QSpinBox {
public:
    // Base 16 applies to typing as well as display, so "94" entered here is the value 148.
    explicit HexSpin(QWidget* parent) : QSpinBox(parent)
    {
        setRange(1, 254);
        setDisplayIntegerBase(16);
    }

protected:
    // The base class would drop the leading zero; with this, 10 shows as "0a".
    QString textFromValue(int value) const override { return QString::asprintf("%02x", value); }
};

// Names a widget after its control id and hands the same pointer back, so a widget can be created,
// named and stored in one expression. The name is also the key into hints, so a widget without it
// shows no hint.
template <typename T>
T* named(T* widget, int id)
{
    widget->setObjectName(control_name(id));
    return widget;
}

// Digits only (channel numbers, times) or digits with one decimal point
// (frequencies), as the panel's entry fields take them.
QLineEdit* number_field(int id, int limit, bool decimal)
{
    auto* field = named(new QLineEdit, id);
    field->setMaxLength(limit);
    // The pattern also accepts an empty field, so whoever reads the text must cope with that. The
    // validator is a child of the field and goes with it.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(decimal ? "[0-9]*\\.?[0-9]*" : "[0-9]*"), field));
    const QFontMetrics fm(field->font());
    // Sized in digits of the field's own font: a limit of 4 gives a field between 6 and 8 zeros
    // wide.
    field->setMinimumWidth(fm.horizontalAdvance(QString(limit + 2, '0')));
    field->setMaximumWidth(fm.horizontalAdvance(QString(limit + 4, '0')));
    return field;
}

QComboBox* choice(int id, const QStringList& texts)
{
    auto* box = named(new QComboBox, id);
    box->addItems(texts);
    return box;
}

// An empty field reads as 0. Four digits at most keep the value to 9999, so the callers' step from
// seconds to milliseconds ends at 9,999,000 and fits 32 bits.
int field_number(const QLineEdit* field)
{
    return field->text().left(4).toInt();
}

// One above Qt::UserRole, which QComboBox itself uses for an item's data.
constexpr int NOTE_ROLE = Qt::UserRole + 1;

// The device list shows beside each path where it leads and why it cannot
// be used; choosing an entry takes its path alone.
class DeviceItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call has to come first, because it fills the option's text from the model and would
    // overwrite the note. The note is added to the drawn text alone; the item keeps its bare path,
    // and that is what lands in the edit line.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every path starts in the same column, marked or not.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
        const QString note = index.data(NOTE_ROLE).toString();
        if (!note.isEmpty()) option->text += "   (" + note + ")";
    }
};

// A radio page's entry in the list: its number and the slot's name.
QString tab_text(int radio, const char* name)
{
    // A name of blanks counts as no name, so slot 0 shows "Radio 1", or "Radio 1: Base" when named
    // Base. The name is inserted last, so a "%1" inside it is not taken for a place marker.
    const QString shown = QString::fromLatin1(name).trimmed();
    return shown.isEmpty() ? QString("Radio %1").arg(radio + 1) : QString("Radio %1: %2").arg(radio + 1).arg(shown);
}

// COM ports count from 1 and the system's ttyS devices from 0, so port 1 is /dev/ttyS0.
QString default_device(int port)
{
    return QString("/dev/ttyS%1").arg(port - 1);
}

} // namespace

// Builds both pages, then the list and buttons, and connects the page signal last. The radio slots
// and COM devices are edited in parm_save_ and com_devices_, and ok() is what carries them to the
// program's settings.
SettingsNotebook::SettingsNotebook(QWidget* parent, std::vector<SerialPortInfo> ports)
    : QDialog(parent), ports_(std::move(ports))
{
    setObjectName(control_name(320));
    setWindowTitle("Kestravo Options");
    setModal(true);
    // Override cursors are stacked, so this needs the matching restore at the end; a return added
    // in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    pages_ = new QStackedWidget;
    pages_->addWidget(build_common_page());
    pages_->addWidget(build_radio_page());

    // Has to run before the list is filled, as the entries take their names from parm_save_.
    init_parms(parm_save_);
    tabs_ = named(new QListWidget, 360);
    tabs_->addItem("common parms");
    // Row 0 is the common page, so radio n sits at row n + 1. The page methods rely on this offset
    // when they subtract 1.
    for (int n = 0; n < RADIO_SLOTS; ++n) tabs_->addItem(tab_text(n, parm_save_[size_t(n)].name));
    // Leaves room beyond the widest entry, because entries are rewritten when a radio is renamed.
    tabs_->setFixedWidth(tabs_->sizeHintForColumn(0) + 2 * tabs_->frameWidth() +
                         fontMetrics().averageCharWidth() * (3 + RADIO_NAME_LEN / 3));

    hint_ = named(new QLabel, 349);
    auto* buttons = new QDialogButtonBox;
    auto add_button = [&](int id, const QString& text, QDialogButtonBox::ButtonRole role) {
        auto* b = named(buttons->addButton(text, role), id);
        // The buttons lie outside the pages, where watch_hints() does not reach, so each gets the
        // hint filter here.
        b->installEventFilter(this);
        return b;
    };
    QPushButton* ok_button = add_button(NOTEBOOK_OK, "OK", QDialogButtonBox::AcceptRole);
    QPushButton* defaults_button = add_button(NOTEBOOK_DEFAULTS, "Defaults", QDialogButtonBox::ResetRole);
    QPushButton* cancel_button = add_button(NOTEBOOK_CANCEL, "Cancel", QDialogButtonBox::RejectRole);
    QPushButton* help_button = add_button(NOTEBOOK_HELP, "Help", QDialogButtonBox::HelpRole);
    ok_button->setDefault(true);

    auto* body = new QHBoxLayout;
    body->addWidget(pages_, 1);
    body->addWidget(tabs_);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(body, 1);
    outer->addWidget(hint_);
    outer->addWidget(buttons);

    // Filled before the page signal is connected: the first page turn below
    // is the notebook showing its first page.
    for (int port = 1; port <= SERIAL_PORTS; ++port) com_devices_[size_t(port - 1)] = com_device[port - 1];
    connect(tabs_, &QListWidget::currentRowChanged, this, &SettingsNotebook::page_selected);
    connect(ok_button, &QPushButton::clicked, this, &SettingsNotebook::ok);
    // The button's id becomes the dialog's result code, which lets the caller tell how the
    // notebook was closed.
    connect(cancel_button, &QPushButton::clicked, this, [this] { done(NOTEBOOK_CANCEL); });
    connect(defaults_button, &QPushButton::clicked, this, &SettingsNotebook::defaults);
    connect(help_button, &QPushButton::clicked, this, [this] { emit help_requested(NOTEBOOK_HELP_PANEL); });
    tabs_->setCurrentRow(0);
    resume_->setFocus();
    QApplication::restoreOverrideCursor();
}

// Shows the shared settings as they stand now. Its widgets hold the edits by themselves until ok()
// reads them, so turning pages needs no saving step for this page.
QWidget* SettingsNotebook::build_common_page()
{
    auto* page = named(new QWidget, 322);
    auto* title = new QLabel("Common Parameters");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    priority_ = number_field(381, 4, false);
    delay_ = number_field(380, 4, false);
    resume_ = number_field(382, 4, false);
    QStringList colours;
    for (const char* c : spec_color) colours << c;
    colour_ = choice(378, colours);
    colour_->setCurrentIndex(spec_color_entry(spectrum_bkgnd));
    tone_ = named(new QCheckBox("Tone Decode enable"), 383);
    tone_->setChecked(tone_enable != 0);
    dbase_ = new QLineEdit(QString::fromLocal8Bit(dbfiledlg.name));
    dbase_->setObjectName("dbname");
    // One less than the buffer size, leaving room for the terminating zero.
    dbase_->setMaxLength(FILE_NAME_LEN - 1);
    dbase_->setPlaceholderText("none");
    dbase_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    auto* choose = new QPushButton("Choose...");
    choose->setObjectName("dbname_choose");
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, "Service database", dbase_->text(),
                                                          "dBASE files (*.dbf);;All files (*)");
        // A cancelled file dialog returns an empty name, which must not wipe the one already
        // entered.
        if (!name.isEmpty()) dbase_->setText(name);
    });

    auto* form = new QFormLayout;
    auto seconds = [](QLineEdit* field) {
        auto* row = new QHBoxLayout;
        field->setAlignment(Qt::AlignRight);
        row->addWidget(field);
        row->addWidget(new QLabel("seconds"));
        row->addStretch(1);
        return row;
    };
    form->addRow("priority", seconds(priority_));
    form->addRow("delay", seconds(delay_));
    form->addRow("resume", seconds(resume_));
    auto* colour_row = new QHBoxLayout;
    colour_row->addWidget(colour_);
    colour_row->addStretch(1);
    form->addRow("Spectrum background", colour_row);
    form->addRow(QString(), tone_);
    auto* dbase_row = new QHBoxLayout;
    dbase_row->addWidget(dbase_, 1);
    dbase_row->addWidget(choose);
    form->addRow("Service database", dbase_row);
    auto* column = new QVBoxLayout(page);
    column->addWidget(title);
    column->addLayout(form);
    recording_ = new RecordingGroup;
    column->addWidget(recording_);
    column->addStretch(1);

    // Negative settings show as 0, since the field takes digits alone. The resume time is kept in
    // seconds, while the other two are in milliseconds and are divided down: a delay of 2500 shows
    // as 2.
    resume_->setText(QString::number(std::max<int32_t>(resume_interval, 0)));
    delay_->setText(QString::number(std::max<int32_t>(scan_delay, 0) / 1000));
    priority_->setText(QString::number(std::max<int32_t>(priority_interval, 0) / 1000));
    // Comes after the layouts are in place, because adding the rows is what makes the fields
    // children of the page, and the search for hint widgets walks those children.
    watch_hints(page);
    return page;
}

// One page serves every radio slot. It is built without a slot's values; radio_parms_to_dply()
// fills it whenever a radio is selected in the list.
QWidget* SettingsNotebook::build_radio_page()
{
    auto* page = named(new QWidget, 321);
    title_ = named(new QLabel, 330);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);

    name_ = named(new QLineEdit, 361);
    name_->setMaxLength(RADIO_NAME_LEN - 1);
    QStringList texts;
    // The position in this list is what a slot stores as its protocol, so the choices must stay in
    // the order of radio_drivers. The baud rates below work the same way.
    for (const radio_driver& d : radio_drivers) texts << d.display_name;
    protocol_ = choice(364, texts);
    txadr_ = named(new HexSpin(nullptr), 365);
    max_channel_ = number_field(366, 4, false);
    origin_ = choice(367, {"0", "1"});
    max_freq_ = number_field(371, 10, true);
    min_freq_ = number_field(372, 10, true);
    texts.clear();
    for (uint16_t b : baud_rates) texts << QString::number(b);
    baud_ = choice(363, texts);
    // Index 0 means no serial port, and 1 to 4 are the port numbers themselves, so the index is
    // stored in the slot unchanged.
    com_ = choice(362, {"LOCAL", "Com 1", "Com 2", "Com 3", "Com 4"});
    device_ = new QComboBox;
    device_->setObjectName("comdev");
    device_->setEditable(true);
    // A path typed by hand stays in the edit line and does not become an entry of the device list.
    device_->setInsertPolicy(QComboBox::NoInsert);
    device_->setMinimumContentsLength(22);
    device_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    int popup_width = 0;
    for (const SerialPortInfo& port : ports_) {
        const QString problem = QString::fromStdString(serial_port_note(port));
        QStringList note;
        if (!port.target.empty()) note << QString::fromStdString("\u2192 " + port.target);
        if (!problem.isEmpty()) note << problem;
        device_->addItem(problem.isEmpty() ? QIcon() : warning, QString::fromStdString(port.path));
        // Builds the text the way DeviceItemDelegate draws it, so that the popup can be made wide
        // enough. A change to the wording or spacing there belongs here too.
        const QString shown = device_->itemText(device_->count() - 1) + "   (" + note.join(", ") + ")";
        popup_width = std::max(popup_width, device_->fontMetrics().horizontalAdvance(shown));
        device_->setItemData(device_->count() - 1, note.join(", "), NOTE_ROLE);
        device_->setItemData(device_->count() - 1, note.join(", "), Qt::ToolTipRole);
    }
    device_->setItemDelegate(new DeviceItemDelegate(device_));
    device_->view()->setMinimumWidth(popup_width + device_->iconSize().width() + 4 * fontMetrics().averageCharWidth());
    device_note_ = new QLabel;
    device_note_->setObjectName("comdev_note");
    device_note_->setWordWrap(true);
    data_bits_ = choice(369, {"7", "8"});
    stop_bits_ = choice(370, {"1", "2"});
    flow_ = named(new QCheckBox("Flow Control"), 368);
    send_delay_ = number_field(374, 4, false);
    texts.clear();
    // The order matters here as well: a choice's index is the number of its bit in a driver's
    // signal_choices.
    for (const char* s : signal_text) texts << s;
    signal_ = choice(373, texts);
    pace_ = new QComboBox;
    pace_->setObjectName("linkpace");
    // The pace value travels as item data, so the code reads that and does not depend on the order
    // of the two entries.
    pace_->addItem("As fast as the radio answers", PACE_FAST);
    pace_->addItem("Fixed pauses", PACE_FIXED);
    settle_ = number_field(0, 4, false);
    // Replaces the name that number_field() derived from id 0, because the hint for this field is
    // filed under "settle".
    settle_->setObjectName("settle");

    // A Hamlib radio: its model, found by typing part of its maker, name or
    // number, and its device or the HOST:PORT of a rigctl server.
    model_ = new QComboBox;
    model_->setObjectName("hamlib_model");
    model_->setEditable(true);
    model_->setInsertPolicy(QComboBox::NoInsert);
    // Each entry carries its model number as data. The slot stores that number and not the list
    // position, so a different set of models does not shift the choice.
    for (const hamlib_model& m : hamlib_models())
        model_->addItem(QString::asprintf("%d  %s %s", m.number, m.maker.c_str(), m.name.c_str()), m.number);
    model_->completer()->setFilterMode(Qt::MatchContains);
    model_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    model_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    rig_device_ = new QLineEdit;
    rig_device_->setObjectName("hamlib_device");
    rig_device_->setMaxLength(RADIO_DEVICE_LEN - 1);
    rig_device_->setPlaceholderText("/dev/ttyUSB0, or HOST:PORT with model 2");

    auto* radio = new QGroupBox("Radio");
    auto* left = new QFormLayout(radio);
    // Kept because protocol_changed() shows and hides the Hamlib rows through the layout, which
    // takes the label along with the field.
    radio_rows_ = left;
    left->addRow("radio Name", name_);
    left->addRow("radio type", protocol_);
    left->addRow("Hamlib model", model_);
    left->addRow("Hamlib device", rig_device_);
    left->addRow("Txadr", txadr_);
    left->addRow("Max Channel", max_channel_);
    left->addRow("Origin", origin_);
    left->addRow("Max Frequency", max_freq_);
    left->addRow("Min Frequency", min_freq_);
    left->addRow("Signal Detect", signal_);
    auto* port = new QGroupBox("Serial port");
    auto* right = new QFormLayout(port);
    right->addRow("com port", com_);
    right->addRow("device", device_);
    right->addRow(QString(), device_note_);
    right->addRow("baud rate", baud_);
    right->addRow("Data Bits", data_bits_);
    right->addRow("Stop Bits", stop_bits_);
    right->addRow(QString(), flow_);
    right->addRow("Send Delay", send_delay_);
    right->addRow("Link pace", pace_);
    right->addRow("Settle time (ms)", settle_);
    auto* columns = new QHBoxLayout;
    columns->addWidget(radio, 1);
    columns->addWidget(port, 1);
    auto* column = new QVBoxLayout(page);
    column->addWidget(title_);
    column->addLayout(columns);
    column->addStretch(1);

    // Connected after the boxes are filled: adding the first item to an empty box already changes
    // its index, and the slots would run on a half-built page.
    connect(protocol_, &QComboBox::currentIndexChanged, this, &SettingsNotebook::protocol_changed);
    // activated comes from the user's choice alone. With currentIndexChanged, loading a slot would
    // also call model_chosen() and could replace the slot's saved ranges.
    connect(model_, &QComboBox::activated, this, &SettingsNotebook::model_chosen);
    connect(com_, &QComboBox::currentIndexChanged, this, &SettingsNotebook::com_changed);
    connect(device_, &QComboBox::editTextChanged, this, &SettingsNotebook::device_text_changed);
    connect(pace_, &QComboBox::currentIndexChanged, this, &SettingsNotebook::pace_changed);
    watch_hints(page);
    return page;
}

// Installs the filter on just those widgets of the page whose object name has an entry in hints.
void SettingsNotebook::watch_hints(QWidget* page)
{
    for (QWidget* w : page->findChildren<QWidget*>())
        if (hints.count(w->objectName())) w->installEventFilter(this);
}

// A name without an entry gives an empty string, which clears the hint line.
QString SettingsNotebook::hint_for(const QString& name)
{
    auto it = hints.find(name);
    return it == hints.end() ? QString() : it->second;
}

bool SettingsNotebook::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing reacts to the pointer leaving, so a hint stays until another watched widget is
    // entered. The event is passed on, and the widget behaves as usual.
    if (event->type() == QEvent::Enter) hint_->setText(hint_for(watched->objectName()));
    return QDialog::eventFilter(watched, event);
}

// Turning a page first puts the fields of the radio being left into its slot, then loads the new
// one. The order matters because all radios share the same widgets: loading first would overwrite
// the edits. Going from row 3 to row 5 saves slot 2 and loads slot 4.
void SettingsNotebook::page_selected(int page)
{
    if (last_page_ > 0) {
        radio_parms_from_dply(last_page_ - 1);
        // The name may have been edited on the page, so its list entry is written anew.
        tabs_->item(last_page_)->setText(tab_text(last_page_ - 1, parm_save_[size_t(last_page_ - 1)].name));
    }
    last_page_ = page;
    pages_->setCurrentIndex(page > 0 ? 1 : 0);
    if (page > 0) radio_parms_to_dply(page - 1);
}

// Copies a slot of parm_save_ into the widgets. A stored index outside its list falls back to a
// valid entry, so damaged or foreign settings still give a usable page.
void SettingsNotebook::radio_parms_to_dply(int radio)
{
    const radio_slot& p = parm_save_[size_t(radio)];
    title_->setText(QString::asprintf("Radio %02u Parameters", unsigned(radio + 1)));
    name_->setText(QString::fromLatin1(p.name));
    shown_com_ = 0; // the port's device is shown by com_changed
    com_->setCurrentIndex(p.com <= 4 ? p.com : 0);
    // Called directly because setCurrentIndex() emits nothing when the index stays the same, as
    // when two radios in a row use the same port.
    com_changed();
    baud_->setCurrentIndex(p.baud < BAUD_COUNT ? p.baud : 0);
    protocol_->setCurrentIndex(p.protocol < PROTOCOL_COUNT ? p.protocol : PROT_LOCAL);
    txadr_->setValue(p.txadr);
    origin_->setCurrentIndex(p.origin ? 1 : 0);
    data_bits_->setCurrentIndex(p.data_bits == 7 ? 0 : 1);
    // The slot holds 0 for one stop bit; any other value is shown as two.
    stop_bits_->setCurrentIndex(p.stop_bits == 0 ? 0 : 1);
    signal_->setCurrentIndex(p.signal >= 0 && p.signal < SIGNAL_CHOICES ? p.signal : 0);
    flow_->setChecked(p.flow != 0);
    max_channel_->setText(QString::asprintf("%04u", unsigned(p.max_channel)));
    send_delay_->setText(QString::asprintf("%04u", unsigned(p.send_delay)));
    max_freq_->setText(QString::fromStdString(freq_text(p.max_freq)));
    min_freq_->setText(QString::fromStdString(freq_text(p.min_freq)));
    pace_->setCurrentIndex(pace_->findData(p.pace == PACE_FIXED ? PACE_FIXED : PACE_FAST));
    settle_->setText(QString::number(std::min<unsigned>(p.settle, SETTLE_MAX_MS)));
    // An unknown model gives index -1, so nothing is selected and the slot gets 0 when the page is
    // read back.
    model_->setCurrentIndex(model_->findData(int(p.model)));
    rig_device_->setText(QString::fromLocal8Bit(p.device));
    // Runs after the signal choice is set, so that a driver with a single choice has the last word
    // over the stored one. It also sets the rows right when the protocol index did not change.
    protocol_changed();
    pace_changed();
}

// The counterpart of radio_parms_to_dply(): reads the widgets into the slot in parm_save_. It must
// run while the widgets still show that radio.
void SettingsNotebook::radio_parms_from_dply(int radio)
{
    if (radio < 0) return;
    radio_slot& p = parm_save_[size_t(radio)];
    QByteArray name = name_->text().toLatin1().left(RADIO_NAME_LEN - 1);
    // The name is cut to the buffer, and snprintf adds the terminating zero even when it fills it.
    std::snprintf(p.name, sizeof p.name, "%s", name.constData());
    p.com = uint16_t(com_->currentIndex());
    p.baud = uint16_t(baud_->currentIndex());
    p.protocol = uint16_t(protocol_->currentIndex());
    p.flow = flow_->isChecked() ? 1 : 0;
    p.txadr = uint16_t(txadr_->value());
    p.max_channel = max_channel_->text().toInt();
    p.origin = origin_->currentText().toInt();
    p.max_freq = str_to_freq(max_freq_->text().toLatin1().constData());
    p.min_freq = str_to_freq(min_freq_->text().toLatin1().constData());
    p.data_bits = uint16_t(data_bits_->currentText().toInt());
    // The reverse of loading: "1" is stored as 0 and "2" as 2.
    p.stop_bits = stop_bits_->currentText().startsWith('1') ? 0 : 2;
    p.signal = signal_->currentIndex();
    p.send_delay = uint16_t(send_delay_->text().toInt());
    p.pace = uint16_t(pace_->currentData().toInt());
    // The field takes four digits; more than the most is the most.
    p.settle = uint16_t(std::min(settle_->text().toInt(), int(SETTLE_MAX_MS)));
    p.model = model_->currentIndex() >= 0 ? model_->currentData().toInt() : 0;
    // Turned into bytes before it is cut, because the slot's limit counts bytes and not
    // characters.
    QByteArray device = rig_device_->text().toLocal8Bit().left(RADIO_DEVICE_LEN - 1);
    std::snprintf(p.device, sizeof p.device, "%s", device.constData());
}

// Signal Detect is for the protocols that offer a choice; a single choice
// is shown, not offered. A radio whose driver opens it itself (Hamlib) has
// no serial settings of the program's but the baud rate and Txadr, which
// are passed on; a Hamlib radio shows its model and device.
void SettingsNotebook::protocol_changed()
{
    const int p = protocol_->currentIndex();
    const radio_driver& driver = protocol_driver(p);
    const uint8_t choices = driver.signal_choices;
    // Clearing the lowest set bit leaves nothing when there was just one. For 4, 4 & 3 is 0, so it
    // is a single choice and the index is 2, its count of trailing zeros; for 6, 6 & 5 is 4, so
    // there is a real choice. The index is meaningful as long as the driver sets at least one bit.
    const bool single = (choices & (choices - 1)) == 0;
    signal_->setEnabled(!single);
    if (single) signal_->setCurrentIndex(std::countr_zero(choices));
    radio_rows_->setRowVisible(model_, p == PROT_HAMLIB);
    radio_rows_->setRowVisible(rig_device_, p == PROT_HAMLIB);
    for (QWidget* link_only :
         std::initializer_list<QWidget*>{com_, device_, flow_, data_bits_, stop_bits_, send_delay_, pace_})
        link_only->setEnabled(!driver.own_link);
    pace_changed();
}

// A model picked: the slot takes its CI-V address and its channel and
// frequency ranges, where Hamlib knows them before the radio is opened.
void SettingsNotebook::model_chosen(int index)
{
    hamlib_facts facts;
    // The index is tested first, so itemData() is not asked about a missing entry. When no facts
    // are found, the fields keep what they hold.
    if (index < 0 || !hamlib_model_facts(model_->itemData(index).toInt(), facts)) return;
    if (facts.civ_address > 0) txadr_->setValue(facts.civ_address);
    // An inverted range counts as unknown and leaves the fields alone. The origin box offers just
    // 0 and 1, so any first channel above 0 selects 1.
    if (facts.first_channel <= facts.last_channel) {
        max_channel_->setText(QString::asprintf("%04d", facts.last_channel));
        origin_->setCurrentIndex(facts.first_channel > 0 ? 1 : 0);
    }
    if (facts.lowest < facts.highest) {
        max_freq_->setText(QString::fromStdString(freq_text(facts.highest)));
        min_freq_->setText(QString::fromStdString(freq_text(facts.lowest)));
    }
}

// The settle time is the fast pace's: fixed pauses leave the squelch time
// enough. A radio driven through Hamlib keeps the fast pace and its squelch
// still trails its tuning.
void SettingsNotebook::pace_changed()
{
    settle_->setEnabled(pace_->currentData().toInt() == PACE_FAST);
}

// Switches the device field to the newly selected port. The steps keep one port's text from being
// stored as another's.
void SettingsNotebook::com_changed()
{
    const int port = com_->currentIndex();
    // setEditText() below triggers device_text_changed(), which stores the text under shown_com_.
    // With 0 here it stores nothing while the text is being swapped.
    shown_com_ = 0;
    device_->setEnabled(port > 0);
    device_->setEditText(port > 0 ? QString::fromStdString(com_devices_[size_t(port - 1)]) : QString());
    device_->lineEdit()->setPlaceholderText(port > 0 ? default_device(port) : QString());
    shown_com_ = port;
    // The change signal was ignored during the swap, so the note for the new port is worked out
    // here.
    device_text_changed(device_->currentText());
}

// Runs on each edit. It keeps the text for the selected port in com_devices_, which the radio
// slots share, and refreshes the note below the field. An empty text is stored as empty, but the
// note then tells of the default device.
void SettingsNotebook::device_text_changed(const QString& text)
{
    if (shown_com_ <= 0) {
        device_note_->clear();
        return;
    }
    com_devices_[size_t(shown_com_ - 1)] = text.trimmed().toStdString();
    const QString path = text.trimmed().isEmpty() ? default_device(shown_com_) : text.trimmed();
    QString note = QString::fromStdString(serial_port_note(check_serial_port(path.toStdString())));
    const QByteArray env_name = QString("KESTRAVO_COM%1").arg(shown_com_).toLatin1();
    // A device named in the environment takes the place of the field's, so this note replaces any
    // problem found with the path. A variable that is set but empty is ignored.
    if (const char* env = std::getenv(env_name.constData()); env && *env)
        note = QString("%1 in the environment names %2 instead").arg(QString::fromLatin1(env_name), env);
    else if (!note.isEmpty())
        note = path + ": " + note;
    device_note_->setText(note);
    // Hidden when empty, so that it takes no room in the form.
    device_note_->setVisible(!note.isEmpty());
}

// Carries the edits from the widgets and working copies into the program's settings, announces
// what changed and closes the dialog.
void SettingsNotebook::ok()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Sent and not posted: on the window thread the port handles it before returning, so the
    // command comes ahead of the changes below.
    window_port().send_command(CMD_MANUAL);
    // The radio page still open has not been saved by a page turn, so its fields are read now;
    // otherwise its latest edits would be lost.
    if (last_page_ > 0) radio_parms_from_dply(last_page_ - 1);
    resume_interval = field_number(resume_);
    window_port().post(Window::Main, UM_SHOW_RESUME_COUNT);
    // Back to milliseconds, as in the priority interval below; 3 in the field becomes 3000.
    scan_delay = field_number(delay_) * 1000;
    tone_enable = tone_->isChecked() ? 1 : 0;
    priority_interval = field_number(priority_) * 1000;
    // The group's values have to be stored before they are applied.
    recording_->store();
    apply_recording_settings();
    save_parms(parm_save_);
    // Copies the devices of all ports, not just the one on show, each cut to its buffer with a
    // terminating zero.
    for (int port = 1; port <= SERIAL_PORTS; ++port)
        std::snprintf(com_device[port - 1], COM_DEVICE_LEN, "%s", com_devices_[size_t(port - 1)].c_str());
    QStringList names;
    for (const char* name : radio_name) names << QString::fromLatin1(name);
    emit radio_names_changed(names);
    spectrum_bkgnd = spec_color_from_text(colour_->currentText().toLatin1().constData(), spectrum_bkgnd);
    emit spectrum_background_changed();
    const QByteArray dbname = dbase_->text().trimmed().toLocal8Bit();
    // The signal goes out just when the name differs, so pressing OK with the same database does
    // not announce it again. Emptying the field counts as a change.
    if (dbname != QByteArray(dbfiledlg.name)) {
        std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", dbname.constData());
        emit dbase_named();
    }
    QApplication::restoreOverrideCursor();
    done(NOTEBOOK_OK);
}

// Esc and the window's close button are Cancel.
void SettingsNotebook::reject()
{
    // Gives the same result code as the Cancel button in place of QDialog's own Rejected value.
    done(NOTEBOOK_CANCEL);
}

// Resets the working copy and the fields, not the program's settings, so Cancel still discards it.
// The serial devices, the spectrum colour, the tone switch and the database name are left as they
// are.
void SettingsNotebook::defaults()
{
    set_defaults(parm_save_);
    // These fields are in seconds; ok() converts the delay and the priority interval.
    resume_->setText("10");
    delay_->setText("1");
    priority_->setText("10");
    recording_->defaults();
    // The open radio page must be loaded again, or its old field values would be read back over
    // the defaults at the next page turn or on OK.
    if (last_page_ > 0) radio_parms_to_dply(last_page_ - 1);
}
