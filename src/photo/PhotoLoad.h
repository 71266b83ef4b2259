#pragma once
// The tries of LoadPhoto, for tests.
#include <functional>

namespace PhotoLoadTestHooks {
// Runs after each decode, before the file is looked at again (a writer that got in meanwhile);
// empty turns it off.
void AfterDecode(std::function<void()> action);
}  // namespace PhotoLoadTestHooks
