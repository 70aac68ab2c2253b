// SPDX-License-Identifier: GPL-3.0-or-later
// The Hamlib protocol: its conversions, Hamlib's model list, and the driver
// through the radio operations against Hamlib's dummy radio, in process
// (model 1) and through a real rigctld (model 2).
#include "radio/hamlib.h"

#include "core/messages.h"
#include "core/state.h"
#include "radio/hamlib_rig.h"
#include "radio/radio.h"
#include "radio/serial.h"
#include "support/radio_link.h"
#include "support/radiosim.h"
#include "support/rigctld.h"

#include <gtest/gtest.h>
#include <hamlib/rig.h>

#include <algorithm>

TEST(HamlibModes, EveryProgramModeGoesAndComesBack)
{
    const long normal = 15000, narrow = 8000, narrowest = 6000;
    struct Case {
        int program;
        uint64_t hamlib;
        long width;
        int back;
    } cases[] = {
        {0, RIG_MODE_FM, normal, 0},  {1, RIG_MODE_FM, narrow, 1},  {2, RIG_MODE_WFM, 0, 2},
        {3, RIG_MODE_AM, 0, 3},       {4, RIG_MODE_LSB, 0, 4},      {5, RIG_MODE_USB, 0, 5},
        {6, RIG_MODE_USB, 0, 5},      {7, RIG_MODE_CW, 0, 7},       {8, RIG_MODE_RTTY, 0, 8},
        {9, RIG_MODE_NONE, 0, 9},     {42, RIG_MODE_NONE, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(hamlib_mode_of(c.program), c.hamlib);
        EXPECT_EQ(program_mode_of(c.hamlib, c.width, narrow), c.back);
    }
    EXPECT_EQ(program_mode_of(RIG_MODE_FM, narrowest, narrow), 1);
    EXPECT_EQ(program_mode_of(RIG_MODE_FM, 12000, narrow), 0);
    EXPECT_EQ(program_mode_of(RIG_MODE_FM, narrow, 0), 0); // a radio without a narrow filter
    // Modes of other radios the program has a name for, and one it has not.
    EXPECT_EQ(program_mode_of(RIG_MODE_FMN, 0, 0), 1);
    EXPECT_EQ(program_mode_of(RIG_MODE_CWR, 0, 0), 7);
    EXPECT_EQ(program_mode_of(RIG_MODE_RTTYR, 0, 0), 8);
    EXPECT_EQ(program_mode_of(RIG_MODE_SAM, 0, 0), 3);
    EXPECT_EQ(program_mode_of(RIG_MODE_DSB, 0, 0), 6);
    EXPECT_EQ(program_mode_of(RIG_MODE_C4FM, 0, 0), MODE_UNKNOWN);
}

TEST(HamlibModes, StrengthOnTheProgramScale)
{
    const int cases[][2] = {{-80, 0}, {-54, 0}, {-51, 1}, {-48, 1}, {-12, 7}, {-3, 9}, {0, 9},
                            {9, 9},   {10, 10}, {20, 10}, {40, 11}, {60, 12}, {90, 12}};
    for (const auto& c : cases) EXPECT_EQ(strength_level(c[0]), c[1]) << c[0] << " dB";
}

TEST(HamlibModels, ListSearchAndFacts)
{
    const auto all = hamlib_models();
    EXPECT_GT(all.size(), 100u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.number < b.number; }));
    const auto found = hamlib_models("ic-r8600");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].number, 3079);
    EXPECT_EQ(hamlib_model_text(3079), "Icom IC-R8600");
    EXPECT_EQ(hamlib_models("3079").size(), 1u);
    EXPECT_TRUE(hamlib_models("no such radio at all").empty());
    EXPECT_EQ(hamlib_model_text(987654), "");

    hamlib_facts facts;
    ASSERT_TRUE(hamlib_model_facts(3042, facts)); // IC-R8500
    EXPECT_EQ(facts.first_channel, 1);
    EXPECT_EQ(facts.last_channel, 999);
    EXPECT_EQ(facts.lowest, 10000u);     // 100 kHz
    EXPECT_EQ(facts.highest, 199999999u); // 1999.99999 MHz
    EXPECT_TRUE(facts.memory_refusal.empty());
    EXPECT_EQ(facts.civ_address, 0x4A);
    ASSERT_TRUE(hamlib_model_facts(HAMLIB_MODEL_NET, facts));
    EXPECT_EQ(facts.civ_address, 0);
    EXPECT_GT(facts.first_channel, facts.last_channel);
    EXPECT_NE(facts.memory_refusal.find("rigctl server"), std::string::npos);
    EXPECT_FALSE(hamlib_model_facts(987654, facts));
}

