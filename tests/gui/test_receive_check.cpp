// The window's choice of the check asked for when receiving, and of comparing noisy copies:
// stored, applied to the connection, and the defaults (the sum; comparing on) when nothing (or
// nonsense) is stored.
#include "GuiTest.h"

#include "app/TFQVDir.h"
#include "dialogs/Settings.h"

#include <QAction>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::gui;

// Each row ends by triggering the sum, so the switch to kCheckByteSum is tried from a table start
// and from a nibble start alike. The unknown word "md5" has to give the same mode as a row that
// stores nothing.
TEST(ReceiveCheck, StoredChoiceIsAppliedAndANewOneStored) {
    test::EnsureApplication();
    const struct {
        const char* stored;
        CheckMode mode;
    } cases[] = {{"", kCheckTableCrc}, {"kermit", kCheckNibbleCrc}, {"md5", kCheckTableCrc}};
    for (const auto& c : cases) {
        test::ClearSettings();
        // A row with empty text writes no key at all, so the window meets a missing value rather
        // than a stored empty one.
        if (*c.stored)
            QSettings(kOrganisation, kApplication).setValue("ReceiveCheck", c.stored);
        auto w = test::NewWindow();
        test::Idle(w);
        EXPECT_EQ(w->ServerView().ReceiveCheck(), c.mode) << c.stored;
        auto* sum = test::Control<QAction>(w, "mnuReceiveCheck_sum");
        sum->trigger();
        test::Idle(w);
        EXPECT_TRUE(sum->isChecked());
        EXPECT_EQ(w->ServerView().ReceiveCheck(), kCheckByteSum);
        EXPECT_EQ(QSettings(kOrganisation, kApplication).value("ReceiveCheck").toString(), "sum");
        // The close is run to its end before the next row clears the settings, because a closing
        // window writes settings of its own.
        w->close();
        test::Idle(w);
    }
}

TEST(ReceiveCheck, VerifySwitchIsStoredAndAppliedOnByDefault) {
    test::EnsureApplication();
    // The loop value is both the setup and the expected first state: true writes nothing and so
    // tests the default, false stores the switch as off. One trigger must then give the opposite
    // in the connection and in the settings.
    for (const bool stored : {true, false}) {
        test::ClearSettings();
        if (!stored)
            QSettings(kOrganisation, kApplication).setValue("VerifyCopies", false);
        auto w = test::NewWindow();
        test::Idle(w);
        auto* verify = test::Control<QAction>(w, "mnuVerifyCopies");
        EXPECT_EQ(verify->isChecked(), stored);
        EXPECT_EQ(w->ServerView().Verify(), stored);
        verify->trigger();
        test::Idle(w);
        EXPECT_EQ(w->ServerView().Verify(), !stored);
        EXPECT_EQ(QSettings(kOrganisation, kApplication).value("VerifyCopies").toBool(), !stored);
        w->close();
        test::Idle(w);
    }
}
