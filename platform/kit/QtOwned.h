#pragma once
// A Qt object that this code made and deletes, and that Qt may delete first: a window goes with
// the window it is a child of. Held through a QPointer, so that the owner then holds nothing
// rather than a pointer to what is gone, and deletes only what is still there. For the code
// that has Qt (as QtX11.h); the kit's library itself stays without it.
#include <QPointer>

#include <utility>

namespace vexa {

template <typename T>
class QtOwned {
public:
    QtOwned() = default;
    explicit QtOwned(T* object) : object_(object) {}
    ~QtOwned() { reset(); }
    QtOwned(QtOwned&& other) noexcept : object_(other.release()) {}
    QtOwned& operator=(QtOwned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    QtOwned(const QtOwned&) = delete;
    QtOwned& operator=(const QtOwned&) = delete;

    T* get() const { return object_.data(); }
    T* operator->() const { return object_.data(); }
    explicit operator bool() const { return !object_.isNull(); }

    // Deletes what is held, unless Qt has, and holds object instead.
    void reset(T* object = nullptr) {
        T* old = object_.data();
        object_ = object;
        delete old;
    }
    // What is held, no longer deleted by this owner.
    T* release() {
        T* held = object_.data();
        object_.clear();
        return held;
    }

private:
    QPointer<T> object_;
};

// A new T made from args, owned (as std::make_unique).
template <typename T, typename... Args>
QtOwned<T> MakeQtOwned(Args&&... args) {
    return QtOwned<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vexa
