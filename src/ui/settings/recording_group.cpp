// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/recording_group.h"

#include "core/recording.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <cstdio>

namespace {

// Builds the form for the recording settings and carries values between its widgets and the global
// settings. The constructor creates the widgets with their limits and then fills them through
// show_settings(). From then on edits stay in the widgets until store() writes all of them back.
// defaults() changes widgets too, so its values also need a store() to take effect.
QSpinBox* spin(const char* name, int high, int step, const char* suffix)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, high);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

// Cuts the text to size - 1 bytes and always terminates it. The size counts UTF-8 bytes while the
// field's maximum length counts characters, so this bound is what protects the array. The
// temporary byte array lives until the call ends, which keeps its pointer valid.
void copy_text(const QLineEdit* field, char* to, int size)
{
    std::snprintf(to, size_t(size), "%s", field->text().toUtf8().constData());
}

} // namespace

RecordingGroup::RecordingGroup(QWidget* parent) : QGroupBox("Recording", parent)
{
    setObjectName("recording");
    record_ = new QCheckBox("Record each signal to its own file");
    record_->setObjectName("record_audio");
    source_ = new QLineEdit;
    source_->setObjectName("audio_source");
    source_->setMaxLength(AUDIO_SOURCE_LEN - 1);
    source_->setPlaceholderText("the default source");
    source_->setToolTip("A PulseAudio or PipeWire source, as pactl list short sources names it");
    format_ = new QComboBox;
    format_->setObjectName("audio_format");
    // The positions matter: show_settings(), store() and defaults() take index 0 as FLAC and 1 as
    // Opus.
    format_->addItems({"FLAC", "Opus"}); // ORDER AUDIO_FORMAT
    // The box clamps what it is given: a stored 6000 would show as 5000, and store() would then
    // write 5000.
    preroll_ = spin("audio_preroll", 5000, 100, " ms");
    hang_ = spin("audio_hang", 10000, 100, " ms");
    minimum_ = spin("audio_minimum", 10000, 100, " ms");
    folder_ = new QLineEdit;
    folder_->setObjectName("audio_folder");
    folder_->setMaxLength(FILE_NAME_LEN - 1);
    folder_->setPlaceholderText("$XDG_STATE_HOME/kestravo/audio");
    budget_mb_ = spin("audio_budget_mb", 1 << 24, 512, " MB");
    // Qt shows this text at the box's minimum, which spin() sets to 0, so a stored budget of 0
    // reads "no limit".
    budget_mb_->setSpecialValueText("no limit");
    budget_days_ = spin("audio_budget_days", 36500, 1, " days");
    budget_days_->setSpecialValueText("no limit");

    auto* form = new QFormLayout(this);
    form->addRow(record_);
    form->addRow("source", source_);
    form->addRow("format", format_);
    form->addRow("before the signal", preroll_);
    form->addRow("after the signal", hang_);
    form->addRow("shortest signal kept", minimum_);
    form->addRow("folder", folder_);
    form->addRow("keep at most", budget_mb_);
    form->addRow("and for at most", budget_days_);
    // Must come after all widgets exist and have their ranges, since it sets every one of them.
    show_settings();
}

void RecordingGroup::show_settings()
{
    record_->setChecked(record_audio != 0);
    source_->setText(QString::fromUtf8(audio_source));
    // Any stored value other than Opus shows as FLAC, and the next store() writes it as FLAC.
    format_->setCurrentIndex(audio_format == AUDIO_FORMAT_OPUS ? 1 : 0);
    preroll_->setValue(audio_preroll_ms);
    hang_->setValue(audio_hang_ms);
    minimum_->setValue(audio_minimum_ms);
    folder_->setText(QString::fromUtf8(audio_folder));
    budget_mb_->setValue(audio_budget_mb);
    budget_days_->setValue(audio_budget_days);
}

void RecordingGroup::store() const
{
    record_audio = record_->isChecked() ? 1 : 0;
    copy_text(source_, audio_source, AUDIO_SOURCE_LEN);
    audio_format = format_->currentIndex() == 1 ? AUDIO_FORMAT_OPUS : AUDIO_FORMAT_FLAC;
    audio_preroll_ms = preroll_->value();
    audio_hang_ms = hang_->value();
    audio_minimum_ms = minimum_->value();
    copy_text(folder_, audio_folder, FILE_NAME_LEN);
    audio_budget_mb = budget_mb_->value();
    audio_budget_days = budget_days_->value();
}

void RecordingGroup::defaults()
{
    // Whether, from where and to where this station records stay as they are.
    format_->setCurrentIndex(0);
    preroll_->setValue(AUDIO_PREROLL_DEFAULT_MS);
    hang_->setValue(AUDIO_HANG_DEFAULT_MS);
    minimum_->setValue(AUDIO_MINIMUM_DEFAULT_MS);
    budget_mb_->setValue(AUDIO_BUDGET_DEFAULT_MB);
    budget_days_->setValue(AUDIO_BUDGET_DEFAULT_DAYS);
}
