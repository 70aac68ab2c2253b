// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/serial.h"

#include "core/messages.h"
#include "core/state.h"
#include "os/serial_device.h"
#include "support/radio_link.h"
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t0)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// A radio that answers in lines: "OK" acknowledges, "ERR" asks for the
// command again, "F=<n>" reports a frequency; any other line is a whole
// reply that tells nothing. Runs on the serial thread; the test reads what
// it saw after serial_req has returned.
struct LineReader {
    std::string fed;       // every byte handed to the reader
    int max_index = -1;    // highest packetndx it was called with
    std::string last_line; // the latest whole reply, without its end

    static int packet()
    {
        LineReader& r = current();
        int ndx = packetndx;
        r.fed += char(hexpacket[ndx]);
        r.max_index = std::max(r.max_index, ndx);
        if (hexpacket[ndx] != '\n') return 0;
        std::string line(reinterpret_cast<const char*>(hexpacket), size_t(ndx));
        r.last_line = line;
        resend_flag = line == "ERR" ? 1 : 0;
        if (line == "OK") radio_return_data.flags |= RR_ACK;
        if (line.rfind("F=", 0) == 0) {
            radio_return_data.freq = uint32_t(std::stoul(line.substr(2)));
            radio_return_data.flags |= RR_FREQ;
        }
        return 1;
    }
    static LineReader& current()
    {
        static LineReader r;
        return r;
    }
};

class SerialLink : public RadioLinkTest {
protected:
    void SetUp() override
    {
        RadioLinkTest::SetUp();
        LineReader::current() = {};
        radio_protocol[SLOT] = PROT_KENWOOD;
        radio_drivers[PROT_KENWOOD].packet = LineReader::packet;
        radio_return_data.flags = 0;
    }
    LineReader& reader() { return LineReader::current(); }

    // True once the reader thread has read this transmit queue count.
    static bool reader_sees_queue(int32_t count)
    {
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (write_queue_count != count) {
            if (Clock::now() > deadline) return false;
            os_sleep(1);
        }
        return true;
    }

    // A send that expects a reply, as a driver makes it.
    void ask(const std::string& command, uint8_t expect = RR_FREQ)
    {
        radio_return_data.flags = 0;
        request(SREQ_SEND, command, expect);
    }
};

const std::vector<std::string> no_errors;

} // namespace

TEST(SerialLinkBeforeStart, RequestReportsTheMissingQueue)
{
    if (serial_port_thread_id != 0) GTEST_SKIP() << "the serial thread already runs in this process";
    Recorder rec;
    EXPECT_EQ(serial_req(SREQ_SEND, "x", 1, RR_ACK, KEEP_WAIT), SREQ_NO_QUEUE); // returns at once
    EXPECT_EQ(rec.count(UM_SERIAL_QUEUE_FAILED), 1);
}

TEST_F(SerialLink, RadioWithoutPortCompletesAfterThePostDelay)
{
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 0); // port 0: no box
    EXPECT_EQ(com_handle, 0);
    keep_wait(40);
    auto t0 = Clock::now();
    ask("F?\n");
    EXPECT_GE(ms_since(t0), 40);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(reader().fed, "");
}

TEST_F(SerialLink, OpenFailureSaysWhichDeviceAndWhy)
{
    std::snprintf(com_device[0], COM_DEVICE_LEN, "/nonexistent/ttyUSB7");
    radio_com[SLOT] = 1;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    EXPECT_EQ(com_handle, 0);
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Cannot open /nonexistent/ttyUSB7: No such file or directory.");
    EXPECT_EQ(rec.texts(UM_PORT_OPEN_FAILED), messages()); // the window's box says it too
    ask("F?\n");                                           // without a port every request completes at once
    EXPECT_EQ(comm_lost, 0);
}

// A port missing when its radio is chosen (the simulator or the adapter
// comes later) is tried again about once a second and opened when it comes.
TEST_F(SerialLink, PortMissingAtOpenIsOpenedWhenItComes)
{
    TempDir dir;
    const std::string path = dir.path("radio");
    std::snprintf(com_device[0], COM_DEVICE_LEN, "%s", path.c_str());
    radio_com[SLOT] = 1;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    EXPECT_EQ(com_handle, 0);
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // a try that fails says nothing more
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot open " + path + ": No such file or directory."});

    PtyPeer back;
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(::symlink(back.path().c_str(), path.c_str()), 0);
    auto t0 = Clock::now();
    while (com_handle == 0 && ms_since(t0) < 3000) os_sleep(10);
    ASSERT_NE(com_handle, 0);
    EXPECT_LE(ms_since(t0), 2000);
    EXPECT_EQ(rec.count(UM_PORT_OPENED), 1);
    EXPECT_EQ(messages().back(), "Serial port " + path + " opened");
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 1);

    back.play({{"answer once open", "F?\n", "F=14652000\n"}});
    ask("F?\n");
    EXPECT_EQ(back.finish(), no_errors);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
}

