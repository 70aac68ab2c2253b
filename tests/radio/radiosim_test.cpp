// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated radio (tools/kestravo-radiosim), played against byte by
// byte from the program's side of its pseudo-terminal, and against rigctl.
#include "support/end_to_end.h"
#include "support/radiosim.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// FE FE to from body FD
ByteString frame(uint8_t to, uint8_t from, const ByteString& body)
{
    // For example, frame(0x08, 0x00, {0x03}) gives FE FE 08 00 03 FD. Framing adds five bytes to
    // the body, which the byte counts in the tests below include.
    ByteString f = {0xFE, 0xFE, to, from};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0xFD);
    return f;
}

// Takes `a` by value and appends to that copy, so shared constants such as F145_5 can be passed
// without being changed.
ByteString cat(ByteString a, const ByteString& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One exchange: what the program sends and all it gets back (echo included).
struct Step {
    // Printed when the exchange fails, so it should tell the step from its neighbours.
    const char* name;
    ByteString send, expect;
};

// A command to radio `addr` from this program (00), echoed, and the radio's answer.
Step ask(const char* name, uint8_t addr, const ByteString& body, const ByteString& answer)
{
    const ByteString cmd = frame(addr, 0x00, body);
    // The answer swaps the two addresses, since the radio is now the sender. An empty `answer`
    // stands for a command the radio leaves unanswered; the echo is still expected then.
    return {name, cmd, answer.empty() ? cmd : cat(cmd, frame(0x00, addr, answer))};
}

const ByteString OK = {0xFB}, NG = {0xFA};
// Frequencies travel as ten decimal digits of hertz, two to a byte, lowest pair first: 145500000
// Hz is 01 45 50 00 00 and is sent as 00 00 50 45 01.
const ByteString F145_5 = {0x00, 0x00, 0x50, 0x45, 0x01}; // 145.5 MHz
const ByteString F432_1 = {0x00, 0x00, 0x10, 0x32, 0x04}; // 432.1 MHz
const ByteString F146 = {0x00, 0x00, 0x00, 0x46, 0x01};   // 146 MHz
// F is no decimal digit, so this pattern cannot be mistaken for a frequency, not even for zero.
const ByteString EMPTY = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

ByteString with(uint8_t cmd, const ByteString& data)
{
    return cat({cmd}, data);
}

// gtest builds a new fixture for each test, so tuning, memory and remote state never pass from one
// test to another. Within a test they do carry over from step to step.
class RadioSimTest : public ::testing::Test {
protected:
    // ASSERT macros work only in functions returning void, so this one records the failure and
    // returns false. The caller has to return on false, or it would go on without a running
    // simulator.
    bool start(const std::vector<std::string>& options)
    {
        std::string why;
        if (!sim.start(options, why)) {
            ADD_FAILURE() << why;
            return false;
        }
        return true;
    }
    // Plays the steps in order over one connection. A failed ASSERT here ends only this function,
    // not the test that called it.
    void run(const std::string& path, const std::vector<Step>& steps)
    {
        SerialClient line(path);
        ASSERT_TRUE(line.is_open()) << path;
        for (const auto& s : steps) {
            line.send(s.send);
            // A step that expects nothing asks for zero bytes, so it cannot notice an unwanted
            // answer itself. Such bytes stay on the line and upset a later step, or the check
            // after the loop.
            EXPECT_EQ(line.receive(s.expect.size()), s.expect) << s.name;
        }
        EXPECT_TRUE(line.receive(1, 100).empty()) << "bytes after the last step";
    }

    RadioSim sim;
};

} // namespace

