// The choices that open the headless host playing an input script, as most tests open it.
#pragma once
#include <string>

#include "devices/devices.h"

namespace zelk::test {

inline DeviceOptions headless_options(const std::string& script) {
    DeviceOptions o;
    o.video = "headless";
    o.has_script = true;
    o.script_text = script;
    return o;
}

}  // namespace zelk::test
