// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/radio_parms.h"

#include "radio/drivers.h"

#include <algorithm>
#include <cstdio>

// Backs the settings notebook's working copy of the radio slots and translates the spectrum
// background between list entry, text and stored colour index. Slots move whole: init_parms fills
// the copy, set_defaults changes that copy alone, and the per-radio tables change when save_parms
// runs.
const char signal_text[SIGNAL_CHOICES][50] = {"Hardware only", "Software only", "Hardware & Software"};

// ORDER SPEC_COLOR
const char spec_color[SPEC_COLOR_COUNT][20] = {"White", "Black", "Pink", "Cyan", "Yellow", "DarkGray", "Brown"};
// Pairs with spec_color by position; spec_color_from_text repeats these values, so change all
// three together.
const int32_t spec_color_value[SPEC_COLOR_COUNT] = {-2, -1, 3, 5, 6, 8, 14};

int spec_color_entry(int32_t colour)
{
    for (int i = 0; i < SPEC_COLOR_COUNT; ++i)
        if (spec_color_value[i] == colour) return i;
    return 1;
}

int32_t spec_color_from_text(const char* text, int32_t unchanged)
{
    switch (text[0]) {
    case 'B':
        // Two choices share this letter: "Black" gives -1, "Brown" gives 14.
        return text[1] == 'l' ? -1 : 14;
    case 'C':
        return 5;
    case 'D':
        return 8;
    case 'P':
        return 3;
    case 'W':
        return -2;
    case 'Y':
        return 6;
    default:
        return unchanged;
    }
}

void init_parms(parm_set& parms)
{
    for (int s = 0; s < RADIO_SLOTS; ++s) parms[size_t(s)] = slot_settings(s);
}

void save_parms(const parm_set& parms)
{
    for (int s = 0; s < RADIO_SLOTS; ++s) set_slot_settings(s, parms[size_t(s)]);
}

void set_defaults(parm_set& parms)
{
    for (int s = 0; s < RADIO_SLOTS; ++s) {
        radio_slot& p = parms[size_t(s)];
        // Assigns the whole slot, so the spare name and the channel cap must follow it.
        p = default_slot(s);
        // The slots past the six radios are spares, for a radio of the user's.
        if (s >= PROT_LOCAL) std::snprintf(p.name, sizeof p.name, "%s", "spare");
        p.max_channel = std::min(p.max_channel, CHANNEL_COUNT - 1);
    }
}
