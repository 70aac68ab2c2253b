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
constexpr int UM_PORT_OPEN_FAILED = WM_USER + 28;
// clang-format on

// Commands of the main window (WM_COMMAND ids).
constexpr int CMD_MANUAL = 100;
constexpr int CMD_SCAN = 101;
constexpr int CMD_SEARCH = 102;
constexpr int CMD_LOAD_ALL = 103;
constexpr int CMD_SET_ALL = 104;
constexpr int CMD_MEMORY_SOURCE = 119;
constexpr int CMD_RECALL = 292;
constexpr int CMD_SAVE = 293;
constexpr int CMD_PARMS = 295;
constexpr int CMD_HELP_USING = 298;
constexpr int CMD_HELP_KEYS = 300;
constexpr int CMD_HELP_INDEX = 301;
constexpr int CMD_ABOUT = 302;
constexpr int CMD_HELP_GENERAL = 399;
constexpr int CMD_LOGGING_FILE = 315;
constexpr int CMD_IMPORT_CHANNELS = 316;
constexpr int CMD_EXPORT_CHANNELS = 317;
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

// Commands and controls the frequency file's keyword lines reach.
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
constexpr int CTL_MEMORY_SOURCE = 119;
constexpr int CTL_VFO_FREQUENCY = 121;
constexpr int CTL_MEMORY_CHANNEL = 122;
constexpr int CTL_BANKS_ON = 240;
constexpr int LN_SELECT = 1;        // list notification code: an item was selected
constexpr int DBASE_NAME_GIVEN = 3; // high half of mp2 of CMD_NEW_DBASE: skip the file dialog

// The scroll bars of the channel, scan bank and search bank views.
constexpr int CTL_CHANNEL_VIEW_BAR = 224;
constexpr int CTL_SCAN_VIEW_BAR = 256;
constexpr int CTL_SEARCH_VIEW_BAR = 278;

// Controls of the bank views.
constexpr int CTL_SEARCH_BANK_VALID = 271; // search bank view "Vld" check box
