#pragma once
// Exceptions never cross a Qt frame: every connected slot runs inside guarded(...), which
// shows the exception's text in the error box and returns, so the event loop goes on.
#include <concepts>
#include <exception>
#include <functional>
#include <utility>
#include "Ui.h"

template <class F>
void runGuarded(F&& action)
{
    try {
        std::invoke(std::forward<F>(action));
    } catch (const std::exception& e) {
        ui().showError(e.what());
    } catch (...) {
        ui().showError("");
    }
}

// Wraps a callable for QObject::connect. The constraint lets Qt drop signal arguments
// that the callable does not take.
template <class F>
auto guarded(F action)
{
    return [action = std::move(action)](auto&&... args)
               requires std::invocable<const F&, decltype(args)...>
    {
        runGuarded([&] { std::invoke(action, std::forward<decltype(args)>(args)...); });
    };
}
