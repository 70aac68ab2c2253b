// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

// Asks the user through Qt's modal message boxes and file dialogs, translating between the
// program's own enums and Qt's. A message box maps its buttons and icon to Qt values and the
// button pressed back to a BoxAnswer. A file dialog takes its title and filter from the FileKind
// and its open or save form from the FileUse. Nothing is remembered from one call to the next.
QString file_filter(FileKind kind)
{
    switch (kind) {
    case FileKind::Frequency:
        return QStringLiteral("Frequency files (*.frq);;All files (*)");
    case FileKind::Database:
        return QStringLiteral("dBASE files (*.dbf);;All files (*)");
    case FileKind::Log:
        return QStringLiteral("Log files (*.log);;All files (*)");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind lacks a case.
    return QStringLiteral("All files (*)");
}

BoxAnswer DesktopDialogs::message_box(QWidget* owner, const QString& text, const QString& title, BoxButtons buttons,
                                      BoxIcon icon)
{
    QMessageBox::Icon qicon = icon == BoxIcon::Query      ? QMessageBox::Question
                              : icon == BoxIcon::Warning  ? QMessageBox::Warning
                              : icon == BoxIcon::Critical ? QMessageBox::Critical
                                                          : QMessageBox::NoIcon;
    QMessageBox::StandardButtons qbuttons = buttons == BoxButtons::Ok ? QMessageBox::Ok
                                            : buttons == BoxButtons::OkCancel
                                                ? QMessageBox::Ok | QMessageBox::Cancel
                                                : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(qicon, title, text, qbuttons, owner);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return BoxAnswer::Ok;
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    default:
        // Cancel lands here. A box with only an Ok button has nothing to cancel, so its caller
        // gets Ok however the box was closed.
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
}

std::optional<QString> DesktopDialogs::choose_file(QWidget* owner, FileKind kind, FileUse use, const QString& current)
{
    // Indexed by the enum's value, so the order must follow FileKind: Frequency is 0, Database 1,
    // Log 2.
    static const char* const titles[] = {"Frequency file", "Service database: choose one, or name a new one",
                                         "Activity log file"};
    const QString title = QString::fromLatin1(titles[int(kind)]);
    QString chosen;
    if (use == FileUse::Open) {
        chosen = QFileDialog::getOpenFileName(owner, title, current, file_filter(kind));
    } else {
        // The activity log is appended to and an existing database is opened,
        // so choosing an existing file asks nothing.
        QFileDialog::Options options;
        // Only a frequency file keeps Qt's question before an existing file is chosen.
        if (kind != FileKind::Frequency) options |= QFileDialog::DontConfirmOverwrite;
        chosen = QFileDialog::getSaveFileName(owner, title, current, file_filter(kind), nullptr, options);
    }
    // Qt returns an empty name when the dialog is cancelled.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}
