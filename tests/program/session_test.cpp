// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/session.h"

#include "core/radio_slot.h"
#include "core/state.h"
#include "radio/drivers.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks how Session merges command-line options into the global radio slot tables and picks the
// slot to use. Each test starts from freshly initialised tables, with the simulated radio as the
// slot used last, then calls choose and reads the tables back. A result of -1 means the options
// were refused, with the reason in fault.
class SessionSlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_state_values();
        init_radio_slots();
        // The slot used last: the simulated radio at address 08 on the
        // carrier-detect line only.
        radio_select = PROT_LOCAL;
    }

    // Takes the options by value, so a test can change one field and call again. The Session is
    // temporary; what it chose stays in the global tables. The fault text is cleared first so that
    // it belongs to this call.
    int choose(radio_options o)
    {
        fault.clear();
        return Session(std::move(o)).choose_slot(fault);
    }

    std::string fault;
};

} // namespace

TEST_F(SessionSlot, AProtocolStartsFromItsOwnDefaults)
{
    // Values left from the slot's previous protocol. They must give way to the new protocol's
    // defaults, so the address becomes 0x88 and not 0x42.
    radio_txadr[PROT_LOCAL] = 0x42;
    radio_settle[PROT_LOCAL] = 300;
    radio_options o;
    o.protocol = PROT_OPTOSCAN;
    o.port = "/dev/ttyUSB0";
    const int slot = choose(o);
    // No slot was named, so the one used last is taken over, and its protocol changes to the one
    // asked for.
    ASSERT_EQ(slot, int(PROT_LOCAL)) << fault;
    EXPECT_EQ(int(radio_protocol[slot]), int(PROT_OPTOSCAN));
    EXPECT_EQ(int(radio_txadr[slot]), 0x88);
    EXPECT_EQ(int(radio_signal[slot]), SIGNAL_HARDWARE);
    EXPECT_EQ(int(radio_settle[slot]), int(protocol_driver(PROT_OPTOSCAN).defaults.settle));
    EXPECT_EQ(int(radio_com[slot]), 1);

    o.protocol = PROT_AOR3000;
    // The other options stay as they were; naming slot 2 now overrides the slot used last.
    o.slot = 2;
    EXPECT_EQ(choose(o), 2);
    EXPECT_EQ(int(radio_signal[2]), SIGNAL_BOTH);
    EXPECT_EQ(int(radio_txadr[2]), 0x08);
    // An explicit 0 has to count as a given value and not as "not set".
    o.settle = 0; // --settle goes over the protocol's
    EXPECT_EQ(choose(o), 2);
    EXPECT_EQ(int(radio_settle[2]), 0);
}

TEST_F(SessionSlot, OptionsGoOverTheSlot)
{
    // A slot of -1 names none, an empty protocol keeps the slot's own, and an empty signal leaves
    // the protocol's default: the AOR8000 case gets SIGNAL_BOTH that way.
    struct Case {
        std::optional<int> protocol;
        int slot;
        std::optional<int> signal;
        int expect_signal; // -1: a fault
    } cases[] = {
        {PROT_KENWOOD, -1, SIGNAL_SOFTWARE, SIGNAL_SOFTWARE},
        {PROT_AOR8000, -1, {}, SIGNAL_BOTH},
        {PROT_OPTOSCAN, -1, SIGNAL_BOTH, SIGNAL_BOTH},
        {{}, 1, SIGNAL_SOFTWARE, SIGNAL_SOFTWARE},         // the profile's Kenwood slot
        {PROT_ICOM, -1, SIGNAL_SOFTWARE, SIGNAL_SOFTWARE}, // its squelch read over CI-V
        {{}, 0, SIGNAL_BOTH, SIGNAL_BOTH},                 // the profile's ICOM slot
        {PROT_LOCAL, -1, SIGNAL_SOFTWARE, -1},             // the simulated radio has no level to read
        {PROT_LOCAL, -1, SIGNAL_HARDWARE, SIGNAL_HARDWARE},
    };
    for (const Case& c : cases) {
        // choose_slot writes into the tables, so they are reset to keep one case from affecting
        // the next.
        init_radio_slots();
        radio_options o;
        o.protocol = c.protocol;
        o.slot = c.slot;
        o.signal = c.signal;
        o.address = 0x54;
        const int slot = choose(o);
        if (c.expect_signal < 0) {
            EXPECT_EQ(slot, -1);
            EXPECT_NE(fault.find("does not apply to none"), std::string::npos) << fault;
            // The slot is -1 here and must not be used as an index below.
            continue;
        }
        ASSERT_GE(slot, 0) << fault;
        EXPECT_EQ(int(radio_signal[slot]), c.expect_signal) << slot;
        EXPECT_EQ(int(radio_txadr[slot]), 0x54) << slot;
    }
}
