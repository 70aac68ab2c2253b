// SPDX-License-Identifier: GPL-3.0-or-later
// Window notification numbers, command ids and control ids: the one place
// where posters below the window layer and the window agree on them.
#pragma once

constexpr int WM_USER = 4096;

// Notifications (mp1/mp2 are 0 unless noted).
// clang-format off
constexpr int UM_SPECTRUM_REDRAW = WM_USER + 3;       // to the spectrum window
constexpr int UM_SHOW_VFO = WM_USER + 4;
constexpr int UM_SHOW_MEMORY = WM_USER + 5;
constexpr int UM_SHOW_TABLES = WM_USER + 6;
constexpr int UM_PRIORITY_MARK = WM_USER + 7;
constexpr int UM_PRIORITY_CLEAR = WM_USER + 8;
constexpr int UM_SPECTRUM_SIGNAL = WM_USER + 9;       // to the spectrum window
constexpr int UM_SIGNAL_RESET = WM_USER + 10;
constexpr int UM_SHOW_MESSAGE = WM_USER + 11;         // text
constexpr int UM_SHOW_STEP = WM_USER + 12;
constexpr int UM_SHOW_BANK = WM_USER + 13;
constexpr int UM_SHOW_CHANNEL_STATS = WM_USER + 14;
constexpr int UM_SHOW_SIGNAL = WM_USER + 15;
constexpr int UM_MODEM_STATUS = WM_USER + 16;
constexpr int UM_SHOW_ERROR = WM_USER + 17;           // text
constexpr int UM_SHOW_RESUME_COUNT = WM_USER + 18;
constexpr int UM_DBASE_MENU_ON = WM_USER + 19;
constexpr int UM_DBASE_MENUS_OFF = WM_USER + 20;
constexpr int UM_SERVICE_SEARCH_ON = WM_USER + 21;
constexpr int UM_SERIAL_QUEUE_FAILED = WM_USER + 22;  // mp1: error code
constexpr int UM_NO_VALID_CHANNELS = WM_USER + 23;
constexpr int UM_NO_VALID_SEARCH_BANKS = WM_USER + 24;
constexpr int UM_SHOW_TONE = WM_USER + 25;            // text
constexpr int UM_PORT_OPEN_FAILED = WM_USER + 28;     // text: the device and the reason
constexpr int UM_SHOW_OPTIONS = WM_USER + 29;         // option boxes and memory source as the state has them
constexpr int UM_SEARCH_BANK_OFF = WM_USER + 30;      // mp1: the search bank a step of 0 disabled
constexpr int UM_PORT_OPENED = WM_USER + 31;          // text: the device; a port that had failed opened
// clang-format on

// Commands of the main window (WM_COMMAND ids).
constexpr int CMD_MANUAL = 100;
constexpr int CMD_SCAN = 101;
constexpr int CMD_SEARCH = 102;
constexpr int CMD_LOAD_ALL = 103;
constexpr int CMD_SET_ALL = 104;
constexpr int CMD_MEMORY_TO_VFO = 105;
constexpr int CMD_VFO_TO_MEMORY = 106;
constexpr int CMD_SIGNAL_OFF = 110;
constexpr int CMD_MEMORY_SOURCE = 119;
constexpr int CMD_VFO_SELECT = 128;
// The digits of the three displays: the first id raises (or lowers) the most
// significant digit, the next ids the digits after it.
constexpr int CMD_VFO_DIGIT_UP = 130;
constexpr int CMD_VFO_DIGIT_DOWN = 140;
constexpr int CMD_STEP_DIGIT_UP = 150;
constexpr int CMD_STEP_DIGIT_DOWN = 160;
constexpr int CMD_CHANNEL_DIGIT_UP = 170;
constexpr int CMD_CHANNEL_DIGIT_DOWN = 174;
constexpr int FREQ_DIGITS = 9;    // digits of the VFO frequency and the step
constexpr int CHANNEL_DIGITS = 4; // digits of the channel
constexpr int CMD_RECALL = 292;
constexpr int CMD_SAVE = 293;
constexpr int CMD_PARMS = 295;
constexpr int CMD_HELP_USING = 298;
constexpr int CMD_HELP_KEYS = 300;
constexpr int CMD_HELP_INDEX = 301;
constexpr int CMD_ABOUT = 302;
constexpr int CMD_HELP_GENERAL = 399;
constexpr int CMD_HELP_FIRST_STEPS = 318;
constexpr int CMD_LOGGING_FILE = 315;
constexpr int CMD_IMPORT_CHANNELS = 391;
constexpr int CMD_EXPORT_CHANNELS = 392;
// Channel view, scan bank view, search bank view: one back, one on.
constexpr int CMD_CHANNEL_BACK = 385;
constexpr int CMD_CHANNEL_ON = 386;
constexpr int CMD_SCAN_BANK_BACK = 387;
constexpr int CMD_SCAN_BANK_ON = 388;
constexpr int CMD_SEARCH_BANK_BACK = 389;
constexpr int CMD_SEARCH_BANK_ON = 390;
constexpr int CMD_NEW_DBASE = 308;
constexpr int CMD_SERVICE_SEARCH = 309;
constexpr int CMD_CLEAR_ALL_DATA = 314;
// mp2 of CMD_LOAD_ALL and CMD_SET_ALL posted by a transfer that has finished
// (a press of the button or the frequency file's LOAD posts 0).
constexpr long TRANSFER_DONE = 1;

