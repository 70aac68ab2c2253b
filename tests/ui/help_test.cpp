// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/about_box.h"
#include "ui/help/help.h"
#include "ui/help/help_tables.h"
#include "ui/help/help_window.h"

#include "core/messages.h"
#include "support/recorder.h"
#include "ui/qt_app.h"
#include "ui/settings/notebook.h"
#include "ui/widgets/spectrum.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Checks the help from its pages up to the keys that open them. Two tests read the tables and the
// page files directly; the others drive a HelpManager, most of them through a plain frame whose
// children carry names such as ctl101. F1 sent to a widget goes through HelpManager to a panel
// number or page, which is read back from the help window. A recorder standing in for the
// program's port collects the message boxes, so a test can also prove that none appeared.
// init_help must succeed before anything asks for help.window(), which is null after a failed
// start.
struct NoChannels : SpectrumChannels {
    int channel_count() const override { return 0; }
    uint32_t frequency(int) const override { return 0; }
    uint8_t strength(int) const override { return 0; }
    uint32_t vfo_freq() const override { return 0; }
    uint8_t signal_strength() const override { return 0; }
};

// A main window as far as help sees it: named controls, the spectrum and
// a few signal bar buttons.
struct HelpTest : WithQtApp, ::testing::Test {
    Recorder port;
    QWidget frame;
    NoChannels channels;
    HelpManager help;

    // The object names link the widgets to the help tables: control() finds them by the same name.
    // The frame owns the raw pointers made here. 128 is in the list because it has no entry in the
    // table.
    HelpTest()
    {
        for (int id : {101, 110, 121, 128, 190, 191, 196, 201, 224})
            (new QPushButton(QString::number(id), &frame))->setObjectName(QString("ctl%1").arg(id));
        (new SpectrumWindow(channels, 8, 16, &frame))->setObjectName("ctl243");
        EXPECT_TRUE(help.init_help(&frame));
    }
    // Returns whatever panel the window shows after the key, so a key that leads nowhere gives the
    // number from before.
    int f1_on(QWidget* w)
    {
        QTest::keyClick(w, Qt::Key_F1);
        return help.window()->current_panel();
    }
    QWidget* control(int id) { return frame.findChild<QWidget*>(QString("ctl%1").arg(id)); }
};

// Takes each href value whole, so a link with an anchor behind the page name would not match a
// file name in the caller. A page that cannot be opened is recorded as a failure and the test goes
// on.
QStringList links_of(const QString& page)
{
    QFile f(QString(HELP_LIBRARY) + "/" + page);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    QStringList links;
    static const QRegularExpression href("href=\"([^\"]+)\"");
    for (auto it = href.globalMatch(text); it.hasNext();) links << it.next().captured(1);
    return links;
}

} // namespace

TEST(HelpLibrary, EveryPanelOfTheTablesIsThereAndEveryLinkLeadsToAPage)
{
    qt_app();
    const std::vector<int> ids = help_panel_ids();
    // Reading front and back pins the order of the list at both ends, not just its contents.
    EXPECT_EQ(ids.front(), 2002);
    EXPECT_EQ(ids.back(), 2200);
    for (int id : ids) EXPECT_TRUE(QFile::exists(QString(":/help/%1.html").arg(id))) << id;
    const QStringList pages = QDir(HELP_LIBRARY).entryList(QDir::Files);
    EXPECT_TRUE(pages.contains("index.html"));
    EXPECT_TRUE(pages.contains("using.html"));
    for (const QString& page : pages)
        for (const QString& link : links_of(page))
            EXPECT_TRUE(pages.contains(link)) << page.toStdString() << " -> " << link.toStdString();
    // The index names every panel.
    const QStringList index = links_of("index.html");
    for (int id : ids) EXPECT_TRUE(index.contains(QString("%1.html").arg(id))) << id;
}

TEST(HelpLibrary, TablesOfTheWindows)
{
    EXPECT_EQ(help_panel(HELP_MAIN_WINDOW, 101), 2046);
    EXPECT_EQ(help_panel(HELP_MAIN_WINDOW, 293), 2004);
    EXPECT_EQ(help_panel(HELP_MAIN_WINDOW, 223), 2072);
    EXPECT_EQ(help_panel(HELP_MAIN_WINDOW, 190), 2042); // the signal bar's first segment too
    // 0 is the answer for a control without an entry; an unknown window gives a null pointer
    // instead, so callers must test it before reading extended_panel.
    EXPECT_EQ(help_panel(HELP_MAIN_WINDOW, 9999), 0);
    EXPECT_EQ(help_panel(HELP_SPECTRUM_WINDOW, 243), 2037);
    EXPECT_EQ(help_panel(HELP_NOTEBOOK_WINDOW, 320), 2020);
    EXPECT_EQ(help_window(HELP_MAIN_WINDOW)->extended_panel, 2100);
    EXPECT_EQ(help_window(999), nullptr);
}

TEST_F(HelpTest, F1OnAControlShowsItsPanel)
{
    EXPECT_EQ(f1_on(control(101)), 2046); // Scan
    EXPECT_TRUE(help.window()->isVisible());
    for (int id : {110, 190, 191, 196, 201}) EXPECT_EQ(f1_on(control(id)), 2042) << id;
    EXPECT_EQ(f1_on(control(121)), 2031);
    // The VFO button has no entry of its own: the window's general help.
    EXPECT_EQ(f1_on(control(128)), 2100);
    // Inside the spectrum, its own table.
    auto* spectrum = frame.findChild<SpectrumWindow*>();
    // The key goes to a widget inside the spectrum, which has to lead to ctl243 and the spectrum's
    // table and not to the frame's general panel 2100.
    EXPECT_EQ(f1_on(spectrum->vertical()), 2037);
    EXPECT_TRUE(port.all().empty()); // no message boxes
}

