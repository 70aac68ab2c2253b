// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and file dialogs of the main window go through this one
// interface, so tests can answer them in place of a person.
#pragma once

#include "files/channel_list.h"

#include <QString>
#include <optional>

class QWidget;

enum class BoxButtons { Ok, OkCancel, YesNoCancel };
enum class BoxIcon { None, Query, Warning, Critical };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// The three file dialogs: frequency file, service database, activity log.
enum class FileKind { Frequency, Database, Log };
// Open: the file must exist. Save: a new name may be given.
enum class FileUse { Open, Save };

// A channel list to import or export: the file, its format and, for an
// import, where the channels go.
struct ChannelListChoice {
    QString path;
    ListFormat format = ListFormat::Chirp;
    int start = 0;        // first channel used
    bool replace = false; // overwrite channels from `start` on
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A modal box; the answer is the button pressed (Cancel or No when the
    // box is closed another way).
    virtual BoxAnswer message_box(QWidget* owner, const QString& text, const QString& title, BoxButtons buttons,
                                  BoxIcon icon) = 0;
    // A modal file dialog starting at `current`; the chosen file, or none
    // when the user cancelled.
    virtual std::optional<QString> choose_file(QWidget* owner, FileKind kind, FileUse use, const QString& current) = 0;
    // The channel-list dialog (Open: import, Save: export) starting at
    // `current`; none when the user cancelled.
    virtual std::optional<ChannelListChoice> choose_channel_list(QWidget* owner, FileUse use,
                                                                 const ChannelListChoice& current) = 0;
};

// The desktop's own boxes and file dialogs.
class DesktopDialogs : public UserDialogs {
public:
    BoxAnswer message_box(QWidget* owner, const QString& text, const QString& title, BoxButtons buttons,
                          BoxIcon icon) override;
    std::optional<QString> choose_file(QWidget* owner, FileKind kind, FileUse use, const QString& current) override;
    std::optional<ChannelListChoice> choose_channel_list(QWidget* owner, FileUse use,
                                                         const ChannelListChoice& current) override;
};

// The filter of a file dialog ("Frequency files (*.frq)" and all files).
QString file_filter(FileKind kind);