TEST_F(RadioSimTest, IcomReceiverTunesStoresAndClearsMemory)
{
    if (!start({"--channels", "2000", "--signal", "145.5=7"})) return;
    // The order matters, as each step builds on the state left before it. Channel numbers are
    // decimal pairs: 01 23 is 123, and 20 00 is 2000, just past a memory of 2000 channels.
    // Channels 23 and 1234 are read to show that the write to 123 went nowhere else. In the last
    // step the noise bytes are not echoed, and the answer goes to E0, the sender of that frame,
    // not to the usual 00.
    const std::vector<Step> steps = {
        ask("read frequency", 0x08, {0x03}, with(0x03, F145_5)),
        ask("set frequency", 0x08, with(0x05, F432_1), OK),
        ask("read it back", 0x08, {0x03}, with(0x03, F432_1)),
        ask("set mode and filter", 0x08, {0x06, 0x05, 0x00}, OK),
        ask("read mode", 0x08, {0x04}, {0x04, 0x05, 0x00}),
        ask("set mode alone", 0x08, {0x06, 0x02}, OK),
        ask("read mode alone", 0x08, {0x04}, {0x04, 0x02}),
        ask("bad mode", 0x08, {0x06, 0x05, 0x09}, NG),
        ask("select channel 123, high pair first", 0x08, {0x08, 0x01, 0x23}, OK),
        ask("empty channel reads FF", 0x08, {0x03}, with(0x03, EMPTY)),
        ask("transfer frequency: no answer", 0x08, with(0x00, F146), {}),
        ask("write channel 123", 0x08, {0x09}, OK),
        ask("select channel 23", 0x08, {0x08, 0x23}, OK),
        ask("channel 23 stays empty", 0x08, {0x03}, with(0x03, EMPTY)),
        ask("select channel 1234", 0x08, {0x08, 0x12, 0x34}, OK),
        ask("channel 1234 stays empty", 0x08, {0x03}, with(0x03, EMPTY)),
        ask("select channel 123 again", 0x08, {0x08, 0x01, 0x23}, OK),
        ask("channel 123 holds it", 0x08, {0x03}, with(0x03, F146)),
        ask("and the mode of an empty channel", 0x08, {0x04}, {0x04, 0x05}),
        ask("clear channel 123", 0x08, {0x0B}, OK),
        ask("cleared", 0x08, {0x03}, with(0x03, EMPTY)),
        ask("channel past the memory", 0x08, {0x08, 0x20, 0x00}, NG),
        ask("back to the VFO", 0x08, {0x07, 0x00}, OK),
        ask("VFO kept 432.1", 0x08, {0x03}, with(0x03, F432_1)),
        ask("tune the signal", 0x08, with(0x05, F145_5), OK),
        ask("squelch open", 0x08, {0x15, 0x01}, {0x15, 0x01, 0x01}),
        ask("meter, 7 of 12: S7", 0x08, {0x15, 0x02}, {0x15, 0x02, 0x00, 0x93}),
        ask("OptoScan command", 0x08, {0x7F, 0x02}, NG),
        ask("unknown command", 0x08, {0x1A, 0x03}, NG),
        {"another radio's frame: echo only", frame(0x10, 0x00, {0x03}), frame(0x10, 0x00, {0x03})},
        {"noise, then a frame", cat({0x13, 0xFD}, frame(0x08, 0xE0, {0x03})),
         cat(frame(0x08, 0xE0, {0x03}), frame(0xE0, 0x08, with(0x03, F145_5)))},
    };
    run(sim.path(), steps);
}

TEST_F(RadioSimTest, OptoScanNeedsRemoteAndReportsItsLevel)
{
    if (!start({"--protocol", "optoscan", "--signal", "145.5=7"})) return;
    // Until 7F 02 switches to remote, even a plain read is refused. The level scale runs
    // downwards: level 7 reads 00 65, while no signal reads 02 55, the larger number. Tuning to
    // 146 MHz leaves the signal at 145.5 and so closes the squelch.
    const std::vector<Step> steps = {
        ask("local: refused", 0x88, {0x03}, NG),
        ask("remote on", 0x88, {0x7F, 0x02}, OK),
        ask("read frequency", 0x88, {0x03}, with(0x03, F145_5)),
        ask("squelch open", 0x88, {0x15, 0x01}, {0x15, 0x01, 0x01}),
        ask("level 7 as 65", 0x88, {0x15, 0x02}, {0x15, 0x02, 0x00, 0x65}),
        ask("no memory", 0x88, {0x08, 0x05}, NG),
        ask("tune off the signal", 0x88, with(0x05, F146), OK),
        ask("squelch closed", 0x88, {0x15, 0x01}, {0x15, 0x01, 0x00}),
        ask("no level", 0x88, {0x15, 0x02}, {0x15, 0x02, 0x02, 0x55}),
        ask("remote off", 0x88, {0x7F, 0x01}, OK),
    };
    run(sim.path(), steps);
    // The switches are also looked for in what the simulator itself reports, apart from the bytes
    // on the serial line.
    EXPECT_TRUE(sim.wait_for_line("remote on"));
    EXPECT_TRUE(sim.wait_for_line("remote off"));
}

