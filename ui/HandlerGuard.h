#pragma once
// Qt lets no exception pass through its event loop, so every event handler
// of the windows runs its body through RunGuarded: a StoreError, or any other
// std::exception, ends the body where it arose and is shown in the error
// box; then the program goes on.

#include <functional>

void RunGuarded(const std::function<void()>& body);
