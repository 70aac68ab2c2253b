// SPDX-License-Identifier: GPL-3.0-or-later
// A receiver driven through libhamlib: one radio handle, opened on a serial
// device or on a rigctl server, and the exchanges the program needs (tune,
// read the VFO, read the signal, read and write memory channels). Hamlib's
// own cache is off, so every answer is the radio's.
//
// Not thread-safe: one thread owns a HamlibRig (the serial port thread for
// the Hamlib protocol).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Hamlib's model of a rigctl server: rigctld, or an SDR program's own.
constexpr int HAMLIB_MODEL_NET = 2;

// What a slot of the Hamlib protocol names.
struct hamlib_target {
    int model = 0;
    std::string port;    // serial device, or HOST:PORT with HAMLIB_MODEL_NET
    int baud = 0;        // serial baud rate; 0: the model's own
    int civ_address = 0; // CI-V address of ICOM models; 0: the model's own
};

struct hamlib_model {
    int number;
    std::string maker, name;
};
// The models Hamlib knows whose number, maker or name holds `text`
// (case-insensitive; every model for an empty text), by number.
std::vector<hamlib_model> hamlib_models(const std::string& text = {});
// "Icom IC-R8600"; empty for a model Hamlib does not know.
std::string hamlib_model_text(int model);

// What a model's capabilities tell before it is opened: its frequency range
// (10 Hz steps) and the memory channels Hamlib reads and writes (first >
// last when none, memory_refusal then says why). A rigctl server tells its
// radio's range only once opened: 0..0 here.
struct hamlib_facts {
    uint32_t lowest = 0, highest = 0;
    int first_channel = 1, last_channel = 0;
    std::string memory_refusal;
    int civ_address = 0; // an ICOM model's own CI-V address; 0 for other models
};
// False for a model Hamlib does not know.
bool hamlib_model_facts(int model, hamlib_facts& facts);

// ---- modes: Hamlib's mode bits (rmode_t) and the program's modes 0..9 ----
// The Hamlib mode a program mode is received with; 0 for "???" (no mode).
uint64_t hamlib_mode_of(int program_mode);
// The program mode of a Hamlib mode; FM through the radio's narrow FM
// filter (or a narrower one) is FMn. MODE_UNKNOWN for modes the program has
// no name for.
int program_mode_of(uint64_t hamlib_mode, long width, long narrow_width);
// Hamlib's signal strength (dB over S9, 6 dB per S-unit below) on the
// program's 0..12 scale: S-units up to 9, then one step per 20 dB over S9.
int strength_level(int db_over_s9);

// How an exchange with the radio ended.
enum class hamlib_result {
    ok,
    refused, // the radio (or Hamlib) said no: a setting it cannot take
    lost,    // no answer, or the link broke: the radio must be opened again
};

class HamlibRig {
public:
    HamlibRig();
    ~HamlibRig();
    HamlibRig(const HamlibRig&) = delete;
    HamlibRig& operator=(const HamlibRig&) = delete;

    // Opens the radio; false with the reason, in words for the user.
    bool open(const hamlib_target& target, std::string& error);
    void close();
    bool is_open() const;
    const hamlib_target& target() const { return target_; }

    // Facts of the open radio, as its server or backend tells them.
    const hamlib_facts& facts() const { return facts_; }
    // False when the radio reports neither its squelch nor its S-meter.
    bool reports_signal() const { return use_dcd_ || use_strength_; }

    // VFO A (0) or B; a radio without VFOs to choose stays as it is.
    hamlib_result select_vfo(int vfo);
    hamlib_result read_vfo(uint32_t& freq, int& mode);
    // Tunes; the mode is set only where it changes, and a mode the radio
    // cannot receive is not sent: `refusal` says so and the result is refused.
    hamlib_result tune(uint32_t freq, int mode, std::string& refusal);
    // The signal level 0..12: from the squelch state where the radio
    // reports it (with the S-meter for its strength), else the S-meter.
    hamlib_result signal(int& level);
    // freq 0: an empty channel. A channel the radio does not have is
    // refused, with `refusal` saying why.
    hamlib_result read_channel(int channel, uint32_t& freq, int& mode, std::string& refusal);
    hamlib_result write_channel(int channel, uint32_t freq, int mode, std::string& refusal);
    // The last error's text, Hamlib's words.
    const std::string& last_error() const { return last_error_; }

private:
    struct Handle;
    hamlib_result result(int code);
    bool mode_refused(int mode, std::string& refusal) const;
    bool channel_refused(int channel, std::string& refusal) const;
    void learn_capabilities();

    std::unique_ptr<Handle> handle_;
    hamlib_target target_;
    hamlib_facts facts_;
    bool use_dcd_ = false, use_strength_ = false;
    int mode_set_ = -1; // the mode last set or read, -1 unknown
    std::string last_error_;
};