TEST_F(RadioSimTest, InjectedFaultsAndOtherAddresses)
{
    // The faults are start options, so each case needs a simulator of its own. With --ng 2 the
    // first two commands are refused and the third is answered. A dropped answer still leaves the
    // echo, --silent removes both, and --no-echo removes the echo alone. A radio moved to address
    // 5A gives a frame for 08 its echo and no answer.
    struct Case {
        std::vector<std::string> options;
        std::vector<Step> steps;
    } cases[] = {
        {{"--ng", "2"},
         {ask("first NG", 0x08, {0x03}, NG), ask("second NG", 0x08, {0x03}, NG),
          ask("then the answer", 0x08, {0x03}, with(0x03, F145_5))}},
        {{"--ng", "all"}, {ask("NG", 0x08, {0x03}, NG), ask("still NG", 0x08, {0x04}, NG)}},
        {{"--drop", "100"}, {ask("echo only", 0x08, {0x03}, {}), ask("echo only again", 0x08, {0x04}, {})}},
        {{"--silent"}, {{"nothing at all", frame(0x08, 0x00, {0x03}), {}}}},
        {{"--no-echo"}, {{"answer only", frame(0x08, 0x00, {0x03}), frame(0x00, 0x08, with(0x03, F145_5))}}},
        {{"--address", "5A"}, {ask("own address", 0x5A, {0x06, 0x03}, OK), ask("not 08", 0x08, {0x03}, {})}},
    };
    for (const auto& c : cases) {
        RadioSim one;
        std::string why;
        ASSERT_TRUE(one.start(c.options, why)) << why;
        // Adds the option under test to every failure message from run(), whose step names do not
        // say which case they belong to.
        SCOPED_TRACE(c.options[0]);
        run(one.path(), c.steps);
    }
}

// A paced line carries the same bytes, the bus echo byte by byte, and takes
// at least the bytes' wire time plus the radio's answer delay.
TEST_F(RadioSimTest, PacedLineCarriesTheSameBytesNoFasterThanTheWire)
{
    // The single refusal from --ng 1 is used up by the first step, so a refusal and real answers
    // are both timed.
    if (!start({"--wire-pace", "--answer-delay", "150", "--ng", "1"})) return;
    {
        // The speed is set through a descriptor of its own, before the client opens the line. It
        // belongs to the terminal and not to the descriptor, and the timing below relies on it
        // outlasting the close. O_NOCTTY keeps the terminal from becoming the test's controlling
        // terminal.
        const int fd = open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        // Raw mode stops the terminal from echoing or translating bytes itself, so the echo that
        // is read comes from the simulated bus.
        cfmakeraw(&t);
        cfsetspeed(&t, B1200); // 10 bits a byte: 8.33 ms
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
        close(fd);
    }
    SerialClient line(sim.path());
    ASSERT_TRUE(line.is_open());
    const std::vector<Step> steps = {
        ask("NG", 0x08, {0x03}, NG),
        ask("read frequency", 0x08, {0x03}, with(0x03, F145_5)),
        {"noise, then a frame", cat({0x13}, frame(0x08, 0x00, {0x04})),
         cat(cat({0x13}, frame(0x08, 0x00, {0x04})), frame(0x00, 0x08, {0x04, 0x05, 0x02}))},
    };
    for (const auto& s : steps) {
        // The clock starts before the send, so the command's own time on the wire is part of the
        // measurement.
        const auto t0 = std::chrono::steady_clock::now();
        line.send(s.send);
        EXPECT_EQ(line.receive(s.expect.size()), s.expect) << s.name;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
        // The echo travels with the command, the answer after it.
        const size_t wire_bytes = s.expect.size();
        // The first step has 6 bytes of command and 6 of answer: 12 * 8.33 + 150 is about 250 ms.
        // Only a lower bound is checked, so a busy machine that takes longer does not fail the
        // test.
        EXPECT_GE(took.count(), double(wire_bytes) * 8.33 + 150) << s.name;
    }
    // Commands and answers crossed the line; the echoes went with the commands.
    sim.command("span");
    EXPECT_TRUE(sim.wait_for_line("span 1:"));
    // The three steps carry 12, 17 and 15 bytes, 44 in all. Counting the echoes apart from the
    // commands would add another 19.
    EXPECT_TRUE(sim.wait_for_line(", 44 bytes"));
}

