// The instructions shown before and after manual transfers and the screen capture: what the
// user must do on the calculator, which the PC cannot do for them.
#pragma once

#include <string>

namespace kestrix {

enum PromptKind : int {
    kPromptBeforeServerDownload = 1,
    kPromptAfterServerDownload = 2,
    kPromptBeforeScreenCapture = 3,
    kPromptBeforeFileDownload = 4,
    kPromptAfterFileDownload = 5,
    kPromptBeforeUpload = 6,
};

// The text of kinds 1 to 6 (lines separated by "\r\n"); empty for any other kind.
const std::string& PromptText(int kind);

// Whether the user may still back out (Cancel) at this prompt: kinds 1, 3, 4 and 6.
bool PromptOffersCancel(int kind);

// The box shown after a receive in manual mode when the received object's structure cannot be
// walked, so its true size is unknown and the file keeps the padding of the last block: its
// caption, and its lines below the file's name.
inline constexpr const char* kDecompileErrorCaption = "Decompile Error";
inline constexpr const char* kDecompileErrorLines =
    "Cannot decompile this file.\r\nLength has been left with padding.\r\nFile may still be ok.";

} // namespace kestrix
