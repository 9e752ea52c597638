#include "desktop_setting.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vx::runtime {

int SystemDesktopSetting::query() {
#ifdef _WIN32
    BOOL on = FALSE;
    if (!SystemParametersInfoA(kQueryAction, 0, &on, 0)) return 0;
    return int(on);  // as the system answers it: callers test for exactly 1
#else
    return 0;
#endif
}

bool SystemDesktopSetting::set(int value, int flags) {
#ifdef _WIN32
    return SystemParametersInfoA(kSetAction, UINT(value), nullptr, UINT(flags)) != FALSE;
#else
    (void)value;
    (void)flags;
    return false;
#endif
}

}  // namespace vx::runtime