TEST_F(RadioSimTest, PreloadLinkAndKnob)
{
    TempDir dir;
    // A frequency and a modulation are enough for a record, as channel 123 shows. The last two
    // records are bad on purpose: one has a modulation that does not exist, the other a channel
    // beyond the 200 configured. They must be reported and must not stop the good ones from
    // loading.
    write_whole_file(dir.path("radio.frq"), "* memory of the simulated radio\n"
                                            "BANKMODE\n"
                                            "005 0145.50000 FM 00003 00010 S05 TSTAMP 000000000 VALID\n"
                                            "123 0432.10000 AM\n"
                                            "124 0432.10000 WOBBLE\n"
                                            "20000 0100.00000 FM\n");
    const std::string link = dir.path("radio");
    if (!start({"--channels", "200", "--memory", dir.path("radio.frq"), "--link", link})) return;
    // Opened by the link's name and not by sim.path(), so the whole exchange also proves that the
    // link leads to the radio's terminal.
    SerialClient line(link);
    ASSERT_TRUE(line.is_open());
    const std::vector<Step> steps = {
        ask("select 5", 0x08, {0x08, 0x05}, OK),
        ask("preloaded frequency", 0x08, {0x03}, with(0x03, F145_5)),
        ask("FM as the program sends it", 0x08, {0x04}, {0x04, 0x05, 0x02}),
        ask("select 123", 0x08, {0x08, 0x01, 0x23}, OK),
        ask("preloaded 432.1", 0x08, {0x03}, with(0x03, F432_1)),
        ask("AM", 0x08, {0x04}, {0x04, 0x02}),
        ask("select 124", 0x08, {0x08, 0x01, 0x24}, OK),
        ask("unknown modulation: left empty", 0x08, {0x03}, with(0x03, EMPTY)),
    };
    for (const auto& s : steps) {
        line.send(s.send);
        EXPECT_EQ(line.receive(s.expect.size()), s.expect) << s.name;
    }
    sim.command("tune 146");
    // The radio speaks unasked here, so no echo comes first. The frame is FE FE 00 08, command 00,
    // five frequency bytes and FD: 11 bytes.
    EXPECT_EQ(line.receive(11), frame(0x00, 0x08, with(0x00, F146))) << "report of the knob";
    EXPECT_TRUE(sim.wait_for_line("tuned to 146.00000 MHz"));
    EXPECT_TRUE(sim.wait_for_line("radio.frq:5: unknown modulation WOBBLE"));
    EXPECT_TRUE(sim.wait_for_line("radio.frq:6: channel out of range"));
}

TEST_F(RadioSimTest, RigctlSetsAndGetsFrequencyAndModeAsOnAnIcomReceiver)
{
    if (!rigctl_installed()) GTEST_SKIP() << "rigctl (Debian package libhamlib-utils) is not installed";
    if (!start({})) return;
    // IC-R7000 (hamlib model 3040): bus address 08, five-byte frequencies.
    check_with_rigctl(3040, sim.path(),
                      {
                          {"F 432100000", "f", "432100000\n"},
                          {"M FM 0", "m", "FM\n"},
                          {"M AM 0", "m", "AM\n"},
                          {"M USB 0", "m", "USB\n"},
                          {"F 145512500", "f", "145512500\n"},
                      });
}

// ---- the radios with ASCII command sets ----

namespace {

ByteString text(const std::string& s)
{
    return ByteString(s.begin(), s.end());
}

// A command and the whole answer it gets ("" for none).
Step say(const char* name, const std::string& command, const std::string& answer)
{
    // Unlike ask(), this adds no echo: these radios send back their answer alone.
    return {name, text(command), text(answer)};
}

std::string repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// Kept as std::string so that "VA" + AR8000_END joins text; two bare literals could not be added.
const std::string AR8000_END = " \r\n";
const std::string AR3000_ACK = "\r\n>";

} // namespace

