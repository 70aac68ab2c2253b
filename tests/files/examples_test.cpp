// SPDX-License-Identifier: GPL-3.0-or-later
// The example frequency files that come with the program read cleanly and
// hold what their comments promise.
#include "files/freqfile_fixture.h"

#include <cstdlib>

namespace {

// Reads a shipped example file through readfile and compares the resulting channel, scan bank and
// search bank tables with fixed values. The path starts with a folder taken from the environment;
// that folder should be absolute, because the fixture has already moved to a temporary directory
// when the path is built.
std::string example(const std::string& name)
{
    const char* src = std::getenv("KESTRAVO_SOURCE_DIR");
    return std::string(src ? src : ".") + "/examples/" + name;
}

using Examples = FreqFileTest;

} // namespace

TEST_F(Examples, PublicChannelsReadWithoutComplaint)
{
    ASSERT_EQ(readfile(example("public-channels.frq").c_str()), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(bankmode, 101); // BANK ON

    int valid = 0;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        if (!(c_flags[ch] & CF_VALID)) continue;
        ++valid;
        EXPECT_FALSE(svc_text(service[ch]).empty()) << "channel " << ch << " has no service text";
    }
    // The count agrees with the scan banks checked below: 0-15, 20-26, 30-40 and 45-46 give 16 + 7
    // + 11 + 2 = 36 channels.
    EXPECT_EQ(valid, 36);

    struct Channel {
        int ch;
        uint32_t freq;
        uint8_t mode;
        uint8_t flags;
        const char* text;
    } channels[] = {
        {0, 15680000, 0, CF_VALID | CF_DELAY, "Marine 16: distress, safety and calling"},
        {20, 16255000, 0, CF_VALID | CF_RESUME, "NOAA WX1 weather broadcast"},
        {26, 16252500, 0, CF_VALID | CF_RESUME, "NOAA WX7 weather broadcast"},
        {30, 12150000, 3, CF_VALID | CF_DELAY, "Air emergency (guard)"},
        {46, 44600000, 0, CF_VALID, "70 cm national simplex calling"},
    };
    for (const Channel& c : channels) {
        EXPECT_EQ(frequency[c.ch], c.freq) << c.ch;
        EXPECT_EQ(modulation[c.ch], c.mode) << c.ch;
        // The mask limits the comparison to four flags, so a flag missing from the expected value
        // must be clear, while flags outside the mask are not checked.
        EXPECT_EQ(c_flags[c.ch] & (CF_VALID | CF_DELAY | CF_RESUME | CF_ANTEN), c.flags) << c.ch;
        EXPECT_EQ(svc_text(service[c.ch]), c.text);
    }

    struct ScanBank {
        int bank, first, last, enabled;
        const char* text;
    } scans[] = {{0, 0, 15, 1, "Marine VHF"},
                 {1, 20, 26, 0, "NOAA Weather Radio"},
                 {2, 30, 40, 1, "Aviation"},
                 {3, 45, 46, 1, "Amateur calling"}};
    for (const ScanBank& s : scans) {
        const scan_bank& b = scanlog[s.bank];
        EXPECT_EQ(int(b.first), s.first);
        EXPECT_EQ(int(b.last), s.last);
        EXPECT_EQ(int(b.enabled), s.enabled);
        EXPECT_EQ(svc_text(b.service), s.text);
    }
    // The scan bank after the last one listed must still be empty.
    EXPECT_EQ(int(scanlog[4].last), 0);

    const search_bank& air = searchlog[2];
    // In units of 10 Hz this bank runs from 118.000 to 136.975 MHz, and its step of 2500 is 25
    // kHz.
    EXPECT_EQ(uint32_t(air.start), 11800000u);
    EXPECT_EQ(uint32_t(air.end), 13697500u);
    EXPECT_EQ(uint32_t(air.step), 2500u);
    EXPECT_EQ(int(air.mode), 3);
    EXPECT_EQ(int(air.enabled), 1);
    EXPECT_EQ(svc_text(air.service), "Aviation voice");
    EXPECT_EQ(int(searchlog[3].enabled), 0);
    EXPECT_EQ(uint32_t(searchlog[4].start), 0u);
}
