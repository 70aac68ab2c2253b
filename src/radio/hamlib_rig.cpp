// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/hamlib_rig.h"

#include "core/state.h"
#include "radio/radio.h"

#include <hamlib/rig.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>

namespace {

// Hamlib keeps process-wide state (its debug message buffers among them)
// that every call writes: calls from different threads never overlap.
std::recursive_mutex hamlib_calls;

// Hamlib prints its traces unless told not to, and lists its models only
// once every backend is loaded: both once per process.
void prepare_hamlib()
{
    // The callers take hamlib_calls before they come here, so the loading cannot overlap another
    // Hamlib call. HamlibRig::open gets here through hamlib_model_text, before its rig_init.
    static std::once_flag once;
    std::call_once(once, [] {
        rig_set_debug(RIG_DEBUG_NONE);
        rig_load_all_backends();
    });
}

// Works on its own copy, so the caller's text keeps its case.
std::string lower(std::string s)
{
    // The parameter is unsigned char because tolower is undefined for a negative char, which a
    // letter outside ASCII can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Hamlib's mode per program mode: FM and FMn differ in the filter. SSB,
// which names no sideband, is received as upper sideband. ORDER MODULATION
const rmode_t mode_to_hamlib[] = {
    RIG_MODE_FM,   // FM
    RIG_MODE_FM,   // FMn (narrow filter)
    RIG_MODE_WFM,  // FMw
    RIG_MODE_AM,   // AM
    RIG_MODE_LSB,  // LSB
    RIG_MODE_USB,  // USB
    RIG_MODE_USB,  // SSB
    RIG_MODE_CW,   // CW
    RIG_MODE_RTTY, // FSK
    RIG_MODE_NONE, // ???
};
// The table is indexed by mode number, so a new program mode needs its row here, in the right
// place.
static_assert(std::size(mode_to_hamlib) == MODULATION_COUNT);
// FM and FMn both map to RIG_MODE_FM, so tune and write_channel compare with this number to know
// when to ask for the narrow filter.
constexpr int MODE_FMN = 1;

// The program's mode of each Hamlib mode it has a name for.
struct ModeName {
    rmode_t hamlib;
    int program;
};
// Several Hamlib modes share one program mode, so the way back is not exact: RIG_MODE_CWR reads as
// 7, and 7 is sent as RIG_MODE_CW.
const ModeName mode_from_hamlib[] = {
    {RIG_MODE_FM, 0},     {RIG_MODE_PKTFM, 0},  {RIG_MODE_FMN, 1},     {RIG_MODE_WFM, 2},     {RIG_MODE_AM, 3},
    {RIG_MODE_AMS, 3},    {RIG_MODE_SAM, 3},    {RIG_MODE_AMN, 3},     {RIG_MODE_PKTAM, 3},   {RIG_MODE_LSB, 4},
    {RIG_MODE_PKTLSB, 4}, {RIG_MODE_USB, 5},    {RIG_MODE_PKTUSB, 5},  {RIG_MODE_DSB, 6},     {RIG_MODE_CW, 7},
    {RIG_MODE_CWR, 7},    {RIG_MODE_CWN, 7},    {RIG_MODE_RTTY, 8},    {RIG_MODE_RTTYR, 8},
};

// 10 Hz steps of a frequency in hertz, within the program's range.
uint32_t steps_of(double hz)
{
    // Rounds to the nearest step: 146520004 Hz gives 14652000 and 146520006 Hz gives 14652001.
    const double steps = std::round(hz / 10.0);
    // The limits are applied before the conversion, because converting a double outside the range
    // of uint32_t is undefined.
    return steps <= 0 ? 0 : steps >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(steps);
}

// Every error a radio gives for a setting it cannot take; the others (no
// answer, a broken link, a garbled answer) mean the link is lost.
bool is_refusal(int code)
{
    // Hamlib returns its errors as negative numbers, hence the sign change. The choice matters to
    // the caller: exchange in hamlib.cpp closes the radio on a lost link but keeps it open after a
    // refusal.
    switch (-code) {
    case RIG_EINVAL:
    case RIG_ENIMPL:
    case RIG_ERJCTED:
    case RIG_ETRUNC:
    case RIG_ENAVAIL:
    case RIG_ENTARGET:
    case RIG_EDOM:
    case RIG_EARG:
    case RIG_EVFO:
        return true;
    default:
        return false;
    }
}

std::string hamlib_words(int code)
{
    // A std::string cannot be built from a null pointer, so a code without words becomes "error"
    // and its number. The loop below drops trailing line ends, which lets the text stand inside a
    // sentence.
    std::string text = rigerror2(code) ? rigerror2(code) : "error " + std::to_string(code);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// The frequency span of one or two range lists and the memory channels of
// a channel list.
void learn_ranges(const freq_range_t* ranges, const freq_range_t* more, const chan_t* channels, int model,
                  hamlib_facts& facts)
{
    // Keeps one span from the lowest start to the highest end; gaps are not recorded. Ranges of
    // 0.15 to 30 MHz and 118 to 174 MHz give 15000 to 17400000 steps.
    double low = 0, high = 0;
    // Until a range is seen `low` is only a filler: taking the minimum with its 0 would make every
    // span start at 0.
    bool any = false;
    for (const freq_range_t* list : {ranges, more}) {
        // A list may be null, and a full one may have no end mark, so the array size ends the loop
        // too.
        for (int i = 0; list && i < HAMLIB_FRQRANGESIZ && !RIG_IS_FRNG_END(list[i]); ++i) {
            low = any ? std::min(low, list[i].startf) : list[i].startf;
            high = std::max(high, list[i].endf);
            any = true;
        }
    }
    // Without ranges both limits become 0, which hamlib_use_model takes as "not given" because the
    // lowest is not below the highest.
    facts.lowest = steps_of(low);
    facts.highest = steps_of(high);
    // These start values make first greater than last, so a list without memory entries fails the
    // test below.
    int first = INT_MAX, last = -1;
    for (int i = 0; i < HAMLIB_CHANLSTSIZ && !RIG_IS_CHAN_END(channels[i]); ++i) {
        if (channels[i].type != RIG_MTYPE_MEM) continue;
        first = std::min(first, channels[i].startc);
        last = std::max(last, channels[i].endc);
    }
    // The program has no place for channels past its own tables. If even the first channel lies
    // beyond them, the memory counts as unusable.
    last = std::min(last, CHANNEL_COUNT - 1);
    // memory_refusal is not cleared here, so both callers reset the facts before calling.
    if (first <= last) {
        facts.first_channel = first;
        facts.last_channel = last;
        return;
    }
    // The rigctl protocol, as Hamlib speaks it, carries no memory channels.
    facts.memory_refusal = model == HAMLIB_MODEL_NET
                               ? "A radio reached through a rigctl server offers Hamlib no memory channels"
                               : "Hamlib reads no memory channels of the " + hamlib_model_text(model);
}

} // namespace

// Needs no connected radio: the ranges come from the model's capabilities, and the CI-V address
// from a handle that is set up but never opened.
bool hamlib_model_facts(int model, hamlib_facts& facts)
{
    const std::lock_guard lock(hamlib_calls);
    prepare_hamlib();
    const rig_caps* caps = model > 0 ? rig_get_caps(rig_model_t(model)) : nullptr;
    // An unknown model leaves the caller's `facts` as they were.
    if (!caps) return false;
    facts = {};
    learn_ranges(caps->rx_range_list1, caps->rx_range_list2, caps->chan_list, model, facts);
    if (RIG* rig = rig_init(rig_model_t(model))) {
        char address[HAMLIB_FILPATHLEN] = {};
        // Only some backends have a "civaddr" setting; for the others the lookup gives
        // RIG_CONF_END and the address keeps its initial value.
        const auto token = rig_token_lookup(rig, "civaddr");
        // Base 0 lets strtol take both notations: "0x58" and "88" each give 88.
        if (token != RIG_CONF_END && rig_get_conf(rig, token, address) == RIG_OK)
            facts.civ_address = int(std::strtol(address, nullptr, 0));
        rig_cleanup(rig);
    }
    return true;
}

// Destroying a Handle does not free the RIG, so HamlibRig::close must hand it back to Hamlib
// before dropping the Handle.
struct HamlibRig::Handle {
    RIG* rig;
};

std::vector<hamlib_model> hamlib_models(const std::string& text)
{
    const std::lock_guard lock(hamlib_calls);
    prepare_hamlib();
    std::vector<hamlib_model> all;
    // Hamlib takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through `data`.
    rig_list_foreach(
        [](const rig_caps* caps, void* data) {
            static_cast<std::vector<hamlib_model>*>(data)->push_back(
                {int(caps->rig_model), caps->mfg_name ? caps->mfg_name : "", caps->model_name ? caps->model_name : ""});
            return 1; // go on
        },
        &all);
    std::sort(all.begin(), all.end(), [](const hamlib_model& a, const hamlib_model& b) { return a.number < b.number; });
    const std::string wanted = lower(text);
    // The search runs over number, maker and name as one text, so a wanted text may span maker and
    // name, and "20" also finds model 1200. An empty text is found everywhere and keeps the whole
    // list.
    std::erase_if(all, [&](const hamlib_model& m) {
        return lower(std::to_string(m.number) + " " + m.maker + " " + m.name).find(wanted) == std::string::npos;
    });
    return all;
}

std::string hamlib_model_text(int model)
{
    const std::lock_guard lock(hamlib_calls);
    prepare_hamlib();
    const rig_caps* caps = model > 0 ? rig_get_caps(rig_model_t(model)) : nullptr;
    // Empty means an unknown model, and open relies on that. A known model without names still
    // gives a single blank.
    if (!caps) return {};
    return std::string(caps->mfg_name ? caps->mfg_name : "") + " " + (caps->model_name ? caps->model_name : "");
}

uint64_t hamlib_mode_of(int program_mode)
{
    return mode_to_hamlib[mode_index(program_mode)];
}

int program_mode_of(uint64_t hamlib_mode, long width, long narrow_width)
{
    for (const ModeName& m : mode_from_hamlib) {
        if (m.hamlib != hamlib_mode) continue;
        // Only FM is split by width. With a narrow filter of 8000 Hz, a width of 8000 gives FMn
        // and 15000 gives FM; a width of 0 or less is unknown and stays FM.
        const bool narrow = m.program == 0 && width > 0 && narrow_width > 0 && width <= narrow_width;
        return narrow ? MODE_FMN : m.program;
    }
    return MODE_UNKNOWN;
}

int strength_level(int db_over_s9)
{
    // Nine S-units of 6 dB below S9 make S0, hence -54.
    constexpr int S0_DB = -54, DB_PER_S = 6, S9_LEVEL = 9, DB_PER_STEP = 20;
    if (db_over_s9 <= S0_DB) return 0;
    // Adding half a unit rounds to the nearest: -27 gives (27 + 3) / 6 = 5, and 0 gives 57 / 6 =
    // 9.
    if (db_over_s9 <= 0) return (db_over_s9 - S0_DB + DB_PER_S / 2) / DB_PER_S;
    // Above S9 a level is 20 dB, again rounded: +9 stays 9, +10 gives 10 and +60 gives 12, unless
    // SIGNAL_LEVEL_MAX is lower.
    return std::min(SIGNAL_LEVEL_MAX, S9_LEVEL + (db_over_s9 + DB_PER_STEP / 2) / DB_PER_STEP);
}

HamlibRig::HamlibRig() = default;

HamlibRig::~HamlibRig()
{
    close();
}

bool HamlibRig::is_open() const
{
    return handle_ != nullptr;
}

void HamlibRig::close()
{
    const std::lock_guard lock(hamlib_calls);
    // A second close does nothing, so open and the destructor may call it at any time.
    if (!handle_) return;
    // The port is closed first, because rig_cleanup frees the RIG that rig_close still needs.
    rig_close(handle_->rig);
    rig_cleanup(handle_->rig);
    handle_.reset();
}

bool HamlibRig::open(const hamlib_target& target, std::string& error)
{
    const std::lock_guard lock(hamlib_calls);
    // Runs under the lock already held here, which works because hamlib_calls is recursive. From
    // now on a failure leaves the radio closed.
    close();
    target_ = target;
    const std::string name = hamlib_model_text(target.model);
    if (name.empty()) {
        error = "Hamlib has no radio model " + std::to_string(target.model) + ".";
        return false;
    }
    const rig_port_t port_type = rig_get_caps(rig_model_t(target.model))->port_type;
    const bool network = port_type == RIG_PORT_NETWORK || port_type == RIG_PORT_UDP_NETWORK;
    const bool serial = port_type == RIG_PORT_SERIAL;
    // A model that uses neither a network nor a serial port may go without a port text.
    if (target.port.empty() && (network || serial)) {
        error = network ? "No HOST:PORT is set for the Hamlib radio " + name + "."
                        : "No serial device is set for the Hamlib radio " + name + ".";
        return false;
    }
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as missing.
    if (serial && !std::filesystem::exists(target.port, ec)) {
        error = "Cannot open " + target.port + " for the Hamlib radio " + name + ": there is no such device.";
        return false;
    }
    RIG* rig = rig_init(rig_model_t(target.model));
    if (!rig) {
        error = "Hamlib cannot set up its radio model " + std::to_string(target.model) + " (" + name + ").";
        return false;
    }
    // Path, speed and address have to be in place before rig_open, which connects with them.
    if (!target.port.empty())
        std::snprintf(rig->state.rigport.pathname, sizeof rig->state.rigport.pathname, "%s", target.port.c_str());
    // `parm` is a union, so the rate is written only for a serial port; elsewhere it would
    // overwrite other settings.
    if (target.baud > 0 && serial)
        rig->state.rigport.parm.serial.rate = target.baud;
    if (target.civ_address > 0) {
        const auto token = rig_token_lookup(rig, "civaddr");
        if (token != RIG_CONF_END) rig_set_conf(rig, token, std::to_string(target.civ_address).c_str());
    }
    const int rc = rig_open(rig);
    if (rc != RIG_OK) {
        error = network ? "Nothing answers for the Hamlib radio " + name + " at " + target.port +
                              " (Hamlib: " + hamlib_words(rc) + ")."
                        : "Cannot open " + target.port + " for the Hamlib radio " + name + " (Hamlib: " +
                              hamlib_words(rc) + ").";
        // A failed rig_open still leaves the RIG allocated. handle_ is not set yet, so close could
        // not free it later.
        rig_cleanup(rig);
        return false;
    }
    // Without this Hamlib may answer from recent values instead of asking the radio.
    rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);
    // Must come before learn_capabilities, which reads the RIG through handle_.
    handle_ = std::make_unique<Handle>(Handle{rig});
    learn_capabilities();
    return true;
}

void HamlibRig::learn_capabilities()
{
    const std::lock_guard lock(hamlib_calls);
    RIG* rig = handle_->rig;
    const rig_state& rs = rig->state;
    facts_ = {};
    // Reads the lists of the opened radio's state, which can differ from the model's fixed
    // capabilities used by hamlib_model_facts.
    learn_ranges(rs.rx_range_list, nullptr, rs.chan_list, target_.model, facts_);
    const dcd_type_t dcd = rs.dcdport.type.dcd;
    // RIG_DCD_RIG means the squelch is read by a command, so the backend must have get_dcd; the
    // other types read a line of a port.
    use_dcd_ = dcd != RIG_DCD_NONE && (dcd != RIG_DCD_RIG || rig->caps->get_dcd != nullptr);
    use_strength_ = rig_has_get_level(rig, RIG_LEVEL_STRENGTH) != 0;
    mode_set_ = -1;
}

hamlib_result HamlibRig::select_vfo(int vfo)
{
    const std::lock_guard lock(hamlib_calls);
    if (!handle_) return hamlib_result::lost;
    RIG* rig = handle_->rig;
    // A radio without this command has nothing to switch, which counts as success.
    if (!rig->caps->set_vfo) return hamlib_result::ok;
    const hamlib_result r = result(rig_set_vfo(rig, vfo ? RIG_VFO_B : RIG_VFO_A));
    // The other VFO may be in another mode, so the next tune has to send its mode again.
    mode_set_ = -1;
    return r == hamlib_result::refused ? hamlib_result::ok : r;
}

hamlib_result HamlibRig::result(int code)
{
    if (code == RIG_OK) return hamlib_result::ok;
    // Kept until the next failure; a success does not clear it.
    last_error_ = hamlib_words(code);
    return is_refusal(code) ? hamlib_result::refused : hamlib_result::lost;
}

bool HamlibRig::mode_refused(int mode, std::string& refusal) const
{
    const rmode_t wanted = hamlib_mode_of(mode);
    // mode_list is a set of mode bits. RIG_MODE_NONE has no bit and is refused for every radio.
    if (wanted != RIG_MODE_NONE && (handle_->rig->state.mode_list & wanted) != 0) return false;
    refusal = "The " + hamlib_model_text(target_.model) + " cannot receive " + modulation_text[mode_index(mode)] +
              ": the mode is not set";
    return true;
}

hamlib_result HamlibRig::read_vfo(uint32_t& freq, int& mode)
{
    const std::lock_guard lock(hamlib_calls);
    if (!handle_) return hamlib_result::lost;
    RIG* rig = handle_->rig;
    freq_t hz = 0;
    // `freq` and `mode` are written only after both readings succeed, so a failure leaves the
    // caller's values alone.
    if (hamlib_result r = result(rig_get_freq(rig, RIG_VFO_CURR, &hz)); r != hamlib_result::ok) return r;
    rmode_t m = RIG_MODE_NONE;
    pbwidth_t width = 0;
    if (hamlib_result r = result(rig_get_mode(rig, RIG_VFO_CURR, &m, &width)); r != hamlib_result::ok) return r;
    freq = steps_of(hz);
    mode = program_mode_of(m, width, rig_passband_narrow(rig, m));
    mode_set_ = mode;
    return hamlib_result::ok;
}

hamlib_result HamlibRig::tune(uint32_t freq, int mode, std::string& refusal)
{
    const std::lock_guard lock(hamlib_calls);
    if (!handle_) return hamlib_result::lost;
    RIG* rig = handle_->rig;
    // Multiplied as a double, because 999999999 steps are 9999999990 Hz, more than 32 bits hold.
    if (hamlib_result r = result(rig_set_freq(rig, RIG_VFO_CURR, double(freq) * 10.0)); r != hamlib_result::ok)
        return r;
    // The frequency is already set at this point, so a mode refused below still leaves the radio
    // on the new frequency.
    if (mode == MODE_UNKNOWN || mode == mode_set_) return hamlib_result::ok;
    if (mode_refused(mode, refusal)) return hamlib_result::refused;
    const rmode_t m = hamlib_mode_of(mode);
    const pbwidth_t narrow = mode == MODE_FMN ? rig_passband_narrow(rig, m) : 0;
    const hamlib_result r = result(rig_set_mode(rig, RIG_VFO_CURR, m, narrow > 0 ? narrow : RIG_PASSBAND_NORMAL));
    // After a failure the radio's mode is uncertain; -1 makes the next tune send it again.
    mode_set_ = r == hamlib_result::ok ? mode : -1;
    return r;
}

hamlib_result HamlibRig::signal(int& level)
{
    const std::lock_guard lock(hamlib_calls);
    if (!handle_) return hamlib_result::lost;
    RIG* rig = handle_->rig;
    value_t strength{};
    if (use_dcd_) {
        dcd_t dcd = RIG_DCD_OFF;
        const hamlib_result r = result(rig_get_dcd(rig, RIG_VFO_CURR, &dcd));
        // Only a lost link ends the reading here; a refused squelch query falls through to the
        // meter.
        if (r == hamlib_result::lost) return r;
        if (r == hamlib_result::ok) {
            // An open squelch is a signal however low the meter reads; without
            // a meter it counts as a carrier-detect line would.
            level = 0;
            if (dcd == RIG_DCD_OFF) return r;
            level = LINE_SIGNAL_LEVEL;
            // If the meter fails, the open squelch still counts with LINE_SIGNAL_LEVEL. A reading
            // at S0 is raised to 1, since 0 would mean no signal.
            if (use_strength_ && rig_get_level(rig, RIG_VFO_CURR, RIG_LEVEL_STRENGTH, &strength) == RIG_OK)
                level = std::max(1, strength_level(strength.i));
            return r;
        }
        use_dcd_ = false; // a server that does not report it (an SDR program): the meter alone
    }
    if (!use_strength_) return hamlib_result::refused;
    const hamlib_result r = result(rig_get_level(rig, RIG_VFO_CURR, RIG_LEVEL_STRENGTH, &strength));
    if (r == hamlib_result::ok) level = strength_level(strength.i);
    return r;
}

bool HamlibRig::channel_refused(int channel, std::string& refusal) const
{
    if (channel >= facts_.first_channel && channel <= facts_.last_channel) return false;
    // A radio without usable memory gets that reason; otherwise the message names the channel
    // outside the range.
    refusal = !facts_.memory_refusal.empty() ? facts_.memory_refusal
                                             : "The " + hamlib_model_text(target_.model) + " has no memory channel " +
                                                   std::to_string(channel);
    return true;
}

hamlib_result HamlibRig::read_channel(int channel, uint32_t& freq, int& mode, std::string& refusal)
{
    const std::lock_guard lock(hamlib_calls);
    if (!handle_) return hamlib_result::lost;
    if (channel_refused(channel, refusal)) return hamlib_result::refused;
    RIG* rig = handle_->rig;
    channel_t chan{};
    struct ext_list no_extras[1] = {}; // some backends copy these, up to the end mark
    chan.ext_levels = no_extras;
    chan.vfo = RIG_VFO_MEM;
    chan.channel_num = channel;
    // Not "read only": Hamlib 4.5 reads nothing at all in that case where
    // it has to select the channel itself (ICOM receivers), and the radio
    // is put back on the VFO afterwards either way.
    const int code = rig_get_channel(rig, RIG_VFO_MEM, &chan, 0);
    // Has to come before result, which would report this code as a refusal.
    if (code == -RIG_ENAVAIL) chan.freq = 0; // how Hamlib tells an empty channel
    else if (hamlib_result r = result(code); r != hamlib_result::ok) return r;
    freq = steps_of(chan.freq);
    // hamlib_select_mem takes a frequency of 0 as an empty channel and does not tune.
    mode = freq == 0 ? MODE_UNKNOWN : program_mode_of(chan.mode, chan.width, rig_passband_narrow(rig, chan.mode));
    mode_set_ = -1; // reading memory may have changed what the radio receives
    return hamlib_result::ok;
}

hamlib_result HamlibRig::write_channel(int channel, uint32_t freq, int mode, std::string& refusal)
{
    const std::lock_guard lock(hamlib_calls);
    if (!handle_) return hamlib_result::lost;
    // All refusals are settled before anything is sent. Frequency 0 stands for an empty channel,
    // so its mode is not tested.
    if (channel_refused(channel, refusal) || (freq != 0 && mode_refused(mode, refusal))) return hamlib_result::refused;
    RIG* rig = handle_->rig;
    channel_t chan{};
    struct ext_list no_extras[1] = {};
    chan.ext_levels = no_extras;
    chan.vfo = RIG_VFO_MEM;
    chan.channel_num = channel;
    chan.freq = double(freq) * 10.0;
    if (freq != 0) {
        chan.mode = hamlib_mode_of(mode);
        const pbwidth_t narrow = mode == MODE_FMN ? rig_passband_narrow(rig, chan.mode) : 0;
        chan.width = narrow > 0 ? narrow : RIG_PASSBAND_NORMAL;
    }
    // Reset before the call, so the mode counts as unknown whether or not the write succeeds.
    mode_set_ = -1;
    return result(rig_set_channel(rig, RIG_VFO_MEM, &chan));
}