TEST_F(RadioSimTest, KenwoodAnswersQueriesAndTakesSettingsSilently)
{
    TempDir dir;
    write_whole_file(dir.path("radio.frq"), "005 0145.50000 FM\n");
    if (!start({"--protocol", "kenwood", "--memory", dir.path("radio.frq"), "--signal", "146.52=7"})) return;
    // Settings get no answer, so some steps join a setting and a query in one send and see its
    // effect in the reply. MW carries a four-digit channel, eleven digits of hertz and the mode:
    // 0007 00433925000 2. A zero frequency empties the channel. After FN2 and MC007 the IF answer
    // shows channel 7 with mode 2, and the meter falls to 0 because the signal is at 146.52 MHz.
    run(sim.path(), {
                        say("VFO A", "FA;", "FA00145500000;"),
                        say("tune: no answer", "FA00146520000;MD5;", ""),
                        say("information", "IF;", "IF0014652000000000+00000000005000    ;"),
                        say("busy", "BY;", "BY1;"),
                        say("meter, 7 of 12", "SM;", "SM0014;"),
                        say("preloaded channel", "MR0005;", "MR000500145500000400000;"),
                        say("write", "MW000700433925000200010;", ""),
                        say("read it back", "MR0007;", "MR000700433925000200010;"),
                        say("memory mode on it", "FN2;MC007;IF;", "IF0043392500000000+00000000702200    ;"),
                        say("meter of the memory channel", "SM;", "SM0000;"),
                        say("empty it", "MW000700000000000000010;MR0007;", "MR000700000000000000000;"),
                        say("unknown command", "XX;", "?;"),
                        say("channel past the memory", "MC200;", "?;"),
                    });
    EXPECT_TRUE(sim.wait_for_line("memory 7 written: 433.92500 MHz mode 2"));
    EXPECT_TRUE(sim.wait_for_line("memory 7 cleared"));
}

TEST_F(RadioSimTest, Aor8000AcknowledgesWithEmptyLinesAndAnswersWithFields)
{
    if (!start({"--protocol", "aor8000", "--channels", "1000", "--signal", "146.52=7"})) return;
    // Channel b25 is number 175 in the simulator's count, so bank b begins at 150. The write
    // leaves out AU, and the recall fills it in as AU0. Recalling also tunes the radio to the
    // channel, which is why LM then reads 80, off the signal, and why MQ needs no channel number
    // to delete it.
    run(sim.path(),
        {
            say("VFO A", "VA" + AR8000_END, "VA0145500000 ST005000 AU0 MD1 AT0\r\n"),
            say("tune VFO A", "VA0146520000 ST050000 AU0 MD2 AT1" + AR8000_END, "\r\n"),
            say("read it back", "VA" + AR8000_END, "VA0146520000 ST050000 AU0 MD2 AT1\r\n"),
            say("level 7, squelch open", "LM" + AR8000_END, "LM20\r\n"),
            say("empty channel", "MRb25" + AR8000_END, "---\r\n"),
            say("write channel 175", "MXb25 MP0 RF0433925000 ST005000 MD3 AT0 TMTOWER" + AR8000_END, "\r\n"),
            say("recall it", "MRb25" + AR8000_END, "MXb25 MP0 RF0433925000 ST005000 AU0 MD3 AT0 TMTOWER\r\n"),
            say("level off the signal", "LM" + AR8000_END, "LM80\r\n"),
            say("delete it", "MQ" + AR8000_END, "\r\n"),
            say("gone", "MRb25" + AR8000_END, "---\r\n"),
            say("unknown command", "ZZ" + AR8000_END, "?\r\n"),
            say("bad mode", "VA0146520000 MD9" + AR8000_END, "?\r\n"),
        });
    EXPECT_TRUE(sim.wait_for_line("memory 175 written: 433.92500 MHz mode 3"));
}

