#pragma once

#include <utility>

namespace platform {

// Routes a host's requests (message boxes, popup menus, drags) to another
// presenter for its lifetime, then puts the previous one back. `Host` keeps
// its presenter in a private static `presenter()` returning a reference to
// a `Host::Presenter` and makes this template a friend; tests and scripted
// runs install one of these to play the user. Scopes nest: each restores
// exactly what it replaced.
template <class Host>
class ScopedPresenter {
public:
    explicit ScopedPresenter(typename Host::Presenter presenter)
        : m_previous(std::exchange(Host::presenter(), std::move(presenter)))
    {
    }
    ~ScopedPresenter() { Host::presenter() = std::move(m_previous); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

private:
    typename Host::Presenter m_previous;
};

} // namespace platform
