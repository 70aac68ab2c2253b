// SPDX-License-Identifier: GPL-3.0-or-later
// The channel-list dialog of Import channels and Export channels: the file,
// its format (taken from the file's name and header, and open to change)
// and, for an import, the first channel and whether to replace.
#include "ui/user_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr qint64 HEAD_BYTES = 4096; // what the format is guessed from

const QString list_filter = QStringLiteral("Channel lists (*.csv);;All files (*)");

// The constructor builds the form, file_changed keeps OK and the format in step with the path, and
// choice() reads the widgets back once exec has returned. The widgets are children of the dialog,
// so Qt deletes them with it.
class ChannelListDialog : public QDialog {
public:
    ChannelListDialog(QWidget* owner, bool import, const ChannelListChoice& current) : QDialog(owner), import_(import)
    {
        setWindowTitle(import ? QStringLiteral("Import channels") : QStringLiteral("Export channels"));
        auto* form = new QFormLayout(this);

        file_ = new QLineEdit(current.path, this);
        file_->setObjectName(QStringLiteral("channel_list_file"));
        file_->setMinimumWidth(320);
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        auto* file_row = new QHBoxLayout;
        file_row->addWidget(file_);
        file_row->addWidget(browse);
        form->addRow(QStringLiteral("File:"), file_row);

        format_ = new QComboBox(this);
        format_->setObjectName(QStringLiteral("channel_list_format"));
        // Each entry carries its ListFormat number as item data. An export leaves RadioReference
        // out, so a row number need not equal the enum value and lookups go through findData.
        for (int i = 0; i < LIST_FORMAT_COUNT; ++i)
            if (import || ListFormat(i) != ListFormat::RadioReference)
                format_->addItem(QString::fromLatin1(list_format_title(ListFormat(i))), i);
        // findData gives -1 for a format that is not offered, such as RadioReference in an export;
        // max(0, -1) then selects row 0 instead of leaving the box without a selection.
        format_->setCurrentIndex(std::max(0, format_->findData(int(current.format))));
        form->addRow(QStringLiteral("Format:"), format_);

        if (import) {
            start_ = new QSpinBox(this);
            start_->setObjectName(QStringLiteral("channel_list_start"));
            start_->setRange(0, CHANNEL_COUNT - 1);
            start_->setValue(current.start);
            form->addRow(QStringLiteral("First channel:"), start_);
            replace_ = new QCheckBox(QStringLiteral("Replace channels that hold a frequency"), this);
            replace_->setObjectName(QStringLiteral("channel_list_replace"));
            replace_->setChecked(current.replace);
            form->addRow(replace_);
        }

        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        form->addRow(buttons_);
        connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(browse, &QPushButton::clicked, this, &ChannelListDialog::browse);
        connect(file_, &QLineEdit::textChanged, this, &ChannelListDialog::file_changed);
        // The path was set before textChanged was connected, so the first check is made by hand.
        // It has to follow the creation of format_ and buttons_, which it uses; in an import, a
        // successful guess replaces current.format.
        file_changed();
    }

    ChannelListChoice choice() const
    {
        ChannelListChoice c;
        c.path = file_->text();
        c.format = ListFormat(format_->currentData().toInt());
        // An export has neither start_ nor replace_, so it reports channel 0 and no replacing.
        c.start = start_ ? start_->value() : 0;
        c.replace = replace_ && replace_->isChecked();
        return c;
    }

private:
    void browse()
    {
        QString chosen = import_ ? QFileDialog::getOpenFileName(this, windowTitle(), file_->text(), list_filter)
                                 : QFileDialog::getSaveFileName(this, windowTitle(), file_->text(), list_filter);
        // A cancelled file box returns an empty string, and the path already entered stays. A
        // different path sets off file_changed through textChanged.
        if (!chosen.isEmpty()) file_->setText(chosen);
    }

    // A file to import shows its format by its name and header.
    void file_changed()
    {
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(!file_->text().isEmpty());
        if (!import_) return;
        QFile f(file_->text());
        // This runs at every edit, so a half-typed path often cannot be opened; the head is then
        // empty and the guess has only the name to go by.
        QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(HEAD_BYTES) : QByteArray();
        ListFormat guessed;
        const std::string name = file_->text().toStdString();
        // guessed has no initial value and is read only after a true result. Without a guess the
        // selected format stays; with one, it replaces even a format picked by hand before the
        // path was edited.
        if (guess_list_format(name, std::string_view(head.constData(), size_t(head.size())), guessed))
            format_->setCurrentIndex(format_->findData(int(guessed)));
    }

    bool import_;
    QLineEdit* file_ = nullptr;
    QComboBox* format_ = nullptr;
    // Null in an export, like replace_.
    QSpinBox* start_ = nullptr;
    QCheckBox* replace_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace

std::optional<ChannelListChoice> DesktopDialogs::choose_channel_list(QWidget* owner, FileUse use,
                                                                     const ChannelListChoice& current)
{
    ChannelListDialog dialog(owner, use == FileUse::Open, current);
    // exec blocks until the dialog closes; Cancel or closing the window yields nullopt, so the
    // caller's current choice is left as it was.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}
