#pragma once

#include <string_view>
#include <utility>

namespace vestra {

// Told about every write of a property cell, and asked which value a read gives.
class PropertyNotificator {
  public:
    virtual ~PropertyNotificator() = default;
    // A driver write stored a different value.
    virtual void changed(std::string_view name) = 0;
    // A write took place, whether or not the value changed.
    virtual void written(std::string_view name) = 0;
    // True: reads give the current value; false: the initial value.
    virtual bool isWritten(std::string_view name) = 0;
};

// One property: its name (static text, not owned), its notificator (not owned; null makes the
// cell untracked), its current value and its initial value, which never changes.
//
// Two writers: set() is the driver's write (method results, twins kept in step): changed when
// the value differs, written always. assign() is the client's write (Set_ operations): written
// only. Both compare with the stored value, never with what a read would give.
template <class T>
class PropertyCell {
  public:
    PropertyCell(std::string_view name, PropertyNotificator* notificator, T initial)
        : name_(name), notificator_(notificator), value_(initial), initial_(std::move(initial)) {}

    PropertyCell(const PropertyCell&) = delete;
    PropertyCell& operator=(const PropertyCell&) = delete;

    std::string_view name() const { return name_; }

    // The effective value.
    T get() const { return isWritten() ? value_ : initial_; }

    PropertyCell& set(const T& value) {
        if (!(value_ == value)) {
            value_ = value;
            if (notificator_ != nullptr) notificator_->changed(name_);
        }
        if (notificator_ != nullptr) notificator_->written(name_);
        return *this;
    }

    void assign(const T& value) {
        if (!(value_ == value)) value_ = value;
        if (notificator_ != nullptr) notificator_->written(name_);
    }

    // The stored value and the initial value, whatever a read would give.
    const T& current() const { return value_; }
    const T& initial() const { return initial_; }

  private:
    bool isWritten() const { return notificator_ == nullptr || notificator_->isWritten(name_); }

    std::string_view name_;
    PropertyNotificator* notificator_;
    T value_;
    T initial_;
};

}  // namespace vestra
