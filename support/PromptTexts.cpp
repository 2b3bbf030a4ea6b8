/*
 * Holds the fixed instruction texts, looked up by number, and says which of them can be cancelled.
 */
#include "PromptTexts.h"

#include <array>

namespace kestrix {

// The table is built on the first call and lasts until the program ends, so callers may keep the
// reference. Each text's position equals its kind, which makes the order of the entries matter.
const std::string& PromptText(int kind) {
    static const std::array<std::string, 7> kTexts = {
        std::string(),
        "On the QV-T1:\r\n\r\n1.  Type ' ALPHA  X   (or any other name)\r\n2.  Press: Left-Shift   "
        "I/O   NXT   XRECV\r\n3.  The receive command should start.\r\n4.  Press OK below.\r\n\r\n"
        "It is faster if you press OK then do XRECV\r\nbut this prompt will disappear when you "
        "press\r\nOK\r\n",
        "On the QV-T1:\r\n\r\n1.  The server should now be in the 'X' variable \r\n     (or name "
        "that you used)\r\n2.  Press VAR  then  X to place the library on the \r\n     stack\r\n"
        "3.  Type 0 (or 1)  STO  to store into port 0 (or 1)\r\n4.  Turn the QV-T1 off then on\r\n"
        "5.  Press:  right-shit   LIBRARY\r\n6.  The menu labeled XSRVR contains the \r\n     "
        "XModem Server\r\n",
        "Setup Calculator Screen, then\r\n\r\nOn the QV-T1S:\r\n   Press ON plus 1\r\n\r\nOn the "
        "QV-T2\r\n   Press ON plus up-arrow\r\n",
        "On the calculator:\r\n\r\n1.  Type  '  ALPHA  X  (or any other name)\r\n2.  Press "
        "(QV-T1): Left-Shift   I/O   NXT   XRECV\r\n     Press (QV-T2): XRECV\r\n3.  The receive "
        "command should start.\r\n4.  Press OK below.\r\n\r\nIt is faster if you press OK then "
        "do XRECV\r\nbut this prompt will disappear when you press\r\nOK\r\n",
        "On the calculator:\r\n\r\n1.  The file should now be in the 'X' variable \r\n     (or "
        "name that you used)\r\n",
        "On the Calculator:\r\n\r\n1.  Type ' and the name of the item to send\r\n2.  Press: "
        "XSEND\r\n3.  The send command should start.\r\n4.  Press OK below.\r\n",
    };
    // The range is tested before the cast, since a negative kind would turn into a huge index. A
    // new kind needs a larger array and a higher upper bound here.
    return kind >= 1 && kind <= 6 ? kTexts[static_cast<size_t>(kind)] : kTexts[0];
}

bool PromptOffersCancel(int kind) {
    // Kinds 2 and 5 tell what to do once the item is on the calculator, when there is no transfer
    // left to cancel.
    return kind == 1 || kind == 3 || kind == 4 || kind == 6;
}

} // namespace kestrix