TEST_F(SerialLink, SilentRadioGetsFourSendsThenTheMessage)
{
    ASSERT_TRUE(open_port());
    keep_wait(20);
    auto t0 = Clock::now();
    ask("F?\n");
    long elapsed = ms_since(t0);
    EXPECT_EQ(peer.receive_until_quiet(50), "F?\nF?\nF?\nF?\n");
    // Each send: the write pause and post_delay; then four silent passes
    // after each of the first three sends and one after the fourth.
    EXPECT_GE(elapsed, 4 * (32 + 20) + 13 * 32);
    EXPECT_EQ(messages(), std::vector<std::string>{"Radio Not Responding...."});
    EXPECT_EQ(comm_lost, 1);
    EXPECT_FALSE(radio_return_data.flags & RR_FREQ);
}

// Bytes that never make a whole reply: every send still waits its full
// silent passes once they stop (the reader's wake-up for them is not taken
// for new bytes later).
TEST_F(SerialLink, PartialReplyThenSilenceTakesAsLongAsSilence)
{
    ASSERT_TRUE(open_port());
    keep_wait(20);
    std::vector<PtyPeer::Step> partial(4, {"part of a reply", "F?\n", "F=14"});
    peer.play(partial);
    auto t0 = Clock::now();
    ask("F?\n");
    long elapsed = ms_since(t0);
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_GE(elapsed, 4 * (32 + 20) + 13 * 32);
    EXPECT_EQ(messages(), std::vector<std::string>{"Radio Not Responding...."});
    EXPECT_FALSE(radio_return_data.flags & RR_FREQ);
}

// A command nothing answers: the fixed pace pauses 32 ms and its wait; the
// fast pace counts it sent once its bytes have had their time on the wire
// (1.04 ms a byte at 9600 baud, 8 data bits, one stop bit), after the
// command before it, though a pseudo-terminal takes them at once.
TEST_F(SerialLink, UnansweredCommandPausesForTheRadio)
{
    ASSERT_TRUE(open_port());
    keep_wait(20);
    const std::string command = std::string(47, 'T') + "\n"; // 50 ms of wire
    auto t0 = Clock::now();
    request(SREQ_SEND, command, 0);
    request(SREQ_SEND, command, 0);
    EXPECT_GE(ms_since(t0), link_pace == PACE_FAST ? 100 : 2 * (32 + 20));
    EXPECT_EQ(peer.receive_until_quiet(50), command + command);
    EXPECT_TRUE(messages().empty());
}

// The answer to a setting nothing waits for is taken off the line before the
// next request, which it would otherwise end with the default answer that
// request starts from (as a signal check starts from the line level).
TEST_F(SerialLink, AnswerOfASettingDoesNotEndTheNextRequest)
{
    ASSERT_TRUE(open_port());
    keep_wait(100); // the fixed pace's answer comes within its pause after the setting
    peer.play({{"setting", "T=1\n", "OK\n", 5}, {"query", "F?\n", "F=14652000\n", 20}});
    request(SREQ_SEND, "T=1\n", EXPECT_ANSWER);
    radio_return_data.flags = RR_FREQ;
    radio_return_data.freq = 1;
    request(SREQ_SEND, "F?\n", RR_FREQ);
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SerialLink, ErrorReplyIsAnsweredBySendingAgain)
{
    ASSERT_TRUE(open_port());
    peer.play({{"first try", "F?\n", "ERR\n"}, {"second try", "F?\n", "F=14652000\n"}});
    ask("F?\n");
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_TRUE(radio_return_data.flags & RR_FREQ);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_TRUE(messages().empty());

    // Four error replies end the request without a message. The fourth
    // must be in the ring before the link's one pass after that send; a
    // post_delay beyond the reader's 32 ms poll makes sure it is.
    keep_wait(80);
    std::vector<PtyPeer::Step> errors(4, {"error", "F?\n", "ERR\n"});
    peer.play(errors);
    ask("F?\n");
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(comm_lost, 0);
}

TEST_F(SerialLink, LinkLostThenReestablishedOnce)
{
    ASSERT_TRUE(open_port());
    ask("A?\n", RR_ACK);
    peer.receive_until_quiet(20);
    peer.play({{"answer", "A?\n", "OK\n"}, {"answer again", "A?\n", "OK\n"}});
    ask("A?\n", RR_ACK);
    ask("A?\n", RR_ACK);
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Radio Not Responding....", "Radio Link Re-established"}));
    EXPECT_EQ(comm_lost, 0);
}

