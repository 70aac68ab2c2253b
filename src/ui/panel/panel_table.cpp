// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panel/panel_table.h"

namespace {

using K = ControlKind;

// Each colour carries a top byte of 0xFF from rgb(), so RED is 0xFFFF0000. That byte tells a
// chosen colour from the 0 that a ControlRow uses for "the style's own", so write colours through
// rgb() and not as bare 0xRRGGBB numbers.
constexpr uint32_t RED = rgb(255, 0, 0);
// GREEN and RED trade places between two neighbouring buttons: control 103 has red text on green,
// control 104 green text on red. Changing either constant recolours both buttons.
constexpr uint32_t GREEN = rgb(0, 255, 0);
// Control 105 uses this as its background and the signal bar row, id 190, as its foreground, so
// one change reaches both.
constexpr uint32_t BLUE = rgb(0, 0, 255);
// The text colour of both 105 and 106, whose backgrounds differ, so a new value has to stay
// readable on blue and on mid grey.
constexpr uint32_t YELLOW = rgb(255, 255, 0);
// Black comes out as 0xFF000000 and not as 0. A plain 0 in a row's colour field would mean no
// colour was chosen, and control 119 would then take its text colour from the style.
constexpr uint32_t BLACK = rgb(0, 0, 0);
// 128 is 0x80, so this is 0xFF808080. It is the background of the signal bar row.
constexpr uint32_t DARK_GRAY = rgb(128, 128, 128);

// In the order they are made. The channel view's column heads stand at
// (freq_db_text_pos + 5) cx with freq_db_text_pos 44, 71, 77, 82, as wide as their texts.
// clang-format off
const ControlRow controls[] = {
    // id   kind              text               x          y             width      height     flags       background        foreground
    // mode and transfer area
    {100, K::RadioButton,  "Manual",          "1"_u,     "9"_u,        "10"_u,    "1"_u},
    {101, K::RadioButton,  "Scan",            "13"_u,    "9"_u,        "10"_u,    "1"_u},
    {102, K::RadioButton,  "Search",          "25"_u,    "9"_u,        "10"_u,    "1"_u},
    {103, K::PushButton,   "Load All",        "1"_u,     "16"_u,       "14"_u,    "1"_u,     SMALL_FONT, GREEN,            RED},
    {104, K::PushButton,   "Set All",         "19"_u,    "16"_u,       "14"_u,    "1"_u,     SMALL_FONT, RED,              GREEN},
    {105, K::PushButton,   "Mem->VFO",        "37"_u,    "16"_u,       "14"_u,    "1"_u,     SMALL_FONT, BLUE,             YELLOW},
    {106, K::PushButton,   "VFO->mem",        "55"_u,    "16"_u,       "14"_u,    "1"_u,     SMALL_FONT, rgb(100,100,100), YELLOW},
    // VFO, step and channel area
    {117, K::DropDown,     "",                "44"_u,    "5"_u,        "10"_u,    "10"_u},
    {121, K::FreqField,    "0000.00000",      "24"_u,    "12"_u,       "13"_u,    "1"_u},
    {124, K::VScroll,      "",                "22"_u,    "13"_u,       "2"_u,     "2"_u},
    {122, K::ChannelField, "",                "56"_u,    "13"_u,       "6"_u,     "1"_u},
    {125, K::VScroll,      "",                "54"_u,    "13"_u,       "2"_u,     "2"_u},
    {123, K::FreqField,    "0000.00000",      "2"_u,     "13"_u,       "13"_u,    "1"_u},
    {118, K::HSlider,      "",                "38"_u,    "9"_u,        "23"_u,    "1"_u},
    {183, K::Static,       "100%",            "52"_u,    "10"_u,       "6"_u,     "1"_u},
    {184, K::Static,       "Speed ",          "42"_u,    "10"_u,       "8"_u,     "1"_u},
    {190, K::SignalBar,    "",                "10"_u,    "11"_u,       "36"_u,    "1"_u,     SMALL_FONT, DARK_GRAY,        BLUE},
    {110, K::PushButton,   "Off",             "2"_u,     "11"_u,       "6"_u,     "1"_u,     SMALL_FONT},
    {107, K::CheckBox,     "Attenuation",     "10"_u,    "10"_u,       "16"_u,    "1"_u,     SMALL_FONT},
    {127, K::Static,       "0.0",             "48"_u,    "11"_u,       "6"_u,     "1"_u,     SMALL_FONT | HIDDEN},
    {120, K::Static,       "",                "2"_u,     "8"_u,        "64"_u,    "1"_u,     SMALL_FONT},
    {180, K::Static,       "VFO step value",  "2"_u,     "15"_u,       "16"_u,    "1"_u,     SMALL_FONT},
    {128, K::PushButton,   "VFO-A selected",  "24"_u,    "15"_u,       "16"_u,    "1"_u,     SMALL_FONT},
    {182, K::Static,       "Channel #",       "56"_u,    "15"_u,       "10"_u,    "1"_u,     SMALL_FONT},
    {185, K::Static,       "Modulation",      "44"_u,    "15"_u,       "10"_u,    "1"_u,     SMALL_FONT},
    {242, K::Static,       " ",               "64"_u,    "14"_u,       "2"_u,     "1"_u,     0,          0,                rgb(200,0,0)},
    {119, K::PushButton,   "Computer",        "72"_u,    "16"_u,       "14"_u,    "1"_u,     0,          rgb(50,150,250),  BLACK},
    // option area
    {126, K::CheckBox,     "Mem Sync",        "66"_u,    "15"_u,       "15"_u,    "1"_u,     TOP},
    {113, K::CheckBox,     "Priority",        "66"_u,    "14"_u,       "11"_u,    "1"_u,     TOP},
    {114, K::ChannelField, "",                "80"_u,    "14"_u,       "6"_u,     "1"_u},
    {240, K::CheckBox,     "Banks on",        "66"_u,    "13"_u,       "13"_u,    "1"_u,     TOP},
    {116, K::Static,       "00",              "80"_u,    "13"_u,       "6"_u,     "1"_u},
    {111, K::CheckBox,     "Resume",          "66"_u,    "12"_u,       "11"_u,    "1"_u},
    {112, K::Static,       "",                "80"_u,    "12"_u,       "6"_u,     "1"_u},
    {108, K::CheckBox,     "Ack",             "66"_u,    "11"_u,       "7"_u,     "1"_u},
    {109, K::CheckBox,     "Logging",         "66"_u,    "10"_u,       "12"_u,    "1"_u},
    {115, K::DropDown,     "",                "66"_u,    "5"_u,        "15"_u,    "5"_u},
    {186, K::Static,       "COMx",            "82"_u,    "9"_u,        "10"_u,    "1"_u},
    {187, K::Static,       "9600",            "82"_u,    "8"_u,        "13"_u,    "1"_u},
    {188, K::Static,       "",                "10"_u,    "7"_u,        "40"_u,    "1"_u,     SMALL_FONT},
    // channel view
    {224, K::VScroll,      "",                "1"_u,     "23.5-1/3"_u, "2+1/2"_u, "4-1/3"_u},
    {210, K::ChannelField, "",                "5"_u,     "25.5"_u,     "6"_u,     "1"_u},
    {211, K::CheckBox,     "Vld",             "12"_u,    "25.5"_u,     "6"_u,     "1"_u},
    {212, K::CheckBox,     "Dly",             "19"_u,    "25.5"_u,     "6"_u,     "1"_u},
    {213, K::CheckBox,     "Att",             "26"_u,    "25.5"_u,     "7"_u,     "1"_u},
    {214, K::CheckBox,     "Rsm",             "33"_u,    "25.5"_u,     "7+1/2"_u, "1"_u},
    {216, K::FreqField,    "0000.00000",      "48"_u,    "25.5"_u,     "13"_u,    "1"_u},
    {230, K::Static,       "MHz",             "62-1/3"_u,"25.5"_u,     "4"_u,     "1"_u},
    {217, K::DropDown,     "",                "67"_u,    "20.5+1/3"_u, "8"_u,     "6"_u},
    {218, K::FlatButton,   "0000",            "75"_u,    "25.5"_u,     "6"_u,     "1"_u},
    {219, K::FlatButton,   "0000",            "81"_u,    "25.5"_u,     "6"_u,     "1"_u},
    {220, K::FlatButton,   "00",              "87"_u,    "25.5"_u,     "4"_u,     "1"_u},
    {222, K::FlatButton,   "",                "20"_u,    "23.5"_u,     "24"_u,    "1"_u},
    {221, K::TextField,    "",                "11"_u,    "24.5"_u,     "80"_u,    "1"_u,     TOP},
    {231, K::GroupBox,     "Memory Channels", "4"_u,     "23.5-1/3"_u, "89"_u,    "4+1/3"_u},
    {232, K::Static,       "Frequency",       "49"_u,    "26.5"_u,     "9"_u,     "1"_u,     SMALL_FONT},
    {233, K::Static,       "Count",           "76"_u,    "26.5"_u,     "5"_u,     "1"_u,     SMALL_FONT},
    {234, K::Static,       "Time",            "82"_u,    "26.5"_u,     "4"_u,     "1"_u,     SMALL_FONT},
    {235, K::Static,       "Signl",           "87"_u,    "26.5"_u,     "5"_u,     "1"_u,     SMALL_FONT},
    {237, K::Static,       "Service",         "5"_u,     "24.5"_u,     "6"_u,     "1"_u,     SMALL_FONT},
    {238, K::Static,       "Time Stamp",      "5"_u,     "23.5"_u,     "14"_u,    "1"_u,     SMALL_FONT},
    // scan bank view
    {256, K::VScroll,      "",                "1"_u,     "21-1/4"_u,   "2+1/2"_u, "2-1/3"_u, TOP},
    {250, K::ChannelField, "",                "5"_u,     "21"_u,       "6"_u,     "1"_u},
    {251, K::CheckBox,     "Vld",             "12"_u,    "21"_u,       "6"_u,     "1"_u},
    {252, K::ChannelField, "",                "19"_u,    "21"_u,       "6"_u,     "1"_u},
    {253, K::ChannelField, "",                "26"_u,    "21"_u,       "6"_u,     "1"_u},
    {254, K::TextField,    "",                "33"_u,    "21"_u,       "58"_u,    "1"_u,     TOP},
    {260, K::GroupBox,     "Scan Banks",      "3"_u,     "21-1/3"_u,   "90"_u,    "2+1/3"_u},
    {261, K::Static,       "Start",           "19"_u,    "22"_u,       "10"_u,    "1"_u,     SMALL_FONT},
    {262, K::Static,       "Stop",            "26"_u,    "22"_u,       "10"_u,    "1"_u,     SMALL_FONT},
    {263, K::Static,       "Service",         "33"_u,    "22"_u,       "10"_u,    "1"_u,     SMALL_FONT},
    // search bank view
    {278, K::VScroll,      "",                "1"_u,     "17.5-1/4"_u, "2+1/2"_u, "3-1/3"_u, TOP},
    {270, K::ChannelField, "",                "5"_u,     "18.5"_u,     "6"_u,     "1"_u},
    {271, K::CheckBox,     "Vld",             "12"_u,    "18.5"_u,     "6"_u,     "1"_u},
    {272, K::FreqField,    "0000.00000",      "19"_u,    "18.5"_u,     "13"_u,    "1"_u},
    {273, K::FreqField,    "0000.00000",      "33"_u,    "18.5"_u,     "13"_u,    "1"_u},
    {274, K::FreqField,    "0000.00000",      "47"_u,    "18.5"_u,     "13"_u,    "1"_u},
    {275, K::DropDown,     "",                "61"_u,    "13.5+1/3"_u, "8"_u,     "6"_u},
    {276, K::TextField,    "",                "11"_u,    "17.5"_u,     "80"_u,    "1"_u,     TOP},
    {280, K::GroupBox,     "Search Banks",    "4"_u,     "17.5-1/3"_u, "89"_u,    "3+1/3"_u},
    {281, K::Static,       "Start Freq",      "20"_u,    "19.5"_u,     "12"_u,    "1"_u,     SMALL_FONT},
    {282, K::Static,       "Stop  Freq",      "33"_u,    "19.5"_u,     "12"_u,    "1"_u,     SMALL_FONT},
    {283, K::Static,       "Incr  Freq",      "47"_u,    "19.5"_u,     "12"_u,    "1"_u,     SMALL_FONT},
    {284, K::Static,       "Service",         "5"_u,     "17.5"_u,     "6"_u,     "1"_u,     SMALL_FONT},
};

// Searched by id in panel_hint(), so the entries need no particular order, though an id entered
// twice would answer with its first text. The table is independent of controls: an id can have a
// hint without a row there, as 243 does, and a row can do without a hint, as 109 does. The signal
// ids are left out because panel_hint() answers them from a range before it looks here.
const ControlHint hints[] = {
    {100, "Sets MANUAL mode"},
    {101, "Sets SCAN mode"},
    {102, "Sets SEARCH mode"},
    {103, "Load memory channels from radio"},
    {104, "Set radio's memory from computer"},
    {105, "Set memory channel data to VFO"},
    {106, "Set VFO data to memory channel"},
    {107, "Set radio signal attenuator on/off"},
    {108, "Toggle wait for acknowledgement from radio"},
    {110, "Reset signal detection or simulation"},
    {111, "Resume SCAN/SEARCH after x seconds of signal"},
    {112, "Seconds left until resume"},
    {113, "Check Priority channel during SCAN"},
    {114, "Priority Channel entry"},
    {115, "Select a radio to control"},
    {116, "Currently SCANNING/SEARCHING bank channel"},
    {117, "Current Modulation for Radio"},
    {118, "Select speed of SCAN/SEARCH"},
    {119, "Select RADIO or COMPUTER memory"},
    {121, "Enter a VFO frequency"},
    {122, "Enter a MEMORY channel"},
    {123, "Enter a SEARCH step value"},
    {124, "Increment/Decrement Frequency by STEP"},
    {125, "Increment/Decrement Memory channel"},
    {126, "Memory Channel display tracks channel #"},
    {127, "Current tone decoded"},
    {128, "Select radio's VFO-A or VFO-B "},
    {186, "COM port being used"},
    {187, "BAUD rate for COM port"},
    {210, "Select a memory channel number to view"},
    {211, "Make memory channel valid for SCAN/SEARCH"},
    {212, "Delay after signal for this channel"},
    {213, "Set radio attenuator for this channel"},
    {214, "Set resume after signal for this channel"},
    {216, "frequency (in MHz) for this channel"},
    {217, "Set modulation for this channel"},
    {218, "Count of squelch breaks for this channel"},
    {219, "Total time of squelch breaks for this channel"},
    {220, "Last signal strength logged for this channel"},
    {221, "Service information for this channel"},
    {222, "Date/time of last squelch break for this channel"},
    {224, "Scroll memory channel up or down"},
    {240, "Use SCAN/SEARCH banks"},
    {243, "Set spectrum start or width"},
    {245, "Spectrum starting frequency"},
    {246, "Spectrum ending frequency"},
    {247, "Spectrum center frequency"},
    {248, "Spectrum resolution"},
    {249, "frequency between tic marks"},
    {250, "Select a scan channel number to view"},
    {251, "Make scan bank valid"},
    {252, "Starting channel number for scan bank"},
    {253, "Ending channel number for scan bank"},
    {254, "Service information for scan bank"},
    {256, "Scroll scan bank number up or down"},
    {270, "Search bank channel number"},
    {271, "Search bank is valid for SEARCH"},
    {272, "Starting frequency for SEARCH"},
    {273, "Ending frequency for SEARCH"},
    {274, "Increment frequency for SEARCH"},
    {275, "Modulation for SEARCH"},
    {276, "Service information for this bank"},
    {278, "Scroll search bank channel up or down"},
};
// clang-format on

const int tab_order[] = {
    210, 216, 221, 211, 212, 213, 214, 217, 218, 219, 220, 222, // channel view
    250, 252, 253, 254, 251,                                    // scan bank view
    270, 272, 273, 274, 276, 271, 275,                          // search bank view
    103, 104, 105, 106, 119,                                    // transfers
    121, 122, 123, 128, 117,                                    // VFO, channel and step
    126, 113, 114, 240, 111, 108, 109, 115,                     // options and the radio
    110, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 107, 118, // signal bar
    100, 101, 102,                                              // modes
};

// Ids 190 to 209 share one hint.
constexpr int SIGNAL_HINT_FIRST = 190;
// The range includes this id. It reaches past SIGNAL_BAR_LAST, so 202 to 209 get the signal text
// too. Raising it to 210 would hide the table's own hint for 210, because the range is tested
// before the table.
constexpr int SIGNAL_HINT_LAST = 209;
// One string stands for twenty ids, which saves as many equal rows in hints. A caller gets the
// same pointer for each of them.
constexpr const char* SIGNAL_HINT = "Set signal simulation or low limit";

} // namespace

