// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/profile.h"

#include "core/radio_slot.h"
#include "core/recording.h"
#include "core/state.h"
#include "os/profile_store.h"
#include "os/serial_device.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

profile_entry globalv[PROFILE_ENTRIES];
std::string ini_filename;

// Data entries are copied byte for byte into the variables, which are read
// and written whole by other threads only after init_read and before
// init_write; Shared<T> has the plain T's representation.
static_assert(sizeof(Shared<uint16_t>) == 2 && sizeof(Shared<int32_t>) == 4 && sizeof(Shared<uint32_t>) == 4);

namespace {

struct RadioKey {
    const char* pattern;
    void* first;
    int32_t length;
    size_t stride;
};

template <typename T>
RadioKey radio_key(const char* pattern, T* array)
{
    return {pattern, array, int32_t(sizeof(T)), sizeof(T)};
}

// Fills globalv in order: each entry takes the next index.
class EntryWriter {
public:
    void add(const char* key, void* data, int32_t length)
    {
        std::snprintf(globalv[n_].key, PROFILE_KEY_LEN, "%s", key);
        globalv[n_].data = data;
        globalv[n_].length = length;
        ++n_;
    }
    template <typename T>
    void add(const char* key, Shared<T>* variable)
    {
        add(key, variable, int32_t(sizeof(T)));
    }
    int count() const { return n_; }

private:
    int n_ = 0;
};

// The ranges the profile's values are brought into.
constexpr uint16_t BAUD_GARBAGE = 56999; // an index above this reads as 0
constexpr uint16_t COM_LAST = 4;         // COM4
constexpr uint16_t DELAY_MAX = 50;       // ms between characters

} // namespace

void build_globalv()
{
    // clang-format off
    const RadioKey radio_keys[] = {
        radio_key("BAUDx", radio_baud),     radio_key("COMMx", radio_com),
        radio_key("PROTx", radio_protocol), radio_key("TXADx", radio_txadr),
        radio_key("FLOWx", radio_flow),     radio_key("CHANx", radio_chan),
        {"NAMEx", radio_name, RADIO_NAME_LEN, RADIO_NAME_LEN},
        radio_key("ORIGx", radio_origin),   radio_key("BITSx", radio_bits),
        radio_key("STOPx", radio_stop),     radio_key("FTOPx", radio_top),
        radio_key("FBOTx", radio_bot),      radio_key("SIGNx", radio_signal),
        radio_key("RDLYx", radio_delay),
    };
    // clang-format on
    static_assert(sizeof radio_keys / sizeof radio_keys[0] * RADIO_SLOTS == PROFILE_RADIO_KEYS);

    EntryWriter entries;
    for (const RadioKey& k : radio_keys) {
        for (int slot = 0; slot < RADIO_SLOTS; ++slot) {
            char key[PROFILE_KEY_LEN];
            std::snprintf(key, sizeof key, "%s", k.pattern);
            key[4] = char('0' + slot);
            entries.add(key, static_cast<char*>(k.first) + size_t(slot) * k.stride, k.length);
        }
    }
    entries.add("RADIOSEL", &radio_select);
    entries.add("RESUMEI", &resume_interval);
    entries.add("RESUMEO", &resume_on);
    entries.add("SDELAY", &scan_delay);
    entries.add("PRIORM", &priority_on);
    entries.add("PRIORC", &priority);
    entries.add("PRIORI", &priority_interval);
    entries.add("BANKON", &bankmode);
    entries.add("ACKON ", &ack);
    entries.add("AUTODB", &auto_dbase);
    entries.add("DBNAME", dbfiledlg.name, FILE_NAME_LEN);
    entries.add("FILENAME", filedlg.name, FILE_NAME_LEN);
    entries.add("LOGFILE", logfiledlg.name, FILE_NAME_LEN);
    entries.add("SPECBKGD", &spectrum_bkgnd);
    entries.add("DBSYNC", &db_track_on);
    entries.add("LOGGING", &logging);
    entries.add("TONEON", &tone_enable);
    entries.add("AUDIOS", &usDeviceType, int32_t(sizeof usDeviceType));
    for (int port = 1; port <= SERIAL_PORTS; ++port) {
        char key[PROFILE_KEY_LEN];
        std::snprintf(key, sizeof key, "COMDEV%d", port);
        entries.add(key, com_device[port - 1], COM_DEVICE_LEN);
    }
    entries.add("ACTSTORE", activity_store_name, FILE_NAME_LEN);
    for (const RadioKey& k : {radio_key("PACEx", radio_pace), radio_key("SQLTx", radio_settle)}) {
        for (int slot = 0; slot < RADIO_SLOTS; ++slot) {
            char key[PROFILE_KEY_LEN];
            std::snprintf(key, sizeof key, "%s", k.pattern);
            key[4] = char('0' + slot);
            entries.add(key, static_cast<char*>(k.first) + size_t(slot) * k.stride, k.length);
        }
    }
    // The spectrum's range, as the user left it.
    entries.add("SPECWIDE", &spectrum_width);
    entries.add("SPECMID", &spectrum_middle);
    entries.add("RECORD", &record_audio);
    entries.add("AUDSRC", audio_source, AUDIO_SOURCE_LEN);
    entries.add("AUDFMT", &audio_format);
    entries.add("AUDPRE", &audio_preroll_ms);
    entries.add("AUDHANG", &audio_hang_ms);
    entries.add("AUDMIN", &audio_minimum_ms);
    entries.add("AUDDIR", audio_folder, FILE_NAME_LEN);
    entries.add("AUDMB", &audio_budget_mb);
    entries.add("AUDDAYS", &audio_budget_days);
    for (int slot = 0; slot < RADIO_SLOTS; ++slot) {
        char key[PROFILE_KEY_LEN];
        std::snprintf(key, sizeof key, "HMOD%d", slot);
        entries.add(key, &radio_model[slot]);
        std::snprintf(key, sizeof key, "HDEV%d", slot);
        entries.add(key, radio_device[slot], RADIO_DEVICE_LEN);
    }
    for (int n = entries.count(); n < PROFILE_ENTRIES; ++n) globalv[n] = profile_entry{};
}

