#pragma once
// The tries of LoadPhoto and the lines of a photo's scan, for tests.
#include <functional>

namespace PhotoLoadTestHooks {
// Runs after each decode, before the file is looked at again (a writer that got in meanwhile);
// empty turns it off.
void AfterDecode(std::function<void()> action);
}  // namespace PhotoLoadTestHooks

namespace PhotoScanTestHooks {
// Runs before the scan reads its n-th line (from 1), where the operator may click Stop
// Watching; empty turns it off.
void BeforeLine(std::function<void(int n)> action);
}  // namespace PhotoScanTestHooks
