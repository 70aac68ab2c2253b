// SPDX-License-Identifier: GPL-3.0-or-later
// A radio played by a test on a pseudo-terminal.
//
// The program opens path() as its serial port; the test plays the radio on
// the other side, byte by byte: what the radio sends (replies, echoes,
// garbage, partial replies), what it leaves unanswered (silence), and the
// radio going away (close).
//
// Two ways to play:
//  - directly from the test thread, while the program is not waiting on the
//    radio: send() what the radio says, receive() what the program sent;
//  - scripted, while the test thread is blocked in a radio operation: play()
//    a table of steps on the peer's own thread, then finish() to get the
//    steps that went wrong. Do not mix the two while a script plays.
//
//     PtyPeer peer;
//     peer.play({{"read frequency", "F?\r", "F=14652000\r"},
//                {"silence on the retry", "F?\r", ""}});
//     get_vfo_freq();
//     EXPECT_EQ(peer.finish(), std::vector<std::string>{});
#pragma once

#include <string>
#include <termios.h>
#include <thread>
#include <vector>

class PtyPeer {
public:
    struct Step {
        std::string name;
        std::string expect; // bytes the program must send first; empty: none
        std::string reply;  // bytes the radio sends then; empty: silence
        int delay_ms = 0;   // pause between the expected bytes and the reply
    };

    PtyPeer();  // ok() tells whether the terminal could be made
    ~PtyPeer(); // ends a script and closes both sides
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return master_ >= 0; }
    // The device the program opens.
    const std::string& path() const { return path_; }

    // The radio sends these bytes.
    void send(const std::string& bytes);
    // What the program sent: waits until `count` bytes came or timeout_ms
    // passed, and returns what came.
    std::string receive(size_t count, int timeout_ms = 2000);
    // Everything the program sends until it has been quiet for quiet_ms.
    std::string receive_until_quiet(int quiet_ms);
    // The radio goes away: the program's reads and writes on the port fail.
    void close();
    // The terminal's line settings as the program left them.
    termios settings() const;

    // Plays the steps in order on the peer's thread; each expected sequence
    // must come within timeout_ms. The first wrong step ends the script.
    void play(std::vector<Step> steps, int timeout_ms = 3000);
    // Waits for the script to end; one line per step that went wrong (the
    // step's name, what was expected and what came), empty when all matched.
    std::vector<std::string> finish();

private:
    void run_script(std::vector<Step> steps, int timeout_ms);

    int master_ = -1;
    int slave_ = -1; // kept open so the terminal outlives the program's opens
    std::string path_;
    std::thread script_;
    std::vector<std::string> errors_;
};

// Bytes as readable text: printable characters as they are, others as \xHH.
std::string printable(const std::string& bytes);