TEST(HamlibRigOpen, EachFailureSaysWhy)
{
    struct Case {
        hamlib_target target;
        const char* says;
    } cases[] = {
        {{987654, "/dev/ttyUSB0"}, "Hamlib has no radio model 987654."},
        {{3042, "/dev/no-such-radio"}, "Cannot open /dev/no-such-radio for the Hamlib radio Icom ICR-8500: there is no "
                                       "such device."},
        {{3042, ""}, "No serial device is set for the Hamlib radio Icom ICR-8500."},
        {{HAMLIB_MODEL_NET, "127.0.0.1:1"}, "Nothing answers for the Hamlib radio Hamlib NET rigctl at 127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        HamlibRig rig;
        std::string why;
        EXPECT_FALSE(rig.open(c.target, why));
        EXPECT_EQ(why.substr(0, std::string(c.says).size()), c.says);
        EXPECT_FALSE(rig.is_open());
    }
}

namespace {

// A slot of the Hamlib protocol, worked through the radio operations and
// the serial port thread.
class HamlibDriver : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        radio_protocol[SLOT] = PROT_HAMLIB;
        radio_signal[SLOT] = 1;
        radio_txadr[SLOT] = 0;
        comm_refused = 0;
    }
    void TearDown() override
    {
        stop_radio();
        radio_model[SLOT] = 0;
        radio_device[SLOT][0] = '\0';
        RadioLinkTest::TearDown();
    }
    void use(int model, const std::string& device)
    {
        radio_model[SLOT] = model;
        std::snprintf(radio_device[SLOT], RADIO_DEVICE_LEN, "%s", device.c_str());
        start_radio();
    }
    void tune(uint32_t freq, int mode)
    {
        vfo_freq = freq;
        vfo_mode = uint8_t(mode);
        set_vfo_freq();
    }
    struct Channel {
        int number;
        uint32_t freq;
        int mode;
    };
    // Writes the channels as SET ALL does, then reads them back as LOAD ALL.
    void store_and_read_back(std::initializer_list<Channel> channels)
    {
        for (const Channel& c : channels) {
            memory_channel = c.number;
            vfo_freq = c.freq;
            vfo_mode = uint8_t(c.mode);
            store_memory();
            EXPECT_TRUE(radio_return_data.flags & RR_ACK) << c.number;
        }
        for (const Channel& c : channels) {
            memory_channel = c.number;
            vfo_freq = 1;
            get_mem_info();
            EXPECT_EQ(vfo_freq, c.freq) << c.number;
            EXPECT_EQ(vfo_mode, c.mode) << c.number;
        }
    }
    bool shown(const std::string& line) const
    {
        const auto m = messages();
        return std::find(m.begin(), m.end(), line) != m.end();
    }
};

} // namespace

