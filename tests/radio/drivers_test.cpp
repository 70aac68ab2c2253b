// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/drivers.h"

#include <cstring>
#include <gtest/gtest.h>

// Checks the driver table and the radio slots filled from it: each table row must sit at the index
// of its own protocol, because lookups go by index and by command name, and the slots must start
// from those rows.
TEST(Drivers, RecordsStandInProtocolOrder)
{
    for (int p = 0; p < PROTOCOL_COUNT; ++p) {
        const radio_driver& d = radio_drivers[p];
        EXPECT_EQ(d.defaults.protocol, p) << d.command_name;
        EXPECT_EQ(protocol_by_command_name(d.command_name), p);
        EXPECT_TRUE(d.start && d.stop && d.packet && d.store && d.get_mem && d.select_mem && d.select_vfo &&
                    d.get_vfo_freq && d.set_vfo_freq)
            << d.command_name;
        // A protocol whose slot may ask the radio has a routine to ask it with.
        if (d.signal_choices != SIGNAL_HARDWARE_ONLY) EXPECT_NE(d.signal, nullptr) << d.command_name;
        // The default detection of a slot must be among the choices its own protocol offers, here
        // a bit mask.
        EXPECT_NE(d.signal_choices & signal_choice_bit(d.defaults.signal), 0) << d.command_name;
    }
    EXPECT_EQ(protocol_by_command_name("ICOM"), -1);
    EXPECT_EQ(protocol_by_command_name(""), -1);
    // Numbers outside the table, at either end, fall back to the local driver.
    EXPECT_EQ(&protocol_driver(PROTOCOL_COUNT), &radio_drivers[PROT_LOCAL]);
    EXPECT_EQ(&protocol_driver(-1), &radio_drivers[PROT_LOCAL]);
}

TEST(Drivers, SlotsStartWithTheirProtocolsDefaults)
{
    init_radio_slots();
    for (int s = 0; s < RADIO_SLOTS; ++s) EXPECT_EQ(int(radio_protocol[s]), s < PROT_LOCAL ? s : int(PROT_LOCAL));
    EXPECT_STREQ(radio_name[5], "OPTOSCAN");
    EXPECT_EQ(int(radio_txadr[5]), 0x88);
    EXPECT_STREQ(radio_name[6], "LOCAL");
    EXPECT_STREQ(radio_name[7], "SPARE  ");
    EXPECT_EQ(int(radio_com[7]), 0);
}
