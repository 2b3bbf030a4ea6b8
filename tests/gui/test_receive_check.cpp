// The window's choice of the check asked for when receiving: stored, applied to the connection,
// and the sum when nothing (or nonsense) is stored.
#include "GuiTest.h"

#include "app/TFQVDir.h"
#include "dialogs/Settings.h"

#include <QAction>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kestrix;
using namespace kestrix::gui;

TEST(ReceiveCheck, StoredChoiceIsAppliedAndANewOneStored) {
    test::EnsureApplication();
    const struct {
        const char* stored;
        CheckMode mode;
    } cases[] = {{"", kCheckByteSum}, {"kermit", kCheckNibbleCrc}, {"md5", kCheckByteSum}};
    for (const auto& c : cases) {
        test::ClearSettings();
        if (*c.stored)
            QSettings(kOrganisation, kApplication).setValue("ReceiveCheck", c.stored);
        auto w = test::NewWindow();
        EXPECT_EQ(w->Server->ReceiveCheck(), c.mode) << c.stored;
        auto* crc = test::Control<QAction>(w, "mnuReceiveCheck_crc");
        crc->trigger();
        EXPECT_TRUE(crc->isChecked());
        EXPECT_EQ(w->Server->ReceiveCheck(), kCheckTableCrc);
        EXPECT_EQ(QSettings(kOrganisation, kApplication).value("ReceiveCheck").toString(), "crc");
        w->close();
    }
}
