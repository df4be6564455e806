#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tellora {

// A list of bound methods (an object and one of its methods) called in the order they were
// added. Adding the same binding twice calls it twice; removing drops the first entry with the
// same object and method and does nothing when there is none. Firing calls the entries present
// when it starts, each once, so a listener may add or remove listeners (itself too) while it is
// called. Used on one thread.
template <class Signature> class ListenerList;

template <class R, class... Args> class ListenerList<R(Args...)> {
public:
    template <class T> void addListener(T* object, R (T::*method)(Args...))
    {
        fListeners.push_back({ object, keyOf(method),
            [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); } });
    }

    template <class T> void removeListener(T* object, R (T::*method)(Args...))
    {
        const std::string key = keyOf(method);
        for (auto it = fListeners.begin(); it != fListeners.end(); ++it) {
            if (it->object == object && it->method == key) {
                fListeners.erase(it);
                return;
            }
        }
    }

    // Calls every listener.
    void fireListeners(Args... args) const
    {
        const auto present = fListeners;
        for (const Entry& entry : present)
            entry.call(args...);
    }

    // For listeners that answer whether they handled the event: every listener is called, also
    // after one answered true; true when at least one did.
    bool fireListenersAny(Args... args) const requires std::is_same_v<R, bool>
    {
        const auto present = fListeners;
        bool handled = false;
        for (const Entry& entry : present)
            handled = entry.call(args...) || handled;
        return handled;
    }

    std::size_t count() const { return fListeners.size(); }

private:
    struct Entry {
        const void* object;
        std::string method;
        std::function<R(Args...)> call;
    };

    // A method pointer as bytes beside its type, so that equal bindings compare equal whatever
    // class they belong to.
    template <class M> static std::string keyOf(M method)
    {
        std::string key(typeid(M).name());
        key.push_back('\0');
        const auto size = key.size();
        key.resize(size + sizeof(M));
        std::memcpy(key.data() + size, &method, sizeof(M));
        return key;
    }

    std::vector<Entry> fListeners;
};

} // namespace tellora