TEST_F(SerialLink, OnlyTheAwaitedReplyEndsTheRequest)
{
    ASSERT_TRUE(open_port());
    // An echo of the command, garbage, an acknowledgement and a frequency
    // split over two writes: one send, and the frequency ends it.
    peer.play(
        {{"echo, garbage, OK, part", "F?\n", "F?\n\x01\xfe!\nOK\nF=146"}, {"rest of the reply", "", "52000\n", 80}});
    ask("F?\n");
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
    EXPECT_EQ(peer.receive_until_quiet(50), "");
    EXPECT_TRUE(messages().empty());
}

TEST_F(SerialLink, ListenLeavesAPartialReplyForTheNextListen)
{
    ASSERT_TRUE(open_port());
    peer.send("F=14");
    ASSERT_TRUE(ring_holds(4));
    request(SREQ_LISTEN, "", 0xFF);
    EXPECT_EQ(packetndx, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hexpacket), 4), "F=14");
    EXPECT_FALSE(radio_return_data.flags & RR_FREQ);

    peer.send("652000\n");
    ASSERT_TRUE(ring_holds(7));
    request(SREQ_LISTEN, "", 0xFF);
    EXPECT_TRUE(radio_return_data.flags & RR_FREQ);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
    EXPECT_EQ(packetndx, -1);

    // A send discards what is left over.
    peer.send("F=99");
    ASSERT_TRUE(ring_holds(4));
    request(SREQ_LISTEN, "", 0);
    peer.play({{"acknowledge", "X\n", "OK\n"}});
    ask("X\n", RR_ACK);
    EXPECT_EQ(peer.finish(), no_errors);
    EXPECT_EQ(reader().last_line, "OK");
    EXPECT_EQ(peer.receive_until_quiet(50), "");
}

TEST_F(SerialLink, RingKeepsTheNewestBytesAndLongRepliesAreDropped)
{
    ASSERT_TRUE(open_port());
    std::string flood;
    for (int i = 0; i < 700; ++i) flood += char('a' + i % 26);
    peer.send(flood);
    ASSERT_TRUE(ring_holds(CIRC_BUFF_SIZE - 1));
    request(SREQ_LISTEN, "", 0xFF);
    // The oldest 101 bytes fell out of the ring; the reader never saw an
    // index past 498, and the 500th byte started the reply afresh.
    EXPECT_EQ(reader().fed, flood.substr(101, 499) + flood.substr(601));
    EXPECT_EQ(reader().max_index, HEXPACKET_LAST);
    EXPECT_EQ(packetndx, 98);
}

TEST_F(SerialLink, HeldPortSendsNothing)
{
    ASSERT_TRUE(open_port());
    fake_lines().held = 1;
    ask("F?\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Radio Not Responding...."});
    request(SREQ_SEND, "X\n", 0); // no reply awaited: ends without its bytes
    EXPECT_EQ(peer.receive_until_quiet(50), "");
}

TEST_F(SerialLink, TransmitQueueThatDoesNotMoveIsDroppedAfterTheLimit)
{
    ASSERT_TRUE(open_port());
    tx_hold_limit = 150;
    fake_lines().tx_queue = 5;
    ASSERT_TRUE(reader_sees_queue(5));
    auto t0 = Clock::now();
    request(SREQ_SEND, "X\n", 0);
    EXPECT_GE(ms_since(t0), 150);
    EXPECT_EQ(fake_lines().discards, 1);

    fake_lines().tx_queue = 0;
    ASSERT_TRUE(reader_sees_queue(0));
    request(SREQ_SEND, "Y\n", 0); // an empty queue ends it at once
    EXPECT_EQ(fake_lines().discards, 1);
}

TEST_F(SerialLink, PortThatDisappearsBehavesLikeASilentRadio)
{
    ASSERT_TRUE(open_port());
    peer.close();
    ask("F?\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Radio Not Responding...."});
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT); // the next selection tries again
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 1);
    EXPECT_EQ(com_handle, 0);
}

TEST_F(SerialLink, CharDelaySpacesTheCharacters)
{
    ASSERT_TRUE(open_port());
    char_delay = 15;
    auto t0 = Clock::now();
    request(SREQ_SEND, "ABCD", 0);
    EXPECT_GE(ms_since(t0), 4 * 15);
    EXPECT_EQ(peer.receive(4), "ABCD");
}