TEST_F(RadioSimTest, Aor2500AnswersEveryCommandWithALine)
{
    if (!start({"--protocol", "aor2500", "--channels", "2016", "--signal", "146.52=7"})) return;
    // Read from the last byte back to the second, a record holds the frequency's leading digits:
    // 43 39 25 for 433.925 MHz. The explicit length keeps the record at four bytes whatever their
    // values, as a zero byte would end a plain literal.
    const std::string record_146_5125_fm = std::string("\xA0\x12\x65\x14", 4);
    const std::string record_433_925_am = std::string("\x50\x25\x39\x43", 4);
    // A block is 32 channels of four bytes, with zeros for an empty one. Block 2 starts at channel
    // 32, so channel 40 is its slot 8, at byte 32.
    std::string block_2(32 * 4, '\0');
    block_2.replace(8 * 4, 4, record_433_925_am);
    // The carriage returns and spaces before AF1 earn no answers of their own, so one Y is
    // expected. Nine commands sent together must give nine Y lines. 2016 channels make 63 banks of
    // 32, so bank 99 is refused, as is a frequency byte 1A, whose A is no decimal digit.
    run(sim.path(),
        {
            say("wake and remote", "\r\r\r\r    AF1\r\n", "Y\r\n"),
            say("tune 146.5125 FM", " FR" + record_146_5125_fm + "\r\n", "Y\r\n"),
            say("read it back", " RF\r\n", record_146_5125_fm + "\r\n"),
            say("no signal there", "LM \r\n", "0*\r\n"),
            say("tune the signal", " FR" + std::string("\xA0\x20\x65\x14", 4) + "\r\n", "Y\r\n"),
            say("level 7", "LM \r\n", "7\r\n"),
            say("write channel 40 as the AR8000 does", "MXA40 MP0 RF0433925000 ST005000 MD2 AT0 TMTOWER \r\n", "Y\r\n"),
            say("block 2", " UL02\r\n", block_2 + "\r\n"),
            say("bank 2 and 8 channels up", " NB02\r\n" + repeat(" NF\r\n", 8), repeat("Y\r\n", 9)),
            say("channel 40", " RF\r\n", record_433_925_am + "\r\n"),
            say("no bank 99", " NB99\r\n", "N\r\n"),
            say("not BCD", " FR" + std::string("\xA0\x1A\x65\x14", 4) + "\r\n", "N\r\n"),
            say("unknown command", " QQ\r\n", "?\r\n"),
        });
}

TEST_F(RadioSimTest, Aor3000EndsEveryAnswerWithItsPrompt)
{
    if (!start({"--protocol", "aor3000", "--channels", "400", "--signal", "146.52=7"})) return;
    // The status gives the frequency in tens of hertz: Y014550000 is 145.5 MHz. Its last letter
    // follows the mode, R after W and S after A. Banks count from 1 and hold 100 channels, so 23M
    // in bank 2 writes channel 123, and 400 channels leave no bank 5. Recalling an empty channel
    // still answers, with a zero frequency.
    run(sim.path(), {
                        say("status", "D\r", "J0X Z01250 Y014550000 Q" + AR3000_ACK),
                        say("tune", "T0146.52000W\r", AR3000_ACK),
                        say("signal G", "Y\r", "G" + AR3000_ACK),
                        say("status", "D\r", "J0X Z01250 Y014652000 R" + AR3000_ACK),
                        say("bank 2", "2X\r", AR3000_ACK),
                        say("write 23", "23M\r", AR3000_ACK),
                        say("recall empty 24", "24Z\r", "#24 J0X Z01250 Y000000000 Q" + AR3000_ACK),
                        say("recall 23", "23Z\r", "#23 J0X Z01250 Y014652000 R" + AR3000_ACK),
                        say("attenuator, frequency and mode", "R0433.92500A\r", AR3000_ACK),
                        say("status", "D\r", "J0W Z01250 Y043392500 S" + AR3000_ACK),
                        say("no signal", "Y\r", "%" + AR3000_ACK),
                        say("no bank 5", "5X\r", "?" + AR3000_ACK),
                        say("unknown command", "12Q\r", "?" + AR3000_ACK),
                    });
    EXPECT_TRUE(sim.wait_for_line("memory 123 written: 146.52000 MHz mode W"));
}