// Commands the frequency file posts with a value in mp2: the entry of a
// field and the choice of a modulation, without the window's controls.
constexpr int CMD_ENTER_PRIORITY = 410;  // channel
constexpr int CMD_ENTER_FREQUENCY = 411; // 10 Hz
constexpr int CMD_ENTER_CHANNEL = 412;   // channel
constexpr int CMD_SET_MODULATION = 413;  // modulation index

// Controls of the panel.
constexpr int CTL_ATTENUATOR = 107;
constexpr int CTL_RESUME_SECONDS = 112;
constexpr int CTL_BANK = 116;
constexpr int CTL_MODULATION_LIST = 117;
constexpr int CTL_MESSAGE_LINE = 120;
constexpr int CTL_RADIO_LIST = 115;
constexpr int CTL_HINT_LINE = 188;
constexpr int CTL_TONE = 127;
constexpr int CTL_PORT = 186;
constexpr int CTL_BAUD = 187;
constexpr int CTL_PRIORITY_MARK = 242;
constexpr int CTL_ABOUT = 384;

constexpr int CTL_LOGGING = 109;
constexpr int CTL_SPEED = 118;
constexpr int CTL_VFO_STEP = 123;
constexpr int CTL_VFO_ARROWS = 124;
constexpr int CTL_CHANNEL_ARROWS = 125;
constexpr int CTL_MEM_SYNC = 126;
constexpr int CTL_SPEED_TEXT = 183;
constexpr int CTL_SIGNAL_BAR_FIRST = 190; // level 1; ids up to 201 are levels 2 to 12
constexpr int CTL_SIGNAL_BAR_LAST = 201;

// The channel view.
constexpr int CTL_CHANNEL_NUMBER = 210;
constexpr int CTL_CHANNEL_VALID = 211;
constexpr int CTL_CHANNEL_DELAY = 212;
constexpr int CTL_CHANNEL_ANTEN = 213;
constexpr int CTL_CHANNEL_RESUME = 214;
constexpr int CTL_CHANNEL_FREQUENCY = 216;
constexpr int CTL_CHANNEL_MODULATION = 217;
constexpr int CTL_CHANNEL_COUNT = 218;
constexpr int CTL_CHANNEL_TIME = 219;
constexpr int CTL_CHANNEL_SIGNAL = 220;
constexpr int CTL_CHANNEL_SERVICE = 221;
constexpr int CTL_CHANNEL_STAMP = 222;
// The scan bank view.
constexpr int CTL_SCAN_BANK_NUMBER = 250;
constexpr int CTL_SCAN_BANK_VALID = 251;
constexpr int CTL_SCAN_BANK_FIRST = 252;
constexpr int CTL_SCAN_BANK_LAST = 253;
constexpr int CTL_SCAN_BANK_SERVICE = 254;
// The search bank view.
constexpr int CTL_SEARCH_BANK_NUMBER = 270;
constexpr int CTL_SEARCH_BANK_VALID = 271;
constexpr int CTL_SEARCH_BANK_START = 272;
constexpr int CTL_SEARCH_BANK_END = 273;
constexpr int CTL_SEARCH_BANK_STEP = 274;
constexpr int CTL_SEARCH_BANK_MODULATION = 275;
constexpr int CTL_SEARCH_BANK_SERVICE = 276;

// Commands and controls of the options and the entry fields.
constexpr int CMD_QUIT = 294;
constexpr int CMD_SORT = 304;
constexpr int CMD_CLEAR_SERVICE = 310;
constexpr int CMD_CLEAR_COUNTS = 311;
constexpr int CMD_CLEAR_TIMES = 312;
constexpr int CMD_CLEAR_SIGNAL = 313;
constexpr int CTL_ACK = 108;
constexpr int CTL_RESUME = 111;
constexpr int CTL_PRIORITY = 113;
constexpr int CTL_PRIORITY_CHANNEL = 114;
constexpr int CTL_VFO_FREQUENCY = 121;
constexpr int CTL_MEMORY_CHANNEL = 122;
constexpr int CTL_BANKS_ON = 240;
constexpr int DBASE_NAME_GIVEN = 3; // high half of mp2 of CMD_NEW_DBASE: skip the file dialog

// The scroll bars of the channel, scan bank and search bank views.
constexpr int CTL_CHANNEL_VIEW_BAR = 224;
constexpr int CTL_SCAN_VIEW_BAR = 256;
constexpr int CTL_SEARCH_VIEW_BAR = 278;
