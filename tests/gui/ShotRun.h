// What the picture programs (screenshots, preview_shots, editor_shots) share: letting the window
// settle, and running one of its commands to its end, the events running meanwhile. They are no
// tests and do not link GoogleTest, so GuiTest.h is not theirs.
#pragma once

#include "app/Task.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <utility>

namespace kestrix::shots {

inline void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline void Finish(gui::Task<void> command) {
    bool over = false;
    QEventLoop loop;
    gui::Spawn(std::move(command), [&](std::exception_ptr) {
        over = true;
        loop.quit();
    });
    if (!over)
        loop.exec();
}

} // namespace kestrix::shots
