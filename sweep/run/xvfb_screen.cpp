// Starting the sweep's Xvfb on a screen that holds every size it runs.
#include "sweep/run/xvfb_screen.h"

#include <algorithm>
#include <string>

#include "sweep/model/axes.h"

namespace sweep {

// Starts one Xvfb at the first driver named xvfb and gives its display to each such driver.
// Without one, the returned pid stays -1 and stop_xvfb ignores it.
XvfbServer start_xvfb_for(const std::vector<std::string> &sizes, std::vector<DriverSetting> *drivers)
{
    XvfbServer xvfb;
    for (DriverSetting &driver : *drivers) {
        if (driver.name != "xvfb")
            continue;
        if (xvfb.display.empty()) {
            int width = 1024;
            int height = 768;
            for (const std::string &text : sizes) {
                Cell scratch{};
                axis(AxisId::size).set(&scratch, text);
                // Width and height grow separately: 1280 by 1024 and 1920 by 800 need 1920 by
                // 1024.
                width = std::max(width, scratch.width);
                height = std::max(height, scratch.height);
            }
            xvfb = start_xvfb(width, height);
        }
        driver.display = xvfb.display;
    }
    return xvfb;
}

} // namespace sweep