TEST_F(RadioSimTest, InjectedFaultsOfTheTextRadios)
{
    // The same faults take each protocol's own form: a refusal is ?; for one radio and ? with a
    // line end for another. With no echo on these lines, a dropped answer means that nothing comes
    // back at all.
    struct Case {
        std::vector<std::string> options;
        std::vector<Step> steps;
    } cases[] = {
        {{"--protocol", "kenwood", "--ng", "1"},
         {say("error", "FA;", "?;"), say("then the answer", "FA;", "FA00145500000;")}},
        {{"--protocol", "aor8000", "--ng", "all"}, {say("error", "VA \r\n", "?\r\n"), say("still", "MD\r", "?\r\n")}},
        {{"--protocol", "aor2500", "--silent"}, {say("nothing", " AF1\r\n", "")}},
        {{"--protocol", "aor3000", "--drop", "100"}, {say("dropped", "D\r", ""), say("dropped again", "Y\r", "")}},
    };
    for (const auto& c : cases) {
        RadioSim one;
        std::string why;
        ASSERT_TRUE(one.start(c.options, why)) << why;
        // Here options[0] is --protocol in every case, so the value after it is what tells the
        // cases apart.
        SCOPED_TRACE(c.options[1]);
        run(one.path(), c.steps);
    }
}

TEST_F(RadioSimTest, RigctlSetsAndGetsFrequencyAndModeOnTheTextRadios)
{
    if (!rigctl_installed()) GTEST_SKIP() << "rigctl (Debian package libhamlib-utils) is not installed";
    struct Radio {
        const char* protocol;
        // Has to match the protocol beside it, since it decides which command set rigctl speaks to
        // the simulator.
        int model; // hamlib's
        std::vector<RigctlCase> cases;
    } radios[] = {
        // TS-440S: the IC-10 command set of the Kenwood receivers.
        {"kenwood", 2002, {{"F 146520000", "f", "146520000\n"}, {"M AM 0", "m", "AM\n"}, {"M USB 0", "m", "USB\n"}}},
        {"aor8000", 5002, {{"F 433925000", "f", "433925000\n"}, {"M WFM 0", "m", "WFM\n"}, {"M AM 0", "m", "AM\n"}}},
        {"aor3000", 5006, {{"F 162550000", "f", "162550000\n"}, {"M AM 0", "m", "AM\n"}, {"M WFM 0", "m", "WFM\n"}}},
    };
    for (const auto& r : radios) {
        RadioSim one;
        std::string why;
        ASSERT_TRUE(one.start({"--protocol", r.protocol}, why)) << why;
        SCOPED_TRACE(r.protocol);
        check_with_rigctl(r.model, one.path(), r.cases);
    }
}

// With a squelch lag the level answers follow the frequency tuned that long
// ago: just after a retune the radio still hears the channel before.
TEST_F(RadioSimTest, SquelchTrailsTheTuningByItsLag)
{
    if (!start({"--protocol", "kenwood", "--squelch-lag", "300", "--signal", "146.52=7"})) return;
    SerialClient line(sim.path());
    ASSERT_TRUE(line.is_open());
    // Reads exactly the four bytes of BY0; or BY1; so that nothing is left over for the next
    // query.
    auto busy = [&] {
        line.send({'B', 'Y', ';'});
        const ByteString reply = line.receive(4);
        return std::string(reply.begin(), reply.end());
    };
    // Takes the frequency as eleven digits of hertz. The radio does not answer a setting, so
    // nothing is read here, and the next bytes on the line belong to the next query.
    auto tune = [&](const std::string& hz) {
        const std::string command = "FA" + hz + ";";
        line.send(ByteString(command.begin(), command.end()));
    };
    tune("00146520000");
    // Holds only while the query reaches the radio within the 300 ms lag, so nothing slow may be
    // put between the tuning and this line.
    EXPECT_EQ(busy(), "BY0;"); // still the frequency before
    // 100 ms longer than the lag, which leaves some room for the tuning command to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(busy(), "BY1;");
    tune("00145500000");
    EXPECT_EQ(busy(), "BY1;"); // the signal lingers
    sim.command("carrier");    // and so does the carrier-detect line
    EXPECT_TRUE(sim.wait_for_line("carrier 1: 7"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(busy(), "BY0;");
    sim.command("carrier");
    EXPECT_TRUE(sim.wait_for_line("carrier 2: 0"));
    tune("00145500000"); // the same frequency again is no new tuning
    // The reply is not checked. Waiting for it makes sure that the radio has dealt with the tuning
    // sent before it, since the span command does not travel over the serial line and could
    // otherwise be handled first.
    busy();
    sim.command("span");
    // The two counted are the moves to 146.52 and to 145.5 MHz; the repeated 145.5 would have made
    // three.
    EXPECT_TRUE(sim.wait_for_line(" bytes, 2 tunings"));
}