namespace {

void read_entry(const ProfileStore& store, const profile_entry& e)
{
    if (e.length >= PROFILE_TEXT_MIN) {
        auto text = store.query_string(PROFILE_APP, e.key);
        if (!text) return;
        // Text ends at its first zero byte and is cut to fit the variable.
        size_t n = strnlen(text->c_str(), size_t(e.length - 1));
        std::memcpy(e.data, text->data(), n);
        static_cast<char*>(e.data)[n] = '\0';
        return;
    }
    auto bytes = store.query_data(PROFILE_APP, e.key);
    // A value of another length than the variable's is not this setting:
    // the variable keeps its value.
    if (bytes && bytes->size() == size_t(e.length)) std::memcpy(e.data, bytes->data(), bytes->size());
}

// The pace and the settle time are kept in range by set_slot_settings.
void correct_ranges()
{
    for (int s = 0; s < RADIO_SLOTS; ++s) {
        radio_slot r = slot_settings(s);
        if (r.baud > BAUD_GARBAGE) r.baud = 0;
        if (r.com > COM_LAST) r.com = 0;
        if (r.baud >= BAUD_COUNT) r.baud = BAUD_DEFAULT;
        if (r.send_delay > DELAY_MAX) r.send_delay = DELAY_MAX;
        if (r.protocol >= PROTOCOL_COUNT) r.protocol = PROT_LOCAL;
        if (r.max_channel >= CHANNEL_COUNT) r.max_channel = CHANNEL_COUNT - 1;
        set_slot_settings(s, r);
    }
    correct_recording_ranges();
}

} // namespace

namespace {

// Why the profile could not be used, from errno, on standard error: the
// windows may not exist yet (start) or any more (end).
void report_profile(const char* what)
{
    const int why = errno;
    std::fprintf(stderr, "%s: the profile %s %s: %s\n", program_invocation_short_name, ini_filename.c_str(), what,
                 why == EINVAL ? "not a regular file" : std::strerror(why));
}

} // namespace

int init_read()
{
    ProfileStore store;
    if (!store.open(ini_filename)) {
        report_profile("cannot be read; the settings start from their defaults");
        return 1;
    }
    for (const profile_entry& e : globalv)
        if (e.key[0]) read_entry(store, e);
    correct_ranges();
    return 0;
}

int init_write()
{
    ProfileStore store;
    // Keys this program does not know survive in the file. A file that
    // cannot be read (or is no regular file) is not written: the settings
    // the user keeps in it would be lost.
    if (!store.open(ini_filename)) {
        report_profile("cannot be read and is left as it is; the settings are not saved");
        return 1;
    }
    for (const profile_entry& e : globalv) {
        if (!e.key[0]) continue;
        if (e.length >= PROFILE_TEXT_MIN)
            store.write_string(PROFILE_APP, e.key,
                               std::string(static_cast<const char*>(e.data),
                                           strnlen(static_cast<const char*>(e.data), size_t(e.length))));
        else
            store.write_data(PROFILE_APP, e.key, e.data, size_t(e.length));
    }
    if (store.close()) return 0;
    report_profile(errno == EACCES ? "is read-only and is left as it is; the settings are not saved"
                                   : "cannot be written; the old file is kept");
    return 1;
}