// Every mode the dummy radio takes is tuned and read back; the signal comes
// from its squelch and S-meter (held at S7).
TEST_F(HamlibDriver, EveryModeThroughRigctld)
{
    Rigctld server;
    std::string why;
    if (!server.start(why)) GTEST_SKIP() << why;
    use(HAMLIB_MODEL_NET, server.address());
    ASSERT_EQ(rec.count(UM_PORT_OPEN_FAILED), 0) << ::testing::PrintToString(messages());
    for (int mode : {0, 1, 2, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(mode);
        tune(14652000 + uint32_t(mode), mode);
        vfo_freq = 0;
        vfo_mode = 9;
        get_vfo_freq();
        EXPECT_EQ(vfo_freq, 14652000u + uint32_t(mode));
        EXPECT_EQ(vfo_mode, mode);
    }
    // MANUAL follows the radio by asking it.
    vfo_freq = 0;
    unsolicited(1);
    EXPECT_EQ(vfo_freq, 14652008u);

    // "???" leaves the mode as it is.
    tune(44600625, 9);
    get_vfo_freq();
    EXPECT_EQ(vfo_freq, 44600625u);
    EXPECT_EQ(vfo_mode, 8);

    // The dummy's squelch opens at every other look.
    int levels[4];
    for (int& level : levels) {
        signal_check();
        level = signal_strength;
    }
    EXPECT_EQ(*std::max_element(levels, levels + 4), 7);
    EXPECT_EQ(*std::min_element(levels, levels + 4), 0);
    signal_limit = 7; // the user's threshold
    for (int i = 0; i < 2; ++i) {
        signal_check();
        EXPECT_EQ(signal_strength, 0);
    }

    // Memory does not travel through a rigctl server: LOAD ALL and SET ALL
    // are refused, with the reason.
    EXPECT_NE(radio_memory_refusal(SLOT).find("rigctl server"), std::string::npos);
    memory_channel = 1;
    get_mem_info();
    EXPECT_EQ(radio_return_data.flags, 0);
    EXPECT_EQ(comm_refused, 1);
    EXPECT_TRUE(shown("A radio reached through a rigctl server offers Hamlib no memory channels"));
    EXPECT_EQ(comm_lost, 0);
}

// The server goes away and comes back: the user is told, and the radio is
// opened again (at most once a second).
TEST_F(HamlibDriver, ServerStoppedAndStartedAgain)
{
    Rigctld server;
    std::string why;
    if (!server.start(why)) GTEST_SKIP() << why;
    use(HAMLIB_MODEL_NET, server.address());
    tune(14550000, 3);
    server.stop();
    get_vfo_freq();
    EXPECT_EQ(comm_lost, 1);
    EXPECT_TRUE(shown("Radio Not Responding...."));
    ASSERT_TRUE(server.start(why)) << why;
    radio_return_data.flags = 0;
    get_vfo_freq();
    if (comm_lost == 1) get_vfo_freq(); // the first try may fall before the server listens
    EXPECT_EQ(comm_lost, 0);
    EXPECT_TRUE(shown("Radio Link Re-established"));
    EXPECT_EQ(vfo_freq, 14500000u); // a new dummy radio: its own frequency
}

// A server that is not there at the start: a clear message, and the radio
// is opened once it is.
TEST_F(HamlibDriver, ServerNotListeningAtStart)
{
    Rigctld server;
    std::string why;
    if (!server.start(why)) GTEST_SKIP() << why;
    const std::string address = server.address();
    server.stop();
    use(HAMLIB_MODEL_NET, address);
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 1);
    const auto shown_lines = messages();
    EXPECT_TRUE(std::any_of(shown_lines.begin(), shown_lines.end(), [](const std::string& m) {
        return m.find("Nothing answers for the Hamlib radio Hamlib NET rigctl at 127.0.0.1:") == 0;
    })) << ::testing::PrintToString(shown_lines);
    ASSERT_TRUE(server.start(why)) << why;
    get_vfo_freq();
    EXPECT_EQ(vfo_freq, 14500000u);
}

// Memory read and write where the model's channel list allows: Hamlib's
// dummy radio in process has channels 0 to 18.
TEST_F(HamlibDriver, MemoryReadAndWrite)
{
    use(1, "");
    ASSERT_EQ(rec.count(UM_PORT_OPEN_FAILED), 0) << ::testing::PrintToString(messages());
    EXPECT_EQ(radio_memory_refusal(SLOT), "");
    store_and_read_back({{0, 14652000, 1}, {5, 44600625, 3}, {18, 12150000, 2}});
    memory_channel = 7; // never written
    get_mem_info();
    EXPECT_EQ(vfo_freq, 0u);

    memory_channel = 5; // cleared
    vfo_freq = 0;
    store_memory();
    vfo_freq = 1;
    get_mem_info();
    EXPECT_EQ(vfo_freq, 0u);

    memory_channel = 19; // past the channels
    vfo_freq = 14652000;
    store_memory();
    EXPECT_FALSE(radio_return_data.flags & RR_ACK);
    EXPECT_EQ(comm_refused, 1);

    memory_channel = 0; // the radio tunes to what the channel holds
    select_mem_chan();
    EXPECT_EQ(vfo_freq, 14652000u);
    EXPECT_EQ(vfo_mode, 1);
}

// Hamlib's own ICOM backend (IC-R8500) against the simulated ICOM receiver
// at bus address 08: tuning, the signal from its squelch and S-meter, and
// memory written and read back as SET ALL and LOAD ALL do it.
TEST_F(HamlibDriver, IcomBackendAgainstTheSimulator)
{
    RadioSim sim;
    std::string why;
    ASSERT_TRUE(sim.start({"--protocol", "icom", "--signal", "145.5=7", "--channels", "1000"}, why)) << why;
    radio_txadr[SLOT] = 0x08;
    use(3042, sim.path());
    ASSERT_EQ(rec.count(UM_PORT_OPEN_FAILED), 0) << ::testing::PrintToString(messages());

    tune(14550000, 3);
    get_vfo_freq();
    EXPECT_EQ(vfo_freq, 14550000u);
    EXPECT_EQ(vfo_mode, 3);
    signal_check();
    EXPECT_GT(signal_strength, 0);
    tune(14600000, 3);
    signal_check();
    EXPECT_EQ(signal_strength, 0);

    store_and_read_back({{1, 14652000, 0}, {2, 44600625, 3}, {3, 12150000, 2}});
    EXPECT_EQ(comm_lost, 0);
}
