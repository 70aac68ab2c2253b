// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/end_to_end.h"

#include "core/profile.h"
#include "core/state.h"
#include "radio/drivers.h"
#include "support/radio_link.h"

// Sets up tests that run the radio tool as a separate program against a simulated radio, and
// checks the simulator with rigctl. SetUp() finds the tool, start() brings up the simulator, and
// radio() then passes the simulator's path to the tool through an environment variable, so start()
// has to come first. profile() writes an INI file by way of the program's own global state.
void EndToEnd::SetUp()
{
    tool = built_tool("kestravo-radio");
    ASSERT_FALSE(tool.empty()) << "kestravo-radio not found through KESTRAVO_BUILD_DIR";
}

void EndToEnd::start(const std::vector<std::string>& options)
{
    std::string why;
    ASSERT_TRUE(sim.start(options, why)) << why;
}

std::string EndToEnd::radio(const std::string& args)
{
    int status;
    const std::string pace = test_pace() == PACE_DESIGN ? " --pace design" : "";
    std::string out = run_command("KESTRAVO_COM1=" + sim.path() + " " + tool + pace + " " + args, status);
    // A failure shows up in the returned text itself, so a test comparing plain output fails and
    // prints the status.
    return status == 0 ? out : out + "exit status " + std::to_string(status);
}

std::string EndToEnd::profile(int slot, int last_channel, int detection)
{
    // The globals are shared by the whole test process, so they are reset before the slot is
    // filled in and again after the file is written; settings of one profile do not leak into the
    // next.
    init_state_values();
    init_radio_slots();
    radio_select = uint16_t(slot);
    radio_com[slot] = 1;
    radio_chan[slot] = last_channel;
    radio_signal[slot] = uint16_t(detection);
    // init_write() is pointed at the test's folder only for this one write, then the former name
    // comes back.
    const std::string saved = ini_filename;
    ini_filename = dir.path("KESTRAVO.INI");
    build_globalv();
    EXPECT_EQ(init_write(), 0);
    ini_filename = saved;
    init_state_values();
    init_radio_slots();
    return dir.path("KESTRAVO.INI");
}

bool rigctl_installed()
{
    int status;
    return !run_command("command -v rigctl", status).empty() && status == 0;
}

void check_with_rigctl(int model, const std::string& path, const std::vector<RigctlCase>& cases)
{
    const std::string rig = "rigctl -m " + std::to_string(model) + " -r " + path + " ";
    for (const auto& c : cases) {
        int status;
        std::string out = run_command(rig + c.set, status);
        EXPECT_EQ(status, 0) << c.set << ": " << out;
        out = run_command(rig + c.get, status);
        EXPECT_EQ(status, 0) << c.get << ": " << out;
        // Only the start is compared: "432100000" matches "432100000\n". Output shorter than
        // expected fails the comparison without an exception, as substr starts at 0.
        EXPECT_EQ(out.substr(0, std::string(c.expect).size()), c.expect) << c.set << " / " << c.get;
    }
}
