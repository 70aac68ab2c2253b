// SPDX-License-Identifier: GPL-3.0-or-later
// File > Import channels and Export channels in the window, and the dialog
// that chooses the list.
#include "ui/main_window.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "support/temp_dir.h"
#include "ui/control_ids.h"
#include "ui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace {

using ChannelLists = WindowTest;

TEST_F(ChannelLists, ImportHoldsTheEngineAndSummarises)
{
    MainWindow& win = window();
    clear_banks();
    // Channels 0 to 4 now hold frequencies, so an import starting at 3 meets two taken channels
    // first.
    make_valid(0, 4);
    TempDir dir;
    // The Location numbers 1 and 2 do not decide where the rows go; the start channel and the free
    // places do.
    write_whole_file(dir.path("county.csv"), "Location,Name,Frequency,Mode,Skip\n"
                                             "1,Fire,154.1,NFM,P\n"
                                             "2,Police,155.2,P25,\n");
    EXPECT_EQ(win.menu_item(CMD_IMPORT_CHANNELS)->text(), "&Import channels...");
    EXPECT_EQ(win.menu_item(CMD_EXPORT_CHANNELS)->text(), "&Export channels...");

    ChannelListChoice c;
    c.path = QString::fromStdString(dir.path("county.csv"));
    c.start = 3;
    dialogs.lists = {c};
    bool held_at_summary = false;
    // The callback runs while the summary box is up. A wait of 0 that fails there means that the
    // engine is still held at that moment.
    dialogs.on_box = [&] { held_at_summary = !scan_suspend.wait(0); };
    win.menu_item(CMD_IMPORT_CHANNELS)->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Import channels");
    EXPECT_TRUE(dialogs.boxes[0].text.contains("2 rows read, 2 channels imported, 0 skipped."));
    EXPECT_TRUE(held_at_summary);
    // Once the box is closed the event is set again and the count of holds is back at zero, so
    // scanning can go on.
    EXPECT_TRUE(scan_suspend.wait(0));
    EXPECT_EQ(win.engine_holds(), 0);
    // 3 and 4 hold frequencies: the list goes to 5 and 6.
    EXPECT_EQ(frequency[5], 15410000u);
    // P25 has no modulation of its own in the table, so the row is still imported but marked
    // unknown.
    EXPECT_EQ(modulation[6], MODE_UNKNOWN);
    // A taken channel keeps its old frequency.
    EXPECT_EQ(frequency[4], 10004000u);
    // The P in the Skip column of the first row makes its channel, 5, the priority channel.
    EXPECT_EQ(priority, 5);
    EXPECT_EQ(win.field_text(CTL_PRIORITY_CHANNEL).trimmed().toStdString(), "5");
    // Bank 0 was cleared before, and the import makes it start at the first channel it filled.
    EXPECT_EQ(scanlog[0].first, 5);
    EXPECT_NE(data_changed, 0);

    c.path = QString::fromStdString(dir.path("out.csv"));
    c.format = ListFormat::Gqrx;
    dialogs.lists = {c};
    win.menu_item(CMD_EXPORT_CHANNELS)->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    // Five channels from make_valid() and the two imported ones make seven.
    EXPECT_EQ(dialogs.boxes[1].text.toStdString(), "7 channels written to " + dir.path("out.csv"));
    // The table counts in 10 Hz and this format in hertz, so 15410000 is written as 154100000,
    // padded on the left to 12 places.
    EXPECT_NE(read_whole_file(dir.path("out.csv")).find("   154100000; Fire "), std::string::npos);

    dialogs.lists = {std::nullopt}; // cancelled: nothing asked, nothing changed
    win.menu_item(CMD_IMPORT_CHANNELS)->trigger();
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(win.engine_holds(), 0);
}

TEST_F(ChannelLists, DialogTakesTheFormatFromTheFile)
{
    test_app();
    TempDir dir;
    // A header row without data is enough for the dialog to recognise the format.
    write_whole_file(dir.path("rr.csv"), "\"Frequency Output\",\"Alpha Tag\"\n");
    DesktopDialogs desktop;
    ChannelListChoice current;
    current.start = 12;
    // choose_channel_list() does not return while its modal dialog is open. The timer is therefore
    // set first and fires inside the dialog's own event loop, where the lambda must close the
    // dialog or the test would hang.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Import channels");
        EXPECT_EQ(d->findChild<QSpinBox*>("channel_list_start")->value(), 12);
        d->findChild<QLineEdit*>("channel_list_file")->setText(QString::fromStdString(dir.path("rr.csv")));
        EXPECT_EQ(d->findChild<QComboBox*>("channel_list_format")->currentText(), "RadioReference CSV");
        d->findChild<QCheckBox*>("channel_list_replace")->setChecked(true);
        d->accept();
    });
    auto chosen = desktop.choose_channel_list(nullptr, FileUse::Open, current);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->format, ListFormat::RadioReference);
    EXPECT_EQ(chosen->start, 12);
    EXPECT_TRUE(chosen->replace);

    // Export offers only the formats it can write.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QComboBox*>("channel_list_format")->count(), 2);
        // A start channel has a meaning only for an import, so the export dialog has no such box.
        EXPECT_EQ(d->findChild<QSpinBox*>("channel_list_start"), nullptr);
        d->reject();
    });
    // Rejecting the dialog gives an empty result, which is how the caller sees a cancel.
    EXPECT_FALSE(desktop.choose_channel_list(nullptr, FileUse::Save, current));
}

} // namespace
