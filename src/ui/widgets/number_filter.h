// SPDX-License-Identifier: GPL-3.0-or-later
// The filters of the panel's number fields. `number_proc` lets only digits
// into a field, `dec_number_proc` digits and one decimal point. Whatever
// reaches the field passes the same filter: typed keys and pasted or dropped
// text alike, so no letter gets in. Blanks around pasted numbers are dropped;
// text with anything else in it is refused whole.
#pragma once

#include <QValidator>

class QLineEdit;

class NumberFilter : public QValidator {
    Q_OBJECT
public:
    NumberFilter(bool point, QObject* parent = nullptr) : QValidator(parent), point_(point) {}
    State validate(QString& input, int& pos) const override;
    bool takes_point() const { return point_; }

private:
    bool point_;
};

void number_proc(QLineEdit* field);
void dec_number_proc(QLineEdit* field);
