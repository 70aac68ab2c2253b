// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/number_filter.h"

#include <QLineEdit>

// Filters a field's whole text on each change: white space is dropped, and the first character not
// allowed refuses everything and leaves `input` and `pos` as they were. The cursor steps back once
// per blank dropped before it: " 12 3" with the cursor at 4 becomes "123" with it at 2. Empty text
// is acceptable.
QValidator::State NumberFilter::validate(QString& input, int& pos) const
{
    QString kept;
    kept.reserve(input.size());
    int points = 0, new_pos = pos;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c.isSpace()) {
            if (i < pos) --new_pos;
            continue;
        }
        if (c == QLatin1Char('.') && point_) {
            if (++points > 1) return Invalid;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return Invalid;
        }
        kept.append(c);
    }
    input = kept;
    pos = std::max(0, new_pos);
    return Acceptable;
}

void number_proc(QLineEdit* field)
{
    // The field is the validator's parent and deletes it.
    field->setValidator(new NumberFilter(false, field));
}

void dec_number_proc(QLineEdit* field)
{
    field->setValidator(new NumberFilter(true, field));
}
