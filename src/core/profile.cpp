#include "core/profile.h"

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

void set_entry(int n, const char* key, void* data, int32_t length)
{
    std::snprintf(globalv[n].key, PROFILE_KEY_LEN, "%s", key);
    globalv[n].data = data;
    globalv[n].length = length;
}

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
    static_assert(sizeof radio_keys / sizeof radio_keys[0] == 14);

    int n = 0;
    for (const RadioKey& k : radio_keys) {
        for (int slot = 0; slot < RADIO_SLOTS; ++slot, ++n) {
            char key[PROFILE_KEY_LEN];
            std::snprintf(key, sizeof key, "%s", k.pattern);
            key[4] = char('0' + slot);
            set_entry(n, key, static_cast<char*>(k.first) + size_t(slot) * k.stride, k.length);
        }
    }
    set_entry(112, "RADIOSEL", &radio_select, 2);
    set_entry(113, "RESUMEI", &resume_interval, 4);
    set_entry(114, "RESUMEO", &resume_on, 4);
    set_entry(115, "SDELAY", &scan_delay, 4);
    set_entry(116, "PRIORM", &priority_on, 4);
    set_entry(117, "PRIORC", &priority, 4);
    set_entry(118, "PRIORI", &priority_interval, 4);
    set_entry(119, "BANKON", &bankmode, 4);
    set_entry(120, "ACKON ", &ack, 4);
    set_entry(121, "AUTODB", &auto_dbase, 4);
    set_entry(122, "DBNAME", dbfiledlg.name, FILE_NAME_LEN);
    set_entry(123, "FILENAME", filedlg.name, FILE_NAME_LEN);
    set_entry(124, "LOGFILE", logfiledlg.name, FILE_NAME_LEN);
    set_entry(125, "SPECBKGD", &spectrum_bkgnd, 4);
    set_entry(126, "DBSYNC", &db_track_on, 4);
    set_entry(127, "LOGGING", &logging, 4);
    set_entry(128, "TONEON", &tone_enable, 4);
    set_entry(129, "AUDIOS", &usDeviceType, 2);
    for (int port = 1; port <= SERIAL_PORTS; ++port) {
        char key[PROFILE_KEY_LEN];
        std::snprintf(key, sizeof key, "COMDEV%d", port);
        set_entry(129 + port, key, com_device[port - 1], COM_DEVICE_LEN);
    }
    set_entry(130 + SERIAL_PORTS, "ACTSTORE", activity_store_name, FILE_NAME_LEN);
    n = 131 + SERIAL_PORTS;
    for (const RadioKey& k : {radio_key("PACEx", radio_pace), radio_key("SETLx", radio_settle)}) {
        for (int slot = 0; slot < RADIO_SLOTS; ++slot, ++n) {
            char key[PROFILE_KEY_LEN];
            std::snprintf(key, sizeof key, "%s", k.pattern);
            key[4] = char('0' + slot);
            set_entry(n, key, static_cast<char*>(k.first) + size_t(slot) * k.stride, k.length);
        }
    }
    for (; n < PROFILE_ENTRIES; ++n) globalv[n] = profile_entry{};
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

void correct_ranges()
{
    for (int s = 0; s < RADIO_SLOTS; ++s) {
        if (radio_baud[s] > 56999) radio_baud[s] = 0;
        if (radio_com[s] > 4) radio_com[s] = 0;
        if (radio_baud[s] > 5) radio_baud[s] = 4;
        if (radio_delay[s] > 50) radio_delay[s] = 50;
        if (radio_protocol[s] > 6) radio_protocol[s] = 6;
        if (radio_chan[s] >= 10000) radio_chan[s] = 9999;
        if (radio_pace[s] > PACE_FAST) radio_pace[s] = PACE_FAST;
        if (radio_settle[s] > SETTLE_MAX_MS) radio_settle[s] = SETTLE_MAX_MS;
    }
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
