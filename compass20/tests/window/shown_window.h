#pragma once

#include "../drive_c_folder.h"
#include "compass20/console20.h"
#include "compass20/window/console20_window.h"
#include "fake_link.h"

namespace compass::testing {

// The window on a fake link with fresh folders, shown; started (its clock
// running, its port ready) unless told otherwise.
struct ShownWindow {
    explicit ShownWindow(bool started = true)
        : console(link, root.folders(), [] { return LocalDateTime{2009, 5, 12, 14, 5, 0}; }),
          form(console) {
        if (started) {
            form.start();
        }
        form.show();
    }

    DriveCFolder root;
    FakeLink link;
    Console20 console;
    compass20::Console20Window form;
};

} // namespace compass::testing