TEST_F(HelpTest, F1OnAMenuItem)
{
    QMenu file("File");
    file.setObjectName("cmd291");
    QAction* recall = file.addAction("Recall");
    recall->setObjectName("cmd292");
    QAction* quit = file.addAction("Quit");
    quit->setObjectName("cmd294");
    // F1 goes to the menu itself, so the highlighted action decides the panel: 292 has its own,
    // 2003, while 294 falls back to 2002 of menu 291.
    file.setActiveAction(recall);
    EXPECT_EQ(f1_on(&file), 2003);
    file.setActiveAction(quit); // no entry of its own: its menu's
    EXPECT_EQ(f1_on(&file), 2002);
}

TEST_F(HelpTest, F1InTheNotebookAndItsHelpButton)
{
    // The notebook has no parent and so lies outside the frame given to init_help; F1 has to work
    // in it all the same.
    SettingsNotebook nb(nullptr, {});
    QObject::connect(&nb, &SettingsNotebook::help_requested, &help, &HelpManager::display_panel);
    EXPECT_EQ(f1_on(nb.findChild<QWidget*>("ctl382")), 2020);
    // Moves away from 2020 first, otherwise the check after the click would pass even if the
    // button did nothing.
    help.display_panel(2100);
    QTest::mouseClick(nb.findChild<QPushButton*>("ctl359"), Qt::LeftButton);
    EXPECT_EQ(help.window()->current_panel(), 2020);
}

TEST_F(HelpTest, MenuCommands)
{
    help.help_command(300);
    EXPECT_EQ(help.window()->current_panel(), HELP_KEYS_PANEL);
    help.help_command(301);
    // The index and the using page have no panel number, so they are told by page name.
    EXPECT_EQ(help.window()->current_page(), "index.html");
    help.help_command(298);
    EXPECT_EQ(help.window()->current_page(), "using.html");
    help.help_command(CMD_HELP_FIRST_STEPS);
    EXPECT_EQ(help.window()->current_panel(), HELP_FIRST_STEPS_PANEL);
    help.help_command(399);
    EXPECT_EQ(help.window()->current_panel(), 2100);
    // A panel without a page returns false, reports one box and leaves the panel shown before,
    // here 2100, in place.
    EXPECT_FALSE(help.display_panel(2999));
    ASSERT_EQ(port.all().size(), 1u);
    EXPECT_EQ(port.all()[0].text, "|Help Display Error");
    EXPECT_EQ(help.window()->current_panel(), 2100);
}

TEST_F(HelpTest, LinksBackAndForward)
{
    HelpWindow* w = help.window();
    help.display_panel(2100);
    auto* back = w->findChild<QToolButton*>("help_back");
    auto* forward = w->findChild<QToolButton*>("help_forward");
    EXPECT_FALSE(back->isEnabled());
    // Tab to the first link of the page and follow it with Enter.
    QTextBrowser* browser = w->browser();
    // Tab selects the next link in a QTextBrowser and Return follows it, so this also covers use
    // without a mouse.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    EXPECT_EQ(w->current_panel(), 2045);
    QTest::mouseClick(w->findChild<QToolButton*>("help_index"), Qt::LeftButton);
    EXPECT_EQ(w->current_page(), "index.html");
    // The history is now 2100, 2045, index. Two steps back end at 2100, where Back goes grey, and
    // one step forward gives 2045 again.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(w->current_panel(), 2045);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(w->current_panel(), 2100);
    EXPECT_FALSE(back->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(w->current_panel(), 2045);
}

TEST(HelpStart, WithoutThePanelsStartUpSaysSoAndHelpStaysOff)
{
    qt_app();
    Recorder port;
    QWidget frame;
    HelpManager help("/nonexistent/help");
    EXPECT_FALSE(help.init_help(&frame));
    ASSERT_EQ(port.all().size(), 1u);
    EXPECT_EQ(port.all()[0].kind, Recorded::Box);
    EXPECT_EQ(port.all()[0].text, "|Help Create Failed");
    // After the failed start the commands must stay silent: the count of boxes is still 1 further
    // down.
    for (int cmd : {298, 399, 300, 301}) help.help_command(cmd);
    EXPECT_FALSE(help.display_panel(2046));
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(port.all().size(), 1u);
    EXPECT_EQ(help.window(), nullptr);
}

TEST(HelpStart, WithoutAFrameHelpIsNotAssociated)
{
    qt_app();
    Recorder port;
    HelpManager help;
    EXPECT_FALSE(help.init_help(nullptr));
    ASSERT_EQ(port.all().size(), 1u);
    EXPECT_EQ(port.all()[0].text, "|Help Asscociate Failed");
    EXPECT_FALSE(help.enabled());
}

TEST(AboutBox, NamesTheProgramItsVersionAndLicence)
{
    qt_app();
    AboutBox* notice = show_startup_notice(nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->findChild<QLabel*>("about_version")->text().startsWith("Kestravo v"));
    EXPECT_FALSE(notice->findChild<QLabel*>("about_licence")->text().isEmpty());
    // The guard is taken before the click because the notice deletes itself; result() is read
    // while it still exists.
    QPointer<AboutBox> alive(notice);
    QTest::mouseClick(notice->findChild<QPushButton*>("ctl356"), Qt::LeftButton);
    EXPECT_EQ(notice->result(), 1);
    // A deferred delete waits for an event loop to return to, which a test lacks, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
