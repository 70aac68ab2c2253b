// SPDX-License-Identifier: GPL-3.0-or-later
// The recording settings of the common page: whether each squelch break is
// recorded, from which sound source, in which format, its times, folder and
// disk budget. Shows the settings on creation; store() writes them back.
#pragma once

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class RecordingGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RecordingGroup(QWidget* parent = nullptr);
    // Writes the fields into the settings (core/recording.h).
    void store() const;
    // Shows the default format, times and budget.
    void defaults();

private:
    void show_settings();

    QCheckBox* record_;
    QLineEdit* source_;
    QComboBox* format_;
    QSpinBox* preroll_;
    QSpinBox* hang_;
    QSpinBox* minimum_;
    QLineEdit* folder_;
    QSpinBox* budget_mb_;
    QSpinBox* budget_days_;
};
