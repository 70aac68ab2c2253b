// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/help_tables.h"

#include <algorithm>

namespace {

// Subtable 2000: the main window's controls and menu items.
// clang-format off
const std::vector<help_subitem> main_items = {
    {291, 2002}, {293, 2004}, {292, 2003}, {308, 2005}, {315, 2006},
    {210, 2063}, {211, 2064}, {212, 2065}, {213, 2066}, {214, 2074},
    {216, 2067}, {217, 2068}, {218, 2069}, {219, 2070}, {220, 2071},
    {221, 2072}, {222, 2073}, {223, 2072}, {224, 2063},
    {250, 2081}, {251, 2082}, {252, 2083}, {253, 2084}, {254, 2085},
    {270, 2091}, {271, 2092}, {272, 2093}, {273, 2094}, {274, 2095}, {275, 2096}, {276, 2097},
    {100, 2045}, {101, 2046}, {102, 2047}, {103, 2048}, {104, 2049}, {105, 2050}, {106, 2051},
    {107, 2044},
    {110, 2042}, {190, 2042}, {191, 2042}, {192, 2042}, {193, 2042}, {194, 2042}, {195, 2042}, {196, 2042},
    {197, 2042}, {198, 2042}, {199, 2042}, {200, 2042}, {201, 2042}, {202, 2042}, {203, 2042},
    {204, 2042}, {205, 2042}, {206, 2042},
    {130, 2041}, {140, 2041}, {150, 2041}, {160, 2041}, {170, 2041}, {174, 2041},
    {124, 2060}, {125, 2061}, {119, 2052}, {240, 2054}, {108, 2056}, {111, 2055},
    {113, 2053}, {114, 2053}, {115, 2057}, {118, 2058}, {109, 2075},
    {121, 2031}, {122, 2033}, {123, 2034}, {243, 2037},
};
// clang-format on
const std::vector<help_subitem> spectrum_items = {{243, 2037}};
// The one entry is the window's own id, so focus on a control inside without an entry climbs to it
// and gets 2020.
const std::vector<help_subitem> notebook_items = {{320, 2020}};

// Each entry points at its vector above; those live as long as the program, so the pointers stay
// good.
const std::vector<help_table_entry> table = {
    {HELP_MAIN_WINDOW, 2000, 2100, &main_items},
    {HELP_SPECTRUM_WINDOW, 3000, 2037, &spectrum_items},
    {HELP_NOTEBOOK_WINDOW, 4000, 2020, &notebook_items},
};

} // namespace

const std::vector<help_table_entry>& help_table()
{
    return table;
}

// The pointer leads into the table and is not to be deleted. A window id should stand in the table
// once, since the first match wins.
const help_table_entry* help_window(int window)
{
    for (const help_table_entry& e : table)
        if (e.window == window) return &e;
    return nullptr;
}

// The same control id can mean different things per window: 101 gives 2046 for window 290 but 0
// for window 320. 0 marks an unknown window as well as an unknown control, so no panel may have
// the number 0.
int help_panel(int window, int id)
{
    const help_table_entry* e = help_window(window);
    if (!e) return 0;
    for (const help_subitem& item : *e->items)
        if (item.id == id) return item.panel;
    return 0;
}

// Gathers the numbers with repeats and then thins them out: 2042, for instance, belongs to control
// 110 and to 190 through 206 but is returned once.
std::vector<int> help_panel_ids()
{
    // The keys panel stands in no table, so it is put in by hand.
    std::vector<int> ids = {HELP_KEYS_PANEL};
    for (const help_table_entry& e : table) {
        ids.push_back(e.extended_panel);
        for (const help_subitem& item : *e.items) ids.push_back(item.panel);
    }
    std::sort(ids.begin(), ids.end());
    // unique() drops equal neighbours only, so the list has to be sorted first; erase() then cuts
    // off the leftover tail.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