TEST_F(SerialLink, OpenSetsTheLongReplyWaitFromTheBaudRate)
{
    for (int baud_ndx : {0, 4, 5}) {
        radio_baud[SLOT] = uint16_t(baud_ndx);
        ASSERT_TRUE(open_port());
        EXPECT_EQ(delay1, 32 >> baud_ndx);
    }
}

// The port is opened through a symbolic link, as the radio simulator offers
// its terminal; the terminal can go away and a new one take the link's name.
class SerialLinkComesBack : public SerialLink {
protected:
    void SetUp() override
    {
        SerialLink::SetUp();
        keep_wait(20);
        ASSERT_TRUE(point_link_at(peer.path()));
        std::snprintf(com_device[0], COM_DEVICE_LEN, "%s", link_path.c_str());
        radio_com[SLOT] = 1;
        serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
        ASSERT_NE(com_handle, 0);
        handle = com_handle;
        watcher = std::thread([this] {
            while (!stop_watching) {
                if (com_handle == 0) handle_was_zero = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override
    {
        stop_watching = true;
        if (watcher.joinable()) watcher.join();
        SerialLink::TearDown();
    }

    bool point_link_at(const std::string& target)
    {
        ::unlink(link_path.c_str());
        return target.empty() || ::symlink(target.c_str(), link_path.c_str()) == 0;
    }

    // Asks until the radio answers with a frequency (true) or `limit` has
    // passed; every unanswered request runs its full course.
    bool ask_until_answered(std::chrono::milliseconds limit)
    {
        auto deadline = Clock::now() + limit;
        do {
            ask("F?\n");
            if (radio_return_data.flags & RR_FREQ) return true;
        } while (Clock::now() < deadline);
        return false;
    }

    TempDir dir;
    std::string link_path = dir.path("radio");
    int32_t handle = 0;
    std::thread watcher;
    std::atomic<bool> stop_watching{false};
    std::atomic<bool> handle_was_zero{false};
};

TEST_F(SerialLinkComesBack, NewTerminalAtTheSamePathIsOpenedAndAnswers)
{
    peer.close();
    ask("F?\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Radio Not Responding...."});

    PtyPeer back;
    ASSERT_TRUE(back.ok());
    ASSERT_TRUE(point_link_at(back.path()));
    back.play({{"answer after the reopen", "F?\n", "F=14652000\n"}}, 20000);
    EXPECT_TRUE(ask_until_answered(std::chrono::seconds(15)));
    EXPECT_EQ(back.finish(), no_errors);
    EXPECT_EQ(radio_return_data.freq, 14652000u);
    EXPECT_FALSE(handle_was_zero);
    EXPECT_NE(com_handle, 0);
    EXPECT_EQ(comm_lost, 0);
    std::vector<std::string> shown = messages();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), "Radio Link Re-established");
    shown.pop_back();
    for (const std::string& m : shown) EXPECT_EQ(m, "Radio Not Responding....");
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 0); // no box for the tries in between

    // The new terminal is the port now: plain requests go on.
    back.play({{"next request", "F?\n", "F=7000000\n"}});
    ask("F?\n");
    EXPECT_EQ(back.finish(), no_errors);
    EXPECT_EQ(radio_return_data.freq, 7000000u);
}

TEST_F(SerialLinkComesBack, PathThatStaysMissingKeepsTheLinkAsItIs)
{
    peer.close();
    ASSERT_TRUE(point_link_at(""));
    // Long enough for more than one try to open the path again.
    auto t0 = Clock::now();
    int asked = 0;
    while (ms_since(t0) < 2500) {
        auto one = Clock::now();
        ask("F?\n");
        EXPECT_GE(ms_since(one), 4 * (32 + 20) + 13 * 32); // each one runs out its sends as before
        ++asked;
    }
    EXPECT_EQ(messages(), std::vector<std::string>(size_t(asked), "Radio Not Responding...."));
    EXPECT_EQ(com_handle, handle);
    EXPECT_FALSE(handle_was_zero);
    EXPECT_EQ(rec.count(UM_PORT_OPEN_FAILED), 0);
    EXPECT_EQ(comm_lost, 1);

    // Choosing a radio without a port closes the link for good: a terminal
    // that appears at the path afterwards is not opened.
    radio_com[SLOT] = 0;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
    stop_watching = true;
    watcher.join();
    PtyPeer back;
    ASSERT_TRUE(back.ok());
    ASSERT_TRUE(point_link_at(back.path()));
    ask("F?\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ask("F?\n");
    EXPECT_EQ(com_handle, 0);
    EXPECT_EQ(back.receive_until_quiet(100), "");
}
