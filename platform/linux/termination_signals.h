// SIGTERM, SIGINT and SIGHUP close the window as its close button does, so that the keys are
// given back and the portal session closed on a logout or a Ctrl+C in the terminal.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <optional>

#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

// One at a time; the handlers are the default ones again once it is gone.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    UniqueFd read_;
    UniqueFd write_;
    std::optional<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

}  // namespace melodane::linux_backend
