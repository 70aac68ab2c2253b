// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/notebook.h"

#include "core/messages.h"
#include "core/state.h"
#include "os/serial_device.h"
#include "radio/drivers.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "ui/qt_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The settings as the program starts without a profile.
struct FreshSettings {
    // Runs as a base of the fixture, so the global tables are reset before the fixture's notebook
    // member is built and reads them. These tables outlive a test: one that clicks OK leaves its
    // values behind, and this reset keeps them out of the next.
    FreshSettings()
    {
        init_state_values();
        init_radio_slots();
        for (auto& dev : com_device) dev[0] = '\0';
    }
};

// Bases are constructed left to right and before the members, so the settings are fresh by the
// time nb is built. Making FreshSettings a member after nb would show the notebook stale values.
struct NotebookTest : WithQtApp, FreshSettings, ::testing::Test {
    Recorder port;
    // Both ports are present, but the fourth field differs: the first may be opened by the user,
    // the second may not and names the group to join. DeviceOfTheChosenPort relies on this pair
    // and on its order.
    SettingsNotebook nb{nullptr,
                        {SerialPortInfo{"/dev/ttyUSB0", "", true, true, "dialout"},
                         SerialPortInfo{"/dev/ttyS0", "", true, false, "dialout"}}};

    template <typename T = QWidget>
    T* control(const QString& name)
    {
        // Controls are found by object name, so renaming one in the notebook breaks these tests at
        // run time, not at compile time. The check is an EXPECT because a fatal gtest assertion
        // can't be used in a function that returns a value; the name is added to the message to
        // tell which control was missing.
        T* w = nb.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Numbered controls carry the object name "ctl" plus their number, so control(360) looks for
    // "ctl360".
    template <typename T = QWidget>
    T* control(int id)
    {
        return control<T>(QString("ctl%1").arg(id));
    }
    // NOTEBOOK_OK and NOTEBOOK_HELP are passed here too, so these constants serve as the button's
    // control number as well as a result or command code.
    void click(int id) { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }
    // Row 0 is the common page and rows 1 to 8 are the radios, so page n edits slot n - 1 of the
    // tables: turn_to(8) reaches radio_name[7]. The click goes to the viewport because
    // visualItemRect gives viewport coordinates.
    void turn_to(int page)
    {
        auto* tabs = control<QListWidget>(360);
        QRect r = tabs->visualItemRect(tabs->item(page));
        QTest::mouseClick(tabs->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(nb.last_page(), page);
    }
    void type(int id, const QString& text) { type(QString("ctl%1").arg(id), text); }
    // Replaces the whole text by real key presses, so the field's own limits on input apply to
    // each character, which setText would not exercise. An empty text just leaves the field
    // cleared.
    void type(const QString& name, const QString& text)
    {
        auto* field = control<QLineEdit>(name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Used on the combo boxes, where Home and End pick the first and last entry and Up and Down
    // step by one. Tests that count steps depend on the order of the entries.
    void key(int id, Qt::Key k, int times = 1)
    {
        for (int i = 0; i < times; ++i) QTest::keyClick(control(id), k);
    }
};

} // namespace

TEST_F(NotebookTest, OpensOnTheCommonPageWithTheCurrentSettings)
{
    EXPECT_EQ(nb.windowTitle(), "Kestravo Options");
    EXPECT_EQ(nb.last_page(), 0);
    EXPECT_EQ(control<QLineEdit>(382)->text(), "10");
    EXPECT_EQ(control<QLineEdit>(380)->text(), "1");
    EXPECT_EQ(control<QLineEdit>(381)->text(), "10");
    EXPECT_EQ(control<QComboBox>(378)->currentText(), "Black");
    // One common page plus eight radio slots.
    EXPECT_EQ(control<QListWidget>(360)->count(), 9);
    // Each radio page is listed with its slot's name.
    EXPECT_EQ(control<QListWidget>(360)->item(4)->text(), "Radio 4: AOR8000");
    EXPECT_EQ(control<QListWidget>(360)->item(8)->text(), "Radio 8: SPARE");
}

TEST_F(NotebookTest, CancelAfterEditingSeveralPagesChangesNothing)
{
    // The whole table is saved and compared byte for byte, so a change after a name's terminator
    // would show as well.
    char names[RADIO_SLOTS][RADIO_NAME_LEN];
    std::memcpy(names, radio_name, sizeof names);
    turn_to(2);
    type(361, "Changed");
    // Slot 2 starts as KENWOOD and Home picks ICOM, so a leaked edit would show in
    // radio_protocol[1] below.
    key(364, Qt::Key_Home);
    turn_to(3);
    type(366, "12");
    control<QCheckBox>(368)->click();
    QTest::keyClick(control("linkpace"), Qt::Key_End); // Fixed pauses
    type("settle", "40");
    // From here the edits of pages 2 and 3 lie behind pages no longer shown, while the next two
    // are still on screen. Escape has to drop both kinds.
    turn_to(0);
    type(382, "99");
    // Black is entry 1 of the colour list, so Home really changes the choice; spectrum_bkgnd must
    // still be -1, the value of Black.
    key(378, Qt::Key_Home);
    QTest::keyClick(&nb, Qt::Key_Escape);
    EXPECT_EQ(nb.result(), NOTEBOOK_CANCEL);
    EXPECT_EQ(std::memcmp(names, radio_name, sizeof names), 0);
    EXPECT_EQ(int(radio_protocol[1]), PROT_KENWOOD);
    EXPECT_EQ(int(radio_chan[2]), 399);
    EXPECT_EQ(radio_pace[2], PACE_FAST);
    // The expected time is taken from the protocol's driver instead of a literal, so a new default
    // there needs no change here.
    EXPECT_EQ(int(radio_settle[2]), int(protocol_driver(radio_protocol[2]).defaults.settle));
    EXPECT_EQ(int(resume_interval), 10);
    EXPECT_EQ(int(spectrum_bkgnd), -1);
    // OK sends this command once, as OkWritesEverythingAndRefillsTheRadioList checks; cancelling
    // must not send it.
    EXPECT_EQ(port.commands(CMD_MANUAL), 0);
}

TEST_F(NotebookTest, TurningPagesKeepsTheEdits)
{
    turn_to(2);
    EXPECT_EQ(control<QLabel>(330)->text(), "Radio 02 Parameters");
    EXPECT_EQ(control<QLineEdit>(361)->text(), "KENWOOD");
    type(361, "My Kenwood");
    type(371, "1300.5");
    turn_to(3);
    // The list entry follows the edited name as soon as the page is turned, without waiting for
    // OK.
    EXPECT_EQ(control<QListWidget>(360)->item(2)->text(), "Radio 2: My Kenwood");
    // All radio pages share one set of controls: field 361 held slot 2's name a moment ago and now
    // holds slot 3's. Edits must therefore be stored away before the fields are refilled.
    EXPECT_EQ(control<QLineEdit>(361)->text(), "AOR3000");
    EXPECT_EQ(control<QLineEdit>(366)->text(), "0399");
    turn_to(2);
    EXPECT_EQ(control<QLineEdit>(361)->text(), "My Kenwood");
    EXPECT_EQ(control<QLineEdit>(371)->text(), "1300.50000");
    // Frequencies are stored as whole numbers with five decimals of the shown value: 1300.5 is
    // shown as 1300.50000 and stored as 1300.5 * 100000 = 130050000.
    EXPECT_EQ(nb.parms()[1].max_freq, 130050000u);
}

TEST_F(NotebookTest, DefaultsOnTheCommonPage)
{
    type(382, "5");
    type(380, "7");
    type(381, "");
    // The names are spoiled before the second notebook is built, so it starts from "x" in each
    // slot and the names checked below can have come from the defaults button alone.
    for (auto& p : radio_name) std::snprintf(p, RADIO_NAME_LEN, "x");
    SettingsNotebook fresh(nullptr, {});
    QTest::mouseClick(fresh.findChild<QPushButton*>("ctl357"), Qt::LeftButton);
    EXPECT_STREQ(fresh.parms()[0].name, "ICOM");
    // 2500000 stands for 25.00000 in the field.
    EXPECT_EQ(fresh.parms()[0].min_freq, 2500000u);
    EXPECT_STREQ(fresh.parms()[4].name, "AOR2500");
    EXPECT_EQ(fresh.parms()[4].send_delay, 2);
    // Lower case here, whereas the page list of a newly started program reads "SPARE"; the
    // comparison is case sensitive.
    EXPECT_STREQ(fresh.parms()[7].name, "spare");
    EXPECT_EQ(fresh.parms()[7].txadr, 8);
    EXPECT_EQ(fresh.parms()[7].max_channel, 9999);
    // The OptoScan keeps its own address, not the ICOM's.
    EXPECT_EQ(fresh.parms()[5].txadr, 0x88);
    EXPECT_EQ(fresh.findChild<QLineEdit*>("ctl382")->text(), "10");
    EXPECT_EQ(fresh.findChild<QLineEdit*>("ctl380")->text(), "1");
    EXPECT_EQ(fresh.findChild<QLineEdit*>("ctl381")->text(), "10");
    // The radio page was never shown: it shows nothing yet.
    EXPECT_EQ(fresh.findChild<QLabel*>("ctl330")->text(), "");
    EXPECT_STREQ(radio_name[0], "x"); // the tables wait for OK
    // A radio tab then shows the defaults.
    auto* tabs = fresh.findChild<QListWidget*>("ctl360");
    QTest::mouseClick(tabs->viewport(), Qt::LeftButton, {}, tabs->visualItemRect(tabs->item(1)).center());
    EXPECT_EQ(fresh.findChild<QLineEdit*>("ctl361")->text(), "ICOM");
}

TEST_F(NotebookTest, LinkPaceAndSettleTimeOfEachRadio)
{
    // These pointers stay good across page turns because the pages share their controls; just the
    // contents change.
    auto* pace = control<QComboBox>("linkpace");
    auto* settle = control<QLineEdit>("settle");
    turn_to(1);
    EXPECT_EQ(pace->currentText(), "As fast as the radio answers");
    EXPECT_EQ(settle->text(), QString::number(protocol_driver(radio_protocol[0]).defaults.settle));
    EXPECT_TRUE(settle->isEnabled());
    QTest::keyClick(pace, Qt::Key_Down);
    EXPECT_EQ(pace->currentText(), "Fixed pauses");
    EXPECT_FALSE(settle->isEnabled()); // fixed pauses have their own times

    turn_to(2); // each radio has its own pace
    EXPECT_EQ(pace->currentText(), "As fast as the radio answers");
    EXPECT_TRUE(settle->isEnabled());
    type("settle", "2x5");
    EXPECT_EQ(settle->text(), "25"); // digits only
    turn_to(3);
    type("settle", "50000");
    EXPECT_EQ(settle->text(), "5000"); // four digits
    turn_to(2);
    EXPECT_EQ(settle->text(), "25");
    turn_to(3);
    // The limit is applied in two steps: typing 50000 stops at four digits, 5000, and that value
    // is cut to 1000 by the time the page is shown again.
    EXPECT_EQ(settle->text(), "1000"); // the most a radio is given
    type("settle", "");
    turn_to(4);
    type("settle", "1000");
    EXPECT_EQ(radio_pace[0], PACE_FAST); // the tables wait for OK
    // Page 4 is still on screen, so OK must also collect its settle time of 1000, which no page
    // turn has stored.
    click(NOTEBOOK_OK);

    EXPECT_EQ(radio_pace[0], PACE_FIXED);
    EXPECT_EQ(radio_pace[1], PACE_FAST);
    EXPECT_EQ(int(radio_settle[1]), 25);
    EXPECT_EQ(int(radio_settle[2]), 0); // an emptied field is 0
    EXPECT_EQ(int(radio_settle[3]), 1000);
}

TEST_F(NotebookTest, DefaultsRestoreTheFastPaceAndEachRadiosSettleTime)
{
    // Both values are set away from their defaults before the second notebook reads the tables;
    // otherwise the button would have nothing to restore.
    radio_pace[0] = PACE_FIXED;
    radio_settle[5] = 300;
    SettingsNotebook fresh(nullptr, {});
    auto* tabs = fresh.findChild<QListWidget*>("ctl360");
    auto* pace = fresh.findChild<QComboBox*>("linkpace");
    auto* settle = fresh.findChild<QLineEdit*>("settle");
    QTest::mouseClick(tabs->viewport(), Qt::LeftButton, {}, tabs->visualItemRect(tabs->item(1)).center());
    EXPECT_EQ(pace->currentText(), "Fixed pauses");
    QTest::mouseClick(fresh.findChild<QPushButton*>("ctl357"), Qt::LeftButton);
    // Page 1 is showing while the defaults are set, so the visible controls must be refilled along
    // with the stored values.
    EXPECT_EQ(pace->currentText(), "As fast as the radio answers");
    for (const radio_slot& p : fresh.parms()) {
        EXPECT_EQ(p.pace, PACE_FAST);
        // The default settle time belongs to the protocol, so each slot is compared with its own
        // driver.
        EXPECT_EQ(p.settle, protocol_driver(p.protocol).defaults.settle);
    }
    // Page 6 is slot index 5, the one given 300 above.
    QTest::mouseClick(tabs->viewport(), Qt::LeftButton, {}, tabs->visualItemRect(tabs->item(6)).center());
    EXPECT_EQ(settle->text(), QString::number(protocol_driver(fresh.parms()[5].protocol).defaults.settle));
    EXPECT_EQ(int(radio_settle[5]), 300); // until OK
}

TEST_F(NotebookTest, SignalDetectOnlyForProtocolsThatReportALevel)
{
    turn_to(2);
    auto* signal = control<QComboBox>(373);
    EXPECT_TRUE(signal->isEnabled()); // KENWOOD
    key(364, Qt::Key_Home);           // ICOM: its squelch and S-meter, or the line
    EXPECT_EQ(control<QComboBox>(364)->currentText(), "ICOM");
    EXPECT_TRUE(signal->isEnabled());
    key(364, Qt::Key_End); // Hamlib: the radio's own report only
    EXPECT_EQ(control<QComboBox>(364)->currentText(), "Hamlib");
    EXPECT_FALSE(signal->isEnabled());
    // Disabling the box also moves its choice to the software method, so a setting the protocol
    // can't serve is not left selected.
    EXPECT_EQ(signal->currentText(), "Software only");
    // The protocol list ends with OPTOSCAN, none, Hamlib, and these steps walk it backwards. An
    // entry added near the end would shift them.
    key(364, Qt::Key_Up); // none
    EXPECT_FALSE(signal->isEnabled());
    key(364, Qt::Key_Up); // OPTOSCAN
    EXPECT_TRUE(signal->isEnabled());
}

// A Hamlib radio: its model found by typing part of its name, its ranges
// from the model, and its device.
TEST_F(NotebookTest, HamlibModelPickedByTyping)
{
    turn_to(8);
    auto* model = control<QComboBox>("hamlib_model");
    auto* device = control<QLineEdit>("hamlib_device");
    // isVisibleTo asks whether the control would be seen if the notebook were shown, so the answer
    // doesn't depend on the window being on screen.
    EXPECT_FALSE(model->isVisibleTo(&nb)); // only for the Hamlib type
    key(364, Qt::Key_End);
    EXPECT_TRUE(model->isVisibleTo(&nb));
    EXPECT_TRUE(device->isVisibleTo(&nb));
    EXPECT_FALSE(control(362)->isEnabled()); // Hamlib opens the device, not the serial port settings

    model->lineEdit()->clear();
    // The search ignores case and matches inside the entry: "ic-r8600" has to find "3079  Icom
    // IC-R8600", which begins with the model number.
    QTest::keyClicks(model->lineEdit(), "ic-r8600"); // not the AOR AR8600
    QCompleter* search = model->completer();
    // Fatal, because the keys sent to the popup below would pick some other model if there were
    // more than one match.
    ASSERT_EQ(search->completionCount(), 1);
    EXPECT_EQ(search->currentCompletion(), "3079  Icom IC-R8600");
    // Down highlights the first match and Return accepts it. The keys go to the popup, not to the
    // line edit.
    QTest::keyClick(search->popup(), Qt::Key_Down);
    QTest::keyClick(search->popup(), Qt::Key_Return);
    EXPECT_EQ(model->currentData().toInt(), 3079);
    EXPECT_EQ(control<QSpinBox>(365)->value(), 0x96); // its own CI-V address
    EXPECT_EQ(control<QLineEdit>(366)->text(), "0099");
    EXPECT_EQ(control<QComboBox>(367)->currentText(), "0");
    EXPECT_EQ(control<QLineEdit>(371)->text(), "3000.00000");
    EXPECT_EQ(control<QLineEdit>(372)->text(), "0000.01000");
    type("hamlib_device", "127.0.0.1:4532");
    click(NOTEBOOK_OK);

    EXPECT_EQ(radio_protocol[7], PROT_HAMLIB);
    EXPECT_EQ(radio_model[7], 3079);
    EXPECT_STREQ(radio_device[7], "127.0.0.1:4532");
    EXPECT_EQ(radio_signal[7], 1);
    EXPECT_EQ(radio_chan[7], 99);
    // The 3000.00000 taken from the model, times 100000.
    EXPECT_EQ(radio_top[7], 300000000u);
    EXPECT_EQ(radio_txadr[7], 0x96);
}

TEST_F(NotebookTest, RadioAddressTypedInHexadecimal)
{
    turn_to(1);
    auto* txadr = control<QSpinBox>(365);
    EXPECT_EQ(txadr->text(), "08");
    txadr->selectAll();
    QTest::keyClicks(txadr, "fe");
    // Leaving the page stores the typed address: hexadecimal fe is 254.
    turn_to(2);
    EXPECT_EQ(nb.parms()[0].txadr, 254);
    turn_to(1);
    EXPECT_EQ(txadr->text(), "fe");
    // The arrow keys step by one in hexadecimal as well, from fe to fd.
    QTest::keyClick(txadr, Qt::Key_Down);
    EXPECT_EQ(txadr->text(), "fd");
}

TEST_F(NotebookTest, ColourNamesAndTheirIndexes)
{
    struct Case {
        const char* text;
        int32_t colour;
    };
    const Case cases[] = {{"White", -2}, {"Black", -1},   {"Pink", 3},   {"Cyan", 5},
                          {"Yellow", 6}, {"DarkGray", 8}, {"Brown", 14}, {"Other", 42}};
    // The second argument is the fallback for a text that names no colour. 42 belongs to none of
    // the listed colours, so "Other" giving 42 shows that the fallback was returned.
    for (const Case& c : cases) EXPECT_EQ(spec_color_from_text(c.text, 42), c.colour) << c.text;
    // Colour values and list positions are separate numberings: DarkGray has value 8 but stands at
    // position 5.
    EXPECT_EQ(spec_color_entry(8), 5);
    EXPECT_EQ(spec_color_entry(15), 1); // pale gray is not in the list: shown as Black
    EXPECT_EQ(spec_color_entry(-1), 1);
}

TEST_F(NotebookTest, OkWritesEverythingAndRefillsTheRadioList)
{
    QComboBox radio_list; // the panel's list of radio slots
    // The old entry shows that the list is replaced rather than added to: eight names must remain,
    // not nine.
    radio_list.addItem("old");
    QObject::connect(&nb, &SettingsNotebook::radio_names_changed, &radio_list, [&](const QStringList& names) {
        radio_list.clear();
        radio_list.addItems(names);
    });
    // Counted rather than flagged, so a signal sent twice by one OK would fail the test.
    int background_changes = 0;
    QObject::connect(&nb, &SettingsNotebook::spectrum_background_changed, [&] { ++background_changes; });
    int dbase_named = 0;
    QObject::connect(&nb, &SettingsNotebook::dbase_named, [&] { ++dbase_named; });

    type(381, "30");
    type(380, "");
    key(378, Qt::Key_End); // Brown
    control<QCheckBox>(383)->click();
    type("dbname", "/srv/scanner/services.dbf");
    turn_to(8);
    type(361, "Scanner");
    key(364, Qt::Key_Home);
    // The list starts LOCAL, Com 1, Com 2, and this slot starts at LOCAL, so two steps down reach
    // Com 2.
    key(362, Qt::Key_Down, 2); // Com 2
    key(370, Qt::Key_Home);    // one stop bit
    type(374, "5");
    click(NOTEBOOK_OK);

    EXPECT_EQ(nb.result(), NOTEBOOK_OK);
    EXPECT_EQ(port.commands(CMD_MANUAL), 1);
    EXPECT_EQ(port.count(UM_SHOW_RESUME_COUNT), 1);
    // The field is in seconds and the variable in milliseconds: 30 becomes 30000.
    EXPECT_EQ(int(priority_interval), 30000);
    // The emptied field is stored as 0, not left at its former value.
    EXPECT_EQ(int(scan_delay), 0);
    EXPECT_EQ(int(tone_enable), 1);
    EXPECT_EQ(int(spectrum_bkgnd), 14);
    EXPECT_EQ(background_changes, 1);
    EXPECT_STREQ(dbfiledlg.name, "/srv/scanner/services.dbf");
    EXPECT_EQ(dbase_named, 1);
    EXPECT_STREQ(radio_name[7], "Scanner");
    EXPECT_EQ(int(radio_protocol[7]), PROT_ICOM);
    EXPECT_EQ(int(radio_com[7]), 2);
    EXPECT_EQ(int(radio_stop[7]), 0);
    EXPECT_EQ(int(radio_delay[7]), 5);
    ASSERT_EQ(radio_list.count(), 8);
    // The signal must carry the names as just stored, in slot order. The table holds Latin-1
    // bytes, hence the conversion.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(radio_list.itemText(i), QString::fromLatin1(radio_name[i]));
    EXPECT_EQ(radio_list.itemText(7), "Scanner");
}

TEST_F(NotebookTest, DeviceOfTheChosenPort)
{
    turn_to(1); // ICOM on Com 1
    auto* device = control<QComboBox>("comdev");
    EXPECT_TRUE(device->isEnabled());
    EXPECT_EQ(device->currentText(), "");
    // The usual device of the port is just a placeholder; the text stays empty until the user
    // gives a path.
    EXPECT_EQ(device->lineEdit()->placeholderText(), "/dev/ttyS0");
    ASSERT_EQ(device->count(), 2);
    EXPECT_EQ(device->itemData(0, Qt::ToolTipRole).toString(), ""); // usable: no mark
    EXPECT_TRUE(device->itemData(1, Qt::ToolTipRole).toString().contains("join group \"dialout\""));
    EXPECT_EQ(device->itemText(1), "/dev/ttyS0"); // choosing it takes the path alone

    device->lineEdit()->selectAll();
    // The box accepts a path that is not among the listed ports. It must not exist on the machine
    // running the test, as the note checks for the device.
    QTest::keyClicks(device->lineEdit(), "/nonexistent/ttyUSB7");
    EXPECT_TRUE(control<QLabel>("comdev_note")->text().contains("not present"));
    // The path belongs to the Com number and not to the radio, so changing the port swaps the text
    // and changing back brings it again.
    key(362, Qt::Key_Down); // Com 2: its own device
    EXPECT_EQ(device->currentText(), "");
    key(362, Qt::Key_Up); // back to Com 1
    EXPECT_EQ(device->currentText(), "/nonexistent/ttyUSB7");
    key(362, Qt::Key_Home); // LOCAL: no device
    EXPECT_FALSE(device->isEnabled());
    // One step down from LOCAL is Com 1 again, so OK is clicked with an enabled device box.
    key(362, Qt::Key_Down);
    click(NOTEBOOK_OK);
    EXPECT_STREQ(com_device[0], "/nonexistent/ttyUSB7");
    // Com 2 was visited but nothing was typed there, so its entry stays empty and no placeholder
    // is saved.
    EXPECT_STREQ(com_device[1], "");
}

TEST_F(NotebookTest, HintLineDescribesTheControlUnderThePointer)
{
    auto enter = [&](QWidget* w) {
        // The event is built by hand, since the real pointer does not move. sendEvent delivers it
        // before returning, so the hint can be read at once.
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(w, &e);
        return control<QLabel>(349)->text();
    };
    EXPECT_EQ(enter(control(357)), "Set settings to defaults");
    EXPECT_EQ(enter(control(382)), "Set time (in seconds) for resume from signal");
    turn_to(1);
    EXPECT_EQ(enter(control(365)), "Set address of an ICOM radio");
    EXPECT_EQ(enter(control("linkpace")),
              "Go on as soon as the radio answers, or wait fixed pauses after every command");
    EXPECT_EQ(enter(control("settle")),
              "Set time (ms, 0 to 1000) a retuned radio's squelch needs to tell of the new frequency");
    // The hint of the previous control is still showing, so entering Help has to clear the line.
    EXPECT_EQ(enter(control(359)), ""); // Help has no hint
}

TEST_F(NotebookTest, HelpButtonAsksForTheNotebookPanel)
{
    int panel = 0;
    QObject::connect(&nb, &SettingsNotebook::help_requested, [&](int p) { panel = p; });
    click(NOTEBOOK_HELP);
    EXPECT_EQ(panel, 2020);
    EXPECT_EQ(nb.result(), 0); // still open
}

TEST(SerialPorts, PresentPortsStableNamesFirstThenByNumber)
{
    TempDir tmp;
    namespace fs = std::filesystem;
    // Made-up device and system directories stand in for /dev and /sys, so the result doesn't
    // depend on the machine's own ports.
    const fs::path dev = tmp.path("dev"), sys = tmp.path("sys");
    fs::create_directories(dev / "serial/by-id");
    // The names are out of order on purpose. tty0 and ttySX must be left out: the first is no
    // serial port name, the second has no number after ttyS.
    for (const char* n : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty0", "ttySX"})
        std::ofstream(dev / n) << "";
    // The target is relative to the link's own directory, so two steps up from serial/by-id lead
    // to ttyUSB0 in the made-up device directory.
    fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R-if00-port0");
    fs::create_directories(sys / "ttyS1");
    // A type of 0 drops ttyS1 from the list. ttyS0 and ttyS10 have no type file at all and are
    // kept.
    std::ofstream(sys / "ttyS1/type") << "0\n"; // no UART behind it
    fs::create_directories(sys / "ttyS2");
    std::ofstream(sys / "ttyS2/type") << "4\n";

    std::vector<std::string> paths;
    auto ports = list_serial_ports(dev.string(), sys.string());
    for (const auto& p : ports) paths.push_back(p.path.substr(dev.string().size()));
    // The stable name does not hide its plain device, so ttyUSB0 appears under both. Numbers are
    // compared as numbers, which puts ttyS2 before ttyS10.
    const std::vector<std::string> expected = {
        "/serial/by-id/usb-FTDI_FT232R-if00-port0", "/ttyUSB0", "/ttyUSB1", "/ttyACM0", "/ttyS0", "/ttyS2", "/ttyS10"};
    EXPECT_EQ(paths, expected);
    // Both sides are fully resolved, because the temporary directory may itself lie behind a link.
    EXPECT_EQ(ports[0].target, fs::canonical(dev / "ttyUSB0").string());
    EXPECT_TRUE(ports[1].present);
}

TEST(SerialPorts, PermissionOfOwnerGroupAndOthers)
{
    // The first three fields describe the device file, the next two the user. One class of bits
    // decides: a user 1000 who owns a file of mode 0060 is refused even as a member of its group,
    // since the owner bits are empty. Root passes even with mode 0000.
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t uid;
        // With no groups the group bits can't apply, so 0666 passes on the bits for others and
        // 0660 fails.
        std::vector<gid_t> groups;
        bool may;
    };
    // clang-format off
    const Case cases[] = {
        {0,    20, 0660, 1000, {1000},     false}, // not in dialout
        {0,    20, 0660, 1000, {1000, 20}, true},  // in dialout
        {1000, 20, 0600, 1000, {1000},     true},  // owner (logind's uaccess gives an ACL; the owner case)
        {1000, 20, 0060, 1000, {20},       false}, // owner bits win over group bits
        {0,    20, 0666, 1000, {},         true},  // everybody
        {0,    20, 0660, 1000, {},         false},
        {0,    0,  0000, 0,    {},         true},  // root
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(may_read_write(c.owner, c.group, c.mode, c.uid, c.groups), c.may) << std::oct << c.mode;
    SerialPortInfo locked{"/dev/ttyS0", "", true, false, "dialout"};
    EXPECT_EQ(serial_port_note(locked), "no permission: join group \"dialout\" (then log in again)");
    EXPECT_EQ(serial_port_note(check_serial_port("/nonexistent/ttyUSB9")), "not present");
}
