// "Send to All Calculators…": the window's way to hand files to several calculators at once.
#include "DamagedObjects.h"
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "app/TFQVDir.h"
#include "dialogs/TFSendAll.h"
#include "support/Utils.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kestrix;
using namespace kestrix::gui;
using test::Qvsim;

namespace {

// The tests run the dialog against simulators whose ports are offered as one colon-separated list,
// and judge a send from both ends: by the dialog's table and summary, and by what each simulator
// logged.
class SendAll : public test::WindowTest {};

TEST_F(SendAll, TheFileMenuOpensItWithEveryPortTicked) {
    Qvsim a, b;
    test::OfferPorts(a.Port() + ":" + b.Port());
    auto window = test::NewWindow();
    auto* action = test::Control<QAction>(window, "mnuSendToAll");
    EXPECT_EQ(action->text().remove(QLatin1Char('&')), "Send to All Calculators…");
    QStringList ports;
    // The timer is set before trigger() because the dialog is modal: trigger() comes back once the
    // dialog has closed, so the ticks have to be read and Close pressed from inside its event
    // loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFSendAll*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ports = dialog->CheckedPorts();
        dialog->btnCancel->click(); // Close while idle
    });
    action->trigger();
    // Listed in the port list's order (sorted by name), every one ticked.
    QStringList expected = {QString::fromStdString(a.Port()), QString::fromStdString(b.Port())};
    // Simulator ports have names that differ from run to run, so the expectation is sorted the way
    // the list sorts, without regard to case.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(ports, expected);
}

TEST_F(SendAll, SendsToEveryTickedCalculatorAndShowsEachResult) {
    // The simulator lives just for this block: it writes its variables as files below work/demo,
    // which is where the NOTE.qv sent later comes from.
    test::TempFolder work;
    { Qvsim source({"--dump-tree", work / "demo"}); }
    Qvsim good1, silent({"--silent"}), good2, unticked;
    test::OfferPorts(good1.Port() + ":" + silent.Port() + ":" + good2.Port() + ":" +
                     unticked.Port());
    TFSendAll dialog(nullptr, "9600");
    ASSERT_EQ(dialog.PortList1->count(), 4);
    // The list is sorted by name; untick the fourth calculator wherever it landed.
    for (int i = 0; i < dialog.PortList1->count(); ++i)
        if (dialog.PortList1->item(i)->text().toStdString() == unticked.Port())
            dialog.PortList1->item(i)->setCheckState(Qt::Unchecked);
    dialog.SetFiles({QString::fromStdString(work / "demo/NOTE.qv")});
    dialog.DirEdit1->setText("HOME/MATH");
    QTest::mouseClick(dialog.btnSend, Qt::LeftButton);
    // The click returns while the send is still going on, so Running() can be seen true here; the
    // wait below keeps events running until the last port has ended.
    ASSERT_TRUE(dialog.Running());
    EXPECT_FALSE(dialog.btnSend->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Running(), 60000);

    // Three of the four ports are ticked and the silent one fails, which leaves 2 of 3. The
    // unticked port counts neither as a failure nor in the total, and has no row in the table.
    EXPECT_EQ(dialog.Summary1->text(), "2 of 3 calculators succeeded.");
    ASSERT_EQ(dialog.ResultTable1->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const std::string port =
            dialog.ResultTable1->item(row, TFSendAll::colPort)->text().toStdString();
        const QString result = dialog.ResultTable1->item(row, TFSendAll::colResult)->text();
        if (port == silent.Port()) {
            EXPECT_TRUE(result.startsWith("failed: ")) << result.toStdString();
            EXPECT_TRUE(result.contains("no calculator answered")) << result.toStdString();
        } else {
            EXPECT_EQ(result, "ok") << port;
            EXPECT_EQ(dialog.ResultTable1->item(row, TFSendAll::colFamily)->text(), "T1");
            // What the port last did stays in sight after the end.
            for (int col : {TFSendAll::colFile, TFSendAll::colProgress, TFSendAll::colRate})
                EXPECT_FALSE(dialog.ResultTable1->item(row, col)->text().isEmpty()) << col;
        }
    }
    EXPECT_FALSE(dialog.ResultTable1->wordWrap());
    // The blank after NOTE keeps a longer name such as NOTE2 from matching. The path shows that
    // the directory typed into DirEdit1 was used.
    EXPECT_EQ(good1.LogLines("stored HOME/MATH/NOTE ").size(), 1u);
    EXPECT_EQ(good2.LogLines("stored HOME/MATH/NOTE ").size(), 1u);
    EXPECT_TRUE(unticked.LogLines("cmd").empty());
    EXPECT_TRUE(dialog.btnSend->isEnabled());
    EXPECT_EQ(dialog.btnCancel->text(), "Close");

    // A calculator unplugged meanwhile leaves the list; the others keep their ticks.
    unticked.Stop();
    // Four ports less the stopped one leave three. The stopped one was the unticked one, so the
    // number of ticks stays 3 as well.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.PortList1->count(), 3, 5000);
    EXPECT_EQ(dialog.CheckedPorts().size(), 3);
}

TEST_F(SendAll, ADamagedObjectFileStopsTheSendBeforeAnyCalculatorIsCalled) {
    test::TempFolder work;
    StringToFile(test::kWholeReal, work / "GOOD.qv");
    StringToFile("QVQV", work / "BAD.qv");
    Qvsim a, b;
    test::OfferPorts(a.Port() + ":" + b.Port());
    TFSendAll dialog(nullptr, "9600");
    // The sound file comes first, so a send that checked each file just before its turn would
    // already have called a calculator with GOOD.qv. BAD.qv holds 4 bytes where the header alone
    // takes 8.
    dialog.SetFiles(
        {QString::fromStdString(work / "GOOD.qv"), QString::fromStdString(work / "BAD.qv")});
    QTest::mouseClick(dialog.btnSend, Qt::LeftButton);
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(dialog.Summary1->text().toStdString(),
              (work / "BAD.qv") +
                  ": not sent: the object file is damaged: it is too short for the 8-byte "
                  "header (4 bytes).");
    EXPECT_TRUE(dialog.btnSend->isEnabled());
    EXPECT_TRUE(a.Log().empty());
    EXPECT_TRUE(b.Log().empty());
}

} // namespace