// The caller gets a view of the static table, not a copy, and it stays valid for the whole run.
// Row order is part of the data, since it is the order of creation and bears on the z-order, so
// moving a row can change which control covers another. Lengths stay in font units until
// PanelLen::pixels() is given the unit: "23.5-1/3" with a unit of 16 is (47 * 16 - 2 * 5) / 2 =
// 371 pixels.
std::span<const ControlRow> panel_controls()
{
    // The span takes its length from the array type, so a new row needs no count changed. Row y is
    // the lower edge, measured upwards. In a panel 28 units high with a unit of 16, a control at y
    // 9 and height 1 has its upper edge 448 - (9 + 1) * 16 = 288 pixels below the top. For a
    // DropDown the height takes in the opened list, so 117 at y 5 and height 10 has its upper edge
    // at 15.
    return controls;
}

// Gives the table rows alone. The shared text of ids 190 to 209 is not among them, so code that
// walks this span to attach hints has to ask panel_hint() for the signal bar as well.
std::span<const ControlHint> panel_hints()
{
    // The texts are string literals, so pointers taken from the rows outlive the span itself.
    return hints;
}

// The entries are control ids, not positions in panel_controls(). The two lists differ in order
// and in length: the signal bar is one row there, with id 190, but twelve stops here, 190 to 201.
// Code that follows this order must therefore find its widgets by id, and must have given each of
// the twelve bar buttons its own id first.
std::span<const int> panel_tab_order()
{
    // Static texts, group boxes, scroll bars and other controls that are no stop for the keyboard
    // are simply not listed, so a control added to controls stays out of the order until its id is
    // put into tab_order too.
    return tab_order;
}

// Tries the signal range first and then the table, and gives null when neither knows the id. So
// 195 yields the shared signal text, 210 yields its own row's text, and 109, which has a control
// but no hint, yields null. The returned pointer refers to static text and must not be freed.
const char* panel_hint(int id)
{
    // Both ends count: 190 and 209 are answered here, while 189 and 210 go on to the table.
    if (id >= SIGNAL_HINT_FIRST && id <= SIGNAL_HINT_LAST) return SIGNAL_HINT;
    // A plain walk from the start is enough for a table of this size, and it spares the rows from
    // having to be kept sorted by id.
    for (const ControlHint& h : hints)
        if (h.id == id) return h.text;
    // Null and not an empty string, so a caller must test the result before building a string from
    // it.
    return nullptr;
}
